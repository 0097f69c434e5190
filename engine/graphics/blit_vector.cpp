// The vector row loops of the blit modes (SSSE3). Sixteen 3-byte pixels are three 16-byte
// registers; byte shuffles split them into a blue, a green and a red register (one pixel per
// lane), where the per-pixel values (key test, weights, luma) are computed, and spread a per-pixel
// value back over the three bytes of its pixel. The blends then run on the bytes as they lie.
#include "engine/graphics/blit_vector.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NVQ_BLIT_VECTOR 1
#define VECTOR_FN __attribute__((target("ssse3")))
#endif

#if NVQ_BLIT_VECTOR

namespace {

// Shuffle masks, built once: plane[c][k] takes channel c of the pixels held in register k;
// spread[k] fills register k with the per-pixel lane of each byte; merge[k][c] puts channel c of
// every pixel back into register k.
struct Masks {
  alignas(16) int8_t plane[3][3][16];
  alignas(16) int8_t spread[3][16];
  alignas(16) int8_t merge[3][3][16];
  // wide[k][h]: the per-pixel lane of each byte of the half h of register k, into the high byte
  // of a 16-bit lane.
  alignas(16) int8_t wide[3][2][16];
  constexpr Masks() : plane{}, spread{}, merge{}, wide{} {
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        for (int p = 0; p < 16; ++p) {
          const int at = 3 * p + c - 16 * k;
          plane[c][k][p] = static_cast<int8_t>(at >= 0 && at < 16 ? at : -128);
        }
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 16; ++i) {
        const int byte = 16 * k + i;
        spread[k][i] = static_cast<int8_t>(byte / 3);
        for (int c = 0; c < 3; ++c) merge[k][c][i] = static_cast<int8_t>(byte % 3 == c ? byte / 3 : -128);
        const int half = i / 8, lane = i % 8;
        wide[k][half][2 * lane] = -128;
        wide[k][half][2 * lane + 1] = static_cast<int8_t>(byte / 3);
      }
  }
};
constexpr Masks kMasks;

struct Px {
  __m128i v[3];
};

VECTOR_FN inline __m128i mask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

VECTOR_FN inline Px load48(const uint8_t* p) {
  return {{_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))}};
}
VECTOR_FN inline void store48(uint8_t* p, const Px& x) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x.v[0]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), x.v[1]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), x.v[2]);
}

VECTOR_FN inline __m128i plane(const Px& x, int c) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(x.v[0], mask(kMasks.plane[c][0])),
                                   _mm_shuffle_epi8(x.v[1], mask(kMasks.plane[c][1]))),
                      _mm_shuffle_epi8(x.v[2], mask(kMasks.plane[c][2])));
}

VECTOR_FN inline Px spread(__m128i lanes) {
  return {{_mm_shuffle_epi8(lanes, mask(kMasks.spread[0])), _mm_shuffle_epi8(lanes, mask(kMasks.spread[1])),
           _mm_shuffle_epi8(lanes, mask(kMasks.spread[2]))}};
}

VECTOR_FN inline Px merge(__m128i b, __m128i g, __m128i r) {
  Px out;
  for (int k = 0; k < 3; ++k)
    out.v[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mask(kMasks.merge[k][0])),
                                         _mm_shuffle_epi8(g, mask(kMasks.merge[k][1]))),
                            _mm_shuffle_epi8(r, mask(kMasks.merge[k][2])));
  return out;
}

// Bytes of `a` where `m` is set, else of `b`.
VECTOR_FN inline __m128i select(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// Per-pixel weights w (0..255) spread over the bytes of their pixels as w × 128 in 16-bit lanes,
// the low and high half of each register.
struct Weights {
  __m128i lo[3], hi[3];
};
VECTOR_FN inline Weights spreadWeights(__m128i lanes) {
  Weights w;
  for (int k = 0; k < 3; ++k) {
    w.lo[k] = _mm_srli_epi16(_mm_shuffle_epi8(lanes, mask(kMasks.wide[k][0])), 1);
    w.hi[k] = _mm_srli_epi16(_mm_shuffle_epi8(lanes, mask(kMasks.wide[k][1])), 1);
  }
  return w;
}

// (s × w + u × (256 − w)) >> 8 per byte, computed as u + floor((s − u) × w / 256): the signed
// high product of 2 (s − u) and 128 w is exactly that floor.
VECTOR_FN inline __m128i mixHalf(__m128i s16, __m128i u16, __m128i w128) {
  const __m128i diff = _mm_sub_epi16(s16, u16);
  return _mm_add_epi16(u16, _mm_mulhi_epi16(_mm_add_epi16(diff, diff), w128));
}
VECTOR_FN inline __m128i mix(__m128i s, __m128i u, __m128i wlo, __m128i whi) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(mixHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(u, zero), wlo),
                          mixHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(u, zero), whi));
}

