// The vector row loops for 128-bit registers (SSSE3): one group of sixteen pixels at a time.
#include "engine/graphics/blit_vector.h"

#if defined(__x86_64__) || defined(__i386__)
// Every function below is built for the processor level (GCC and clang spell it differently).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC target("ssse3")
#endif
#include <immintrin.h>

namespace blit_ssse3 {

using vec = __m128i;
constexpr int32_t kPixels = 16;
// v_movemask_epi8 gives this value when the top bit of all sixteen bytes is set.
constexpr int kAll = 0xFFFF;

// An aligned load: m must lie on a 16-byte boundary, or the processor faults. Pixel rows go
// through the unaligned v_loadu instead.
inline vec v_mask16(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const vec*>(m)); }
inline vec v_loadu(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const vec*>(p)); }
inline void v_storeu(uint8_t* p, vec v) { _mm_storeu_si128(reinterpret_cast<vec*>(p), v); }
// k counts registers, not pixels: k = 2 reads bytes 32 to 47, the last third of sixteen 3-byte
// pixels.
inline vec v_loadGroup(const uint8_t* p, int k) { return v_loadu(p + 16 * k); }
inline void v_storeGroup(uint8_t* p, int k, vec v) { v_storeu(p + 16 * k, v); }
inline vec v_zero() { return _mm_setzero_si128(); }
inline vec v_set1_epi8(char v) { return _mm_set1_epi8(v); }
inline vec v_set1_epi16(int16_t v) { return _mm_set1_epi16(v); }
inline vec v_or(vec a, vec b) { return _mm_or_si128(a, b); }
inline vec v_and(vec a, vec b) { return _mm_and_si128(a, b); }
// The first operand is the inverted one: (~a) & b.
inline vec v_andnot(vec a, vec b) { return _mm_andnot_si128(a, b); }
inline vec v_xor(vec a, vec b) { return _mm_xor_si128(a, b); }
inline int v_movemask_epi8(vec a) { return _mm_movemask_epi8(a); }
#define NVQ_TWO(name) \
  inline vec v_##name(vec a, vec b) { return _mm_##name(a, b); }
NVQ_TWO(add_epi8) NVQ_TWO(add_epi16) NVQ_TWO(sub_epi8) NVQ_TWO(sub_epi16) NVQ_TWO(adds_epu8) NVQ_TWO(subs_epu8) NVQ_TWO(subs_epu16)
NVQ_TWO(max_epu8) NVQ_TWO(cmpeq_epi8) NVQ_TWO(cmpeq_epi16) NVQ_TWO(cmpgt_epi8) NVQ_TWO(mullo_epi16)
NVQ_TWO(mulhi_epi16) NVQ_TWO(mulhi_epu16) NVQ_TWO(maddubs_epi16) NVQ_TWO(shuffle_epi8) NVQ_TWO(unpacklo_epi8)
NVQ_TWO(unpackhi_epi8) NVQ_TWO(packus_epi16) NVQ_TWO(packs_epi16)
#undef NVQ_TWO
#define v_srli_epi16(a, n) _mm_srli_epi16(a, n)

#include "engine/graphics/blit_vector_rows.inc"

#undef v_srli_epi16

void stretchBlocks(uint8_t* d, const uint8_t* s, const int32_t* from, const int8_t (*masks)[16], int32_t blocks) {
  // Each store writes 16 bytes but d moves on by 12, four 3-byte pixels, so the next block
  // overwrites the 4 spare bytes. Two blocks write bytes 0 to 27: d needs 12 * blocks + 4 writable
  // bytes, and blocks must run in ascending order.
  for (int32_t b = 0; b < blocks; ++b, d += 12, masks += 3) {
    // Offsets count from s, not from the previous block, and 48 bytes must be readable from each.
    const uint8_t* at = s + from[b];
    // A negative mask byte yields 0; otherwise its low four bits pick a byte of that register. To
    // fetch source byte 20, masks[1] holds 4 and the other two masks are negative at that
    // position, so the OR keeps it unchanged.
    const vec out = v_or(v_or(v_shuffle_epi8(v_loadu(at), v_mask16(masks[0])), v_shuffle_epi8(v_loadu(at + 16), v_mask16(masks[1]))),
                         v_shuffle_epi8(v_loadu(at + 32), v_mask16(masks[2])));
    v_storeu(d, out);
  }
}

}  // namespace blit_ssse3

#if defined(__clang__)
#pragma clang attribute pop
#endif

// Call through these rows only on a processor with SSSE3; elsewhere their instructions are
// illegal.
const VectorRows& ssse3Rows() { return blit_ssse3::kRows; }

void stretchBlocksSsse3(uint8_t* d, const uint8_t* s, const int32_t* from, const int8_t (*masks)[16], int32_t blocks) {
  blit_ssse3::stretchBlocks(d, s, from, masks, blocks);
}

#endif
