// The choice of the vector row loops: the 256-bit ones where the processor has AVX2, then the
// 128-bit ones (SSSE3) for the groups of sixteen pixels that are left, then the caller's plain
// rule for the last pixels.
#include "engine/graphics/blit_vector.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Splits a pixel row among the loops of two register widths and reports how far they got. Most
// entry points wrap one VectorRows member in a lambda; inGroups calls it on the AVX2 table, if the
// processor has one to offer, then on the SSSE3 table from the pixel reached, and the caller's
// plain rule starts at the returned count. The SSSE3 table is used without a further test, so
// blitVectorAvailable() must have returned true. Other processor families get stubs that report no
// work done.
const VectorRows* wideRows() {
  static const VectorRows* const rows = __builtin_cpu_supports("avx2") ? &avx2Rows() : nullptr;
  return rows;
}

// Runs `row` of the wide loops, then of the narrow ones from where it stopped; `at(j)` gives the
// arguments from pixel j on.
template <class Call>
int32_t inGroups(Call call) {
  // With n = 55 and AVX2, the wide loop does 32 pixels, the narrow one 16 of the 23 left, and the
  // result 48 leaves 7 to the caller. Without AVX2 the narrow loop does all 48.
  int32_t j = 0;
  if (const VectorRows* wide = wideRows()) j = call(*wide, 0);
  // The narrow loop counts from its own start, so j is added to give a position in the whole row.
  return j + call(ssse3Rows(), j);
}

// Shifts the three rows together, keeping neighbours reachable across the seam: from j = 32, entry
// -1 is column 31 and entry n - j is still column n.
KeyRows from(const KeyRows& keys, int32_t j) { return {keys.above + j, keys.here + j, keys.below + j}; }

}  // namespace

bool blitVectorAvailable() {
  static const bool available = __builtin_cpu_supports("ssse3");
  return available;
}

int32_t keyRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key) {
  // A pixel takes three bytes, so j = 32 moves the rows on by 96 bytes while the remaining count
  // drops by only 32.
  return inGroups([&](const VectorRows& r, int32_t j) { return r.key(d + 3 * j, s + 3 * j, n - j, key); });
}
int32_t keySmoothRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.keySmooth(d + 3 * j, s + 3 * j, u + 3 * j, n - j, key); });
}
int32_t keyLumaRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.keyLuma(d + 3 * j, s + 3 * j, u + 3 * j, n - j, key); });
}
int32_t keyScreenRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.keyScreen(d + 3 * j, s + 3 * j, u + 3 * j, n - j, key); });
}
int32_t keyEdgeRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, const KeyRows& keys) {
  return inGroups(
      [&](const VectorRows& r, int32_t j) { return r.keyEdge(d + 3 * j, s + 3 * j, u + 3 * j, n - j, from(keys, j)); });
}
int32_t keyBlendRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.keyBlend(d + 3 * j, s + 3 * j, n - j, key, a); });
}
int32_t whitenRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.whiten(d + 3 * j, s + 3 * j, n - j, key, a); });
}
int32_t alphaRowVector(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n) {
  // The alpha row has one byte per pixel and advances by j, not 3 * j. The null pointer means that
  // no second mask limits the weight.
  return inGroups([&](const VectorRows& r, int32_t j) { return r.alpha(d + 3 * j, s + 3 * j, m + j, nullptr, n - j); });
}
int32_t alphaMaskedRowVector(uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t* on, int32_t n) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.alpha(d + 3 * j, s + 3 * j, m + j, on + j, n - j); });
}
int32_t tintRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t tint, uint32_t (*luma)(const uint8_t*)) {
  return inGroups([&](const VectorRows& r, int32_t j) { return r.tint(d + 3 * j, s + 3 * j, n - j, tint, luma); });
}
int32_t blendRowWide(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t bytes, uint32_t a) {
  // Lengths here are in bytes, so this bypasses inGroups, which steps in pixels. A result of 0
  // leaves the whole row to the caller.
  const VectorRows* wide = wideRows();
  return wide != nullptr ? wide->blend(d, s, u, bytes, a) : 0;
}
void stretchBlocksVector(uint8_t* d, const uint8_t* s, const int32_t* from, const int8_t (*masks)[16], int32_t blocks) {
  stretchBlocksSsse3(d, s, from, masks, blocks);
}
int32_t keyMapRowVector(uint8_t* out, const uint8_t* s, int32_t n, uint32_t key) {
  // The map holds one byte per pixel, so out advances by j while the source advances by 3 * j.
  return inGroups([&](const VectorRows& r, int32_t j) { return r.keyMap(out + j, s + 3 * j, n - j, key); });
}

#else  // no vector loops on this processor family: every row is done by the plain rule

bool blitVectorAvailable() { return false; }
// Zero pixels done makes the caller's plain rule start at the first pixel, so the row still comes
// out complete.
int32_t keyRowVector(uint8_t*, const uint8_t*, int32_t, uint32_t) { return 0; }
int32_t keySmoothRowVector(uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint32_t) { return 0; }
int32_t keyLumaRowVector(uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint32_t) { return 0; }
int32_t keyScreenRowVector(uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint32_t) { return 0; }
int32_t keyEdgeRowVector(uint8_t*, const uint8_t*, const uint8_t*, int32_t, const KeyRows&) { return 0; }
int32_t keyBlendRowVector(uint8_t*, const uint8_t*, int32_t, uint32_t, uint32_t) { return 0; }
int32_t whitenRowVector(uint8_t*, const uint8_t*, int32_t, uint32_t, uint32_t) { return 0; }
int32_t alphaRowVector(uint8_t*, const uint8_t*, const uint8_t*, int32_t) { return 0; }
int32_t alphaMaskedRowVector(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int32_t) { return 0; }
int32_t tintRowVector(uint8_t*, const uint8_t*, int32_t, uint32_t, uint32_t (*)(const uint8_t*)) { return 0; }
int32_t keyMapRowVector(uint8_t*, const uint8_t*, int32_t, uint32_t) { return 0; }
int32_t blendRowWide(uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint32_t) { return 0; }
// There is no count to return here, so a caller can't tell that nothing was written; it has to ask
// blitVectorAvailable() first.
void stretchBlocksVector(uint8_t*, const uint8_t*, const int32_t*, const int8_t (*)[16], int32_t) {}

#endif