VECTOR_FN inline Px mix(const Px& s, const Px& u, __m128i weightLanes) {
  const Weights w = spreadWeights(weightLanes);
  return {{mix(s.v[0], u.v[0], w.lo[0], w.hi[0]), mix(s.v[1], u.v[1], w.lo[1], w.hi[1]),
           mix(s.v[2], u.v[2], w.lo[2], w.hi[2])}};
}
VECTOR_FN inline Px select(const Px& m, const Px& a, const Px& b) {
  return {{select(m.v[0], a.v[0], b.v[0]), select(m.v[1], a.v[1], b.v[1]), select(m.v[2], a.v[2], b.v[2])}};
}

// The key colour as three lanes registers.
struct Key {
  __m128i b, g, r;
  __m128i bytes[3];  // sixteen key pixels as they lie in memory
};
VECTOR_FN inline Key keyOf(uint32_t key) {
  const __m128i b = _mm_set1_epi8(static_cast<char>(key & 0xFF)), g = _mm_set1_epi8(static_cast<char>((key >> 8) & 0xFF)),
                r = _mm_set1_epi8(static_cast<char>((key >> 16) & 0xFF));
  const Px laid = merge(b, g, r);
  return {b, g, r, {laid.v[0], laid.v[1], laid.v[2]}};
}
// All sixteen pixels are the key colour: the quick test before the lanes are split.
VECTOR_FN inline bool allKey(const Px& x, const Key& k) {
  const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(x.v[0], k.bytes[0]), _mm_cmpeq_epi8(x.v[1], k.bytes[1])),
                                     _mm_cmpeq_epi8(x.v[2], k.bytes[2]));
  return _mm_movemask_epi8(same) == 0xFFFF;
}
VECTOR_FN inline __m128i keyLanes(__m128i b, __m128i g, __m128i r, const Key& k) {
  return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b, k.b), _mm_cmpeq_epi8(g, k.g)), _mm_cmpeq_epi8(r, k.r));
}

constexpr int kAll = 0xFFFF;

// min(B + G + R, 255) per pixel lane: saturating adds of values that are never negative.
VECTOR_FN inline __m128i lumaLanes(__m128i b, __m128i g, __m128i r) { return _mm_adds_epu8(_mm_adds_epu8(b, g), r); }

VECTOR_FN inline __m128i absDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }

VECTOR_FN int32_t keyRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key) {
  const Key k = keyOf(key);
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    if (allKey(x, k)) continue;
    const __m128i keys = keyLanes(plane(x, 0), plane(x, 1), plane(x, 2), k);
    const int bits = _mm_movemask_epi8(keys);
    if (bits == 0) store48(d + 3 * j, x);
    else store48(d + 3 * j, select(spread(keys), load48(d + 3 * j), x));
  }
  return j;
}

VECTOR_FN int32_t keySmoothRow(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  const Key k = keyOf(key);
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    if (allKey(x, k)) {
      store48(d + 3 * j, load48(u + 3 * j));
      continue;
    }
    const __m128i b = plane(x, 0), g = plane(x, 1), r = plane(x, 2);
    // min(difference, 255): its top bit says 128 or more, where the source shows as it is; below
    // that it is the weight (0 for the key, which gives the underlay).
    const __m128i diff = _mm_adds_epu8(_mm_adds_epu8(absDiff(b, k.b), absDiff(g, k.g)), absDiff(r, k.r));
    const int bits = _mm_movemask_epi8(diff);
    if (bits == kAll) {
      store48(d + 3 * j, x);
      continue;
    }
    const Px mixed = mix(x, load48(u + 3 * j), diff);
    store48(d + 3 * j, bits == 0 ? mixed : select(spread(_mm_cmpgt_epi8(zero, diff)), x, mixed));
  }
  return j;
}

// Key pixels take the underlay, the others (s × w + u × (256 − w)) >> 8 with w the pixel's luma
// (Kind 0, BLT_KEY_LUMA) or its blue byte (Kind 1, BLT_KEY_SCREEN).
template <int Kind>
VECTOR_FN int32_t weightedUnderlayRow(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  const Key k = keyOf(key);
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    if (allKey(x, k)) {
      store48(d + 3 * j, load48(u + 3 * j));
      continue;
    }
    const __m128i b = plane(x, 0), g = plane(x, 1), r = plane(x, 2);
    const __m128i keys = keyLanes(b, g, r, k);
    const __m128i weight = _mm_andnot_si128(keys, Kind == 0 ? lumaLanes(b, g, r) : b);
    store48(d + 3 * j, mix(x, load48(u + 3 * j), weight));
  }
  return j;
}

