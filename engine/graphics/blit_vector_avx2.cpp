// The vector row loops for 256-bit registers (AVX2): two groups of sixteen pixels at a time,
// one in each 128-bit lane, so that the byte shuffles of a group stay within its lane.
#include "engine/graphics/blit_vector.h"

#if defined(__x86_64__) || defined(__i386__)
// Every function below is built for the processor level (GCC and clang spell it differently).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

namespace blit_avx2 {

using vec = __m256i;
constexpr int32_t kPixels = 32;
constexpr int kAll = -1;  // all 32 bits

inline vec v_mask16(const int8_t* m) { return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m))); }
inline vec v_loadu(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const vec*>(p)); }
inline void v_storeu(uint8_t* p, vec v) { _mm256_storeu_si256(reinterpret_cast<vec*>(p), v); }
// Register k of two groups: bytes 16k to 16k + 15 of the first in the low lane, of the second
// (48 bytes further) in the high lane.
inline vec v_loadGroup(const uint8_t* p, int k) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48 + 16 * k));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
inline void v_storeGroup(uint8_t* p, int k, vec v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 + 16 * k), _mm256_extracti128_si256(v, 1));
}
inline vec v_zero() { return _mm256_setzero_si256(); }
inline vec v_set1_epi8(char v) { return _mm256_set1_epi8(v); }
inline vec v_set1_epi16(int16_t v) { return _mm256_set1_epi16(v); }
inline vec v_or(vec a, vec b) { return _mm256_or_si256(a, b); }
inline vec v_and(vec a, vec b) { return _mm256_and_si256(a, b); }
inline vec v_andnot(vec a, vec b) { return _mm256_andnot_si256(a, b); }
inline vec v_xor(vec a, vec b) { return _mm256_xor_si256(a, b); }
inline int v_movemask_epi8(vec a) { return _mm256_movemask_epi8(a); }
#define NVQ_TWO(name) \
  inline vec v_##name(vec a, vec b) { return _mm256_##name(a, b); }
NVQ_TWO(add_epi8) NVQ_TWO(add_epi16) NVQ_TWO(sub_epi8) NVQ_TWO(sub_epi16) NVQ_TWO(adds_epu8) NVQ_TWO(subs_epu8) NVQ_TWO(subs_epu16)
NVQ_TWO(max_epu8) NVQ_TWO(cmpeq_epi8) NVQ_TWO(cmpeq_epi16) NVQ_TWO(cmpgt_epi8) NVQ_TWO(mullo_epi16)
NVQ_TWO(mulhi_epi16) NVQ_TWO(mulhi_epu16) NVQ_TWO(maddubs_epi16) NVQ_TWO(shuffle_epi8) NVQ_TWO(unpacklo_epi8)
NVQ_TWO(unpackhi_epi8) NVQ_TWO(packus_epi16) NVQ_TWO(packs_epi16)
#undef NVQ_TWO
#define v_srli_epi16(a, n) _mm256_srli_epi16(a, n)

#include "engine/graphics/blit_vector_rows.inc"

#undef v_srli_epi16
}  // namespace blit_avx2

#if defined(__clang__)
#pragma clang attribute pop
#endif

const VectorRows& avx2Rows() { return blit_avx2::kRows; }

#endif
