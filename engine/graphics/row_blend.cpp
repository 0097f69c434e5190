// The constant-alpha row blend behind BLT_BLEND: a plain routine and an SSE2 routine that give the
// same bytes. Fades and translucent overlays run it over every row of the screen each frame. Also
// the row steps of the fades from white and black.
#include <algorithm>
#include <cstdint>

#include "engine/graphics/blit.h"
#include "engine/graphics/blit_vector.h"
#include "engine/graphics/row_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// `a` is the blit mode's low byte; it is masked so that both routines agree on any input.
void blendRowPlain(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t a) {
  a &= 0xFF;
  const uint32_t b = 256 - a;
  for (int32_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((src[i] * a + dst[i] * b) >> 8);
}

// The blend over the destination itself: the same rows as blendRowOver with the destination as
// its underlay (each group is read before it is written).
void blendRowVector(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t a) { blendRowOver(dst, src, dst, bytes, a); }

void blendRowOver(uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t bytes, uint32_t a) {
  a &= 0xFF;
  int32_t i = blendRowWide(dst, src, under, bytes, a);
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<int16_t>(256 - a));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= bytes; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), va),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), vb)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), va),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), vb)),
                                      8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < bytes; ++i) dst[i] = static_cast<uint8_t>((src[i] * a + under[i] * (256 - a)) >> 8);
}

bool vectorBlendAvailable() {
#if defined(__SSE2__)
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

// The plain rule for the bytes after the last vector group.
template <bool Down>
uint32_t fadeBytes(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t step) {
  uint32_t differs = 0;
  for (int32_t i = 0; i < bytes; ++i) {
    uint32_t v = dst[i];
    if (Down) v = std::max<uint32_t>(v > step ? v - step : 0, src[i]);
    else v = std::min<uint32_t>(v + step, src[i]);
    dst[i] = static_cast<uint8_t>(v);
    differs |= v ^ src[i];
  }
  return differs;
}

template <bool Down>
uint32_t fadeRow(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t step) {
  step = std::min<uint32_t>(step, 255);
  int32_t i = 0;
  uint32_t differs = 0;
#if defined(__SSE2__)
  // Saturating byte steps: max(dst − step, 0) and min(dst + step, 255) before the bound.
  const __m128i by = _mm_set1_epi8(static_cast<char>(step));
  __m128i apart = _mm_setzero_si128();
  for (; i + 16 <= bytes; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i v = Down ? _mm_max_epu8(_mm_subs_epu8(d, by), s) : _mm_min_epu8(_mm_adds_epu8(d, by), s);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    apart = _mm_or_si128(apart, _mm_xor_si128(v, s));
  }
  differs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(apart, _mm_setzero_si128())) ^ 0xFFFF);
#endif
  return differs | fadeBytes<Down>(dst + i, src + i, bytes - i, step);
}

uint32_t fadeRowDown(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t step) {
  return fadeRow<true>(dst, src, bytes, step);
}
uint32_t fadeRowUp(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t step) {
  return fadeRow<false>(dst, src, bytes, step);
}

void copyRowMasked(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t bytes) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(m, s), _mm_andnot_si128(m, d)));
  }
#endif
  for (; i < bytes; ++i)
    if (mask[i] != 0) dst[i] = src[i];
}