VECTOR_FN inline __m128i loadKeys(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

VECTOR_FN int32_t keyEdgeRow(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, const KeyRows& rows) {
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const __m128i keys = loadKeys(rows.here + j);
    const int keyBits = _mm_movemask_epi8(keys);
    if (keyBits == kAll) {
      store48(d + 3 * j, load48(u + 3 * j));
      continue;
    }
    const __m128i near = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(loadKeys(rows.above + j - 1), loadKeys(rows.above + j)),
                     _mm_or_si128(loadKeys(rows.above + j + 1), loadKeys(rows.here + j - 1))),
        _mm_or_si128(_mm_or_si128(loadKeys(rows.here + j + 1), loadKeys(rows.below + j - 1)),
                     _mm_or_si128(loadKeys(rows.below + j), loadKeys(rows.below + j + 1))));
    const Px x = load48(s + 3 * j);
    // Pixels away from the key show the source; key pixels the underlay; edge pixels the luma mix.
    const __m128i plain = _mm_or_si128(keys, near);
    if (_mm_movemask_epi8(plain) == 0) {
      store48(d + 3 * j, x);
      continue;
    }
    const __m128i weight = _mm_andnot_si128(keys, lumaLanes(plane(x, 0), plane(x, 1), plane(x, 2)));
    const Px mixed = mix(x, load48(u + 3 * j), weight);
    store48(d + 3 * j, select(spread(plain), mixed, x));
  }
  return j;
}

VECTOR_FN int32_t keyBlendRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a) {
  const Key k = keyOf(key);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(a));
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    if (allKey(x, k)) continue;
    const __m128i keys = keyLanes(plane(x, 0), plane(x, 1), plane(x, 2), k);
    // A weight of 0 gives back the destination byte exactly.
    store48(d + 3 * j, mix(x, load48(d + 3 * j), _mm_andnot_si128(keys, alpha)));
  }
  return j;
}

VECTOR_FN inline __m128i whitenBytes(__m128i s, __m128i a16, __m128i lift) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a16), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a16), 8);
  return _mm_add_epi8(_mm_packus_epi16(lo, hi), lift);
}

VECTOR_FN int32_t whitenRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a) {
  const Key k = keyOf(key);
  const __m128i a16 = _mm_set1_epi16(static_cast<int16_t>(a)), lift = _mm_set1_epi8(static_cast<char>(255 - a));
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    if (allKey(x, k)) continue;
    const __m128i keys = keyLanes(plane(x, 0), plane(x, 1), plane(x, 2), k);
    const int bits = _mm_movemask_epi8(keys);
    if (bits == kAll) continue;
    const Px white{{whitenBytes(x.v[0], a16, lift), whitenBytes(x.v[1], a16, lift), whitenBytes(x.v[2], a16, lift)}};
    store48(d + 3 * j, bits == 0 ? white : select(spread(keys), load48(d + 3 * j), white));
  }
  return j;
}

// (s × 255 + u) >> 8 = s + floor((u − s) / 256): s where u >= s, s − 1 where u < s.
VECTOR_FN inline __m128i opaqueMix(__m128i s, __m128i u) {
  const __m128i notBelow = _mm_cmpeq_epi8(_mm_max_epu8(u, s), u);
  return _mm_add_epi8(s, _mm_xor_si128(notBelow, _mm_set1_epi8(-1)));
}
VECTOR_FN inline Px opaqueMix(const Px& s, const Px& u) {
  return {{opaqueMix(s.v[0], u.v[0]), opaqueMix(s.v[1], u.v[1]), opaqueMix(s.v[2], u.v[2])}};
}

VECTOR_FN int32_t alphaRow(uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t* on, int32_t n) {
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(-1);
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + j));
    if (on != nullptr) weight = _mm_and_si128(weight, _mm_loadu_si128(reinterpret_cast<const __m128i*>(on + j)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(weight, zero)) == kAll) continue;
    const Px x = load48(s + 3 * j), under = load48(d + 3 * j);
    // Weights of only 0 and 255 (hard-edged sprites, bands through an opaque scene): the opaque
    // blend where 255, the destination as it is where 0.
    const __m128i full = _mm_cmpeq_epi8(weight, opaque);
    const int fullBits = _mm_movemask_epi8(full);
    if (fullBits == kAll) {
      store48(d + 3 * j, opaqueMix(x, under));
      continue;
    }
    if ((fullBits | _mm_movemask_epi8(_mm_cmpeq_epi8(weight, zero))) == kAll) {
      store48(d + 3 * j, select(spread(full), opaqueMix(x, under), under));
      continue;
    }
    store48(d + 3 * j, mix(x, under, weight));
  }
  return j;
}

