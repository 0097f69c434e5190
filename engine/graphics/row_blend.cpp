// The constant-alpha row blend behind BLT_BLEND: a plain routine and an SSE2 routine that give the
// same bytes. Fades and translucent overlays run it over every row of the screen each frame.
#include <cstdint>

#include "engine/graphics/blit.h"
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

void blendRowVector(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t a) {
  a &= 0xFF;
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time in 16-bit lanes. src * a + dst * (256 - a) is at most 255 * 256, so
  // the lanes never overflow and the shifted result always fits a byte before the pack.
  const __m128i va = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<int16_t>(256 - a));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= bytes; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), va),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), vb)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), va),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), vb)),
                                      8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  // The bytes left after the last group follow the plain rule.
  blendRowPlain(dst + i, src + i, bytes - i, a);
}

bool vectorBlendAvailable() {
#if defined(__SSE2__)
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

void blendRowWeighted(uint8_t* dst, const uint8_t* src, const uint8_t* weights, int32_t bytes) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  for (; i + 16 <= bytes; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
    const __m128i wl = _mm_unpacklo_epi8(w, zero), wh = _mm_unpackhi_epi8(w, zero);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wl),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, wl))),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), wh),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, wh))),
                                      8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < bytes; ++i) dst[i] = static_cast<uint8_t>((src[i] * weights[i] + dst[i] * (256u - weights[i])) >> 8);
}
