// The vector row loops of the blit modes. Each works on one row of `n` pixels, sixteen at a time,
// and returns how many pixels it has done (a multiple of 16); the caller does the rest with the
// plain per-pixel rule, so both give the same bytes. `d`, `s` and `u` are the destination, source
// and underlay rows; `key` is the colour key (blue in the low byte). They may only be used when
// blitVectorAvailable() is true, and never when the destination overlaps the source row at
// another position (the underlay may be the destination itself: every pixel reads only its own).
#pragma once
#include <cstdint>

// The processor runs the vector row loops (SSSE3 on x86; AVX2 where it has it).
bool blitVectorAvailable();

int32_t keyRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key);
int32_t keySmoothRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key);
int32_t keyLumaRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key);
int32_t keyScreenRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key);
// `keys` holds 0xFF for every key pixel of the source rows above, at and below this one, indexed by
// the pixel's column in the row; entries -1 and n exist (0 outside the picture).
struct KeyRows {
  const uint8_t* above;
  const uint8_t* here;
  const uint8_t* below;
};
int32_t keyEdgeRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, const KeyRows& keys);
int32_t keyBlendRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a);
int32_t whitenRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a);
// `m` is the source row's alpha.
int32_t alphaRowVector(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n);
// The same with the weight m[j] & on[j] (on[j] is 0 or 0xFF).
int32_t alphaMaskedRowVector(uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t* on, int32_t n);
// `tint` is the mode's low byte; `luma` gives the exact luma of a pixel where the fast sum is
// ambiguous (see the loop).
int32_t tintRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t tint, uint32_t (*luma)(const uint8_t*));
// The row blend d = (s × a + u × (256 − a)) >> 8 over `bytes` bytes (not pixels) with the 256-bit
// registers (u may be d); returns the bytes done, 0 without AVX2 (the 128-bit routines do the rest).
int32_t blendRowWide(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t bytes, uint32_t a);
// out[j] = 0xFF where source pixel j is the key colour, else 0.
int32_t keyMapRowVector(uint8_t* out, const uint8_t* s, int32_t n, uint32_t key);

// The row loops of one register width (blit_vector_rows.inc); each does groups of its own size.
struct VectorRows {
  int32_t (*key)(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key);
  int32_t (*keySmooth)(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key);
  int32_t (*keyLuma)(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key);
  int32_t (*keyScreen)(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key);
  int32_t (*keyEdge)(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, const KeyRows& keys);
  int32_t (*keyBlend)(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a);
  int32_t (*whiten)(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a);
  int32_t (*alpha)(uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t* on, int32_t n);
  int32_t (*tint)(uint8_t* d, const uint8_t* s, int32_t n, uint32_t tint, uint32_t (*luma)(const uint8_t*));
  int32_t (*keyMap)(uint8_t* out, const uint8_t* s, int32_t n, uint32_t key);
  int32_t (*blend)(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t bytes, uint32_t a);
};
const VectorRows& ssse3Rows();  // 128-bit registers, sixteen pixels per group
const VectorRows& avx2Rows();   // 256-bit registers, thirty-two pixels per group

// One row of the nearest-neighbour stretch, four destination pixels per block: block b takes its
// twelve bytes from the 48 source bytes at s + from[b] through the shuffle masks masks[3b] to
// masks[3b + 2] (one per 16 bytes), and stores 16 bytes, the last four of which the next block
// overwrites: the caller keeps the last store inside the row and does the rest. The source must
// be readable 48 bytes from every s + from[b].
void stretchBlocksVector(uint8_t* d, const uint8_t* s, const int32_t* from, const int8_t (*masks)[16], int32_t blocks);
void stretchBlocksSsse3(uint8_t* d, const uint8_t* s, const int32_t* from, const int8_t (*masks)[16], int32_t blocks);