// The channel value of the tint for one channel's pair of bits: 0, Y, 255 or Y − 1.
VECTOR_FN inline __m128i tintChannel(uint32_t pair, __m128i y) {
  switch (pair & 3) {
    case 0: return _mm_setzero_si128();
    case 1: return y;
    case 2: return _mm_set1_epi8(-1);
    default: return _mm_sub_epi8(y, _mm_set1_epi8(1));
  }
}

// Y = truncate(G × 0.59 + R × 0.30 + B × 0.11). With N = 59 G + 30 R + 11 B the sum is N / 100
// up to rounding far below 0.01, so its integer part is N / 100 whenever N is not a multiple of
// 100; for those few pixels (black aside) the exact luma is asked for.
VECTOR_FN int32_t tintRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t tint, uint32_t (*luma)(const uint8_t*)) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i cb = _mm_set1_epi16(11), cg = _mm_set1_epi16(59), cr = _mm_set1_epi16(30);
  const __m128i hundred = _mm_set1_epi16(100), reciprocal = _mm_set1_epi16(5243);
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    const __m128i b = plane(x, 0), g = plane(x, 1), r = plane(x, 2);
    __m128i half[2];
    __m128i exact[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i b16 = h == 0 ? _mm_unpacklo_epi8(b, zero) : _mm_unpackhi_epi8(b, zero);
      const __m128i g16 = h == 0 ? _mm_unpacklo_epi8(g, zero) : _mm_unpackhi_epi8(g, zero);
      const __m128i r16 = h == 0 ? _mm_unpacklo_epi8(r, zero) : _mm_unpackhi_epi8(r, zero);
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(g16, cg), _mm_mullo_epi16(r16, cr)),
                                        _mm_mullo_epi16(b16, cb));
      // N / 100 = (N × 5243) >> 19 for every N below 43699 (N is at most 25500).
      half[h] = _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 3);
      // 0 (black) is exact: every product is 0.
      exact[h] = _mm_andnot_si128(_mm_cmpeq_epi16(sum, zero), _mm_cmpeq_epi16(_mm_mullo_epi16(half[h], hundred), sum));
    }
    __m128i y = _mm_packus_epi16(half[0], half[1]);
    if (const int ambiguous = _mm_movemask_epi8(_mm_packs_epi16(exact[0], exact[1]))) {
      alignas(16) uint8_t lanes[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), y);
      for (int p = 0; p < 16; ++p)
        if ((ambiguous >> p) & 1) lanes[p] = static_cast<uint8_t>(luma(s + 3 * (j + p)));
      y = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    }
    store48(d + 3 * j, merge(tintChannel(tint, y), tintChannel(tint >> 2, y), tintChannel(tint >> 4, y)));
  }
  return j;
}

VECTOR_FN int32_t keyMapRow(uint8_t* out, const uint8_t* s, int32_t n, uint32_t key) {
  const Key k = keyOf(key);
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const Px x = load48(s + 3 * j);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), keyLanes(plane(x, 0), plane(x, 1), plane(x, 2), k));
  }
  return j;
}

}  // namespace

bool blitVectorAvailable() { return __builtin_cpu_supports("ssse3"); }

int32_t keyRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key) { return keyRow(d, s, n, key); }
int32_t keySmoothRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  return keySmoothRow(d, s, u, n, key);
}
int32_t keyLumaRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  return weightedUnderlayRow<0>(d, s, u, n, key);
}
int32_t keyScreenRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, uint32_t key) {
  return weightedUnderlayRow<1>(d, s, u, n, key);
}
int32_t keyEdgeRowVector(uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t n, const KeyRows& keys) {
  return keyEdgeRow(d, s, u, n, keys);
}
int32_t keyBlendRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a) {
  return keyBlendRow(d, s, n, key, a);
}
int32_t whitenRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t key, uint32_t a) {
  return whitenRow(d, s, n, key, a);
}
int32_t alphaRowVector(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n) { return alphaRow(d, s, m, nullptr, n); }
int32_t alphaMaskedRowVector(uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t* on, int32_t n) {
  return alphaRow(d, s, m, on, n);
}
int32_t tintRowVector(uint8_t* d, const uint8_t* s, int32_t n, uint32_t tint, uint32_t (*luma)(const uint8_t*)) {
  return tintRow(d, s, n, tint, luma);
}
int32_t keyMapRowVector(uint8_t* out, const uint8_t* s, int32_t n, uint32_t key) { return keyMapRow(out, s, n, key); }

#else  // no vector loops on this processor family: every row is done by the plain rule

bool blitVectorAvailable() { return false; }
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

#endif
