/*
 * Turns packed BGR game pixels into 32-bit window pixels, redrawing only those a changed rectangle
 * reaches. fitFrame places the picture, configure turns that box into one table of taps per axis,
 * outputRect searches the tables for the affected window pixels, and draw mixes source pixels by
 * them, first across and then down. configure has to run before draw, and again when the box, the
 * game size or the mode changes.
 */
#include "platform/frame_scaler.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Plain division rounds toward zero, which would fold positions just before the picture onto pixel
// 0. Taking one off when the signs differ and a remainder is left gives -1 / 4 = -1.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t xrgb(const uint8_t* p) { return kOpaque | p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }

void bgrToXrgbPlain(const uint8_t* bgr, uint32_t* out, int pixels) {
  for (int i = 0; i < pixels; ++i, bgr += 3) out[i] = xrgb(bgr);
}

// The attribute permits SSSE3 instructions in this function alone, so it may run only after the
// processor check in rowConverter.
__attribute__((target("ssse3"))) void bgrToXrgbSsse3(const uint8_t* bgr, uint32_t* out, int pixels) {
  // An index of -1 makes the shuffle write a zero byte, which the OR with `opaque` then fills with
  // 255.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  int i = 0;
  // Each 16-byte load uses 12 bytes (four pixels): stop while the load stays inside the row.
  for (; i + 6 <= pixels; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + static_cast<size_t>(i) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_shuffle_epi8(v, spread), opaque));
  }
  // Of 10 pixels the loop converts 8 and leaves 2 for here. Up to five can remain, because five
  // pixels are 15 bytes, one short of a load.
  bgrToXrgbPlain(bgr + static_cast<size_t>(i) * 3, out + i, pixels - i);
}

using RowConverter = void (*)(const uint8_t*, uint32_t*, int);
// Set while this file's globals are initialised, so bgrToXrgb must not be called from another
// file's static initialisers.
const RowConverter rowConverter = __builtin_cpu_supports("ssse3") ? bgrToXrgbSsse3 : bgrToXrgbPlain;

// Two XRGB pixels mixed, `weight` (0 to 256) of the second, two channels per multiply.
uint32_t mix(uint32_t a, uint32_t b, uint32_t weight) {
  // The masks leave each channel 16 bits of room. A channel reaches at most 255 × 256 + 128 =
  // 65408, so nothing carries into its neighbour. Channels 100 and 200 at weight 64 give (19200 +
  // 12800 + 128) >> 8 = 125.
  const uint32_t keep = 256 - weight;
  uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8;
  // Not shifted back like redBlue: the result bytes already lie where alpha and green belong.
  uint32_t alphaGreen = ((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight + 0x800080u;
  return (redBlue & 0xFF00FFu) | (alphaGreen & 0xFF00FF00u);
}

// Rows of XRGB pixels mixed as mix() does, four pixels at a time.
void mixRows(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int pixels, uint32_t weight) {
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= pixels; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    // Each lane stays below 65536: 255 × 256 + 128 at most.
    __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keep),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), take)),
                                half);
    __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keep),
                                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), take)),
                                 half);
    // The shift has to be logical, as lanes above 32767 have their top bit set. Afterwards each
    // lane is at most 255, so packing does not saturate.
    __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mixed);
  }
  // The last one to three pixels round exactly as the vector lanes do, so no seam shows at the
  // row's end.
  for (; i < pixels; ++i) out[i] = mix(upper[i], lower[i], weight);
}

}  // namespace

ScaleMode scaleModeFromName(const std::string& name) {
  if (name == "whole") return ScaleMode::WholeFactors;
  if (name == "smooth") return ScaleMode::Smooth;
  return ScaleMode::Sharp;
}

const char* scaleModeName(ScaleMode mode) {
  switch (mode) {
    case ScaleMode::WholeFactors: return "whole";
    case ScaleMode::Smooth: return "smooth";
    default: return "sharp";
  }
}

FrameBox fitFrame(int outW, int outH, int gameW, int gameH, bool integer) {
  FrameBox box;
  // Without a usable size on both sides, the frame keeps its own size at the origin, with negative
  // sizes raised to 0.
  if (outW <= 0 || outH <= 0 || gameW <= 0 || gameH <= 0) {
    box.w = std::max(gameW, 0);
    box.h = std::max(gameH, 0);
    return box;
  }
  // 0 when the output cannot hold the frame once; even with `integer` set, the fractional fit
  // below then shrinks it.
  int whole = std::min(outW / gameW, outH / gameH);
  if (integer && whole >= 1) {
    box.w = gameW * whole;
    box.h = gameH * whole;
  } else if (int64_t{outW} * gameH <= int64_t{outH} * gameW) {
    box.w = outW;
    box.h = static_cast<int>(int64_t{outW} * gameH / gameW);
  } else {
    // Height is the limit here: 800 × 600 in 1920 × 1080 becomes 1440 × 1080, and centring puts x
    // at 240.
    box.h = outH;
    box.w = static_cast<int>(int64_t{outH} * gameW / gameH);
  }
  // Rounding down can reach 0 for extreme shapes: 800 × 2 in 100 × 100 gives a height of 100 × 2 /
  // 800 = 0.
  box.w = std::max(box.w, 1);
  box.h = std::max(box.h, 1);
  box.x = (outW - box.w) / 2;
  box.y = (outH - box.h) / 2;
  return box;
}

FrameBox fitFrame(int outW, int outH, int gameW, int gameH, ScaleMode mode) {
  return fitFrame(outW, outH, gameW, gameH, mode == ScaleMode::WholeFactors);
}

bool outputToGame(const FrameBox& box, int gameW, int gameH, int ox, int oy, int& gx, int& gy) {
  if (box.w <= 0 || box.h <= 0 || gameW <= 0 || gameH <= 0) {
    gx = ox;
    gy = oy;
    return false;
  }
  // The output pixel's centre, in game pixels.
  int64_t x = floorDiv((int64_t{ox - box.x} * 2 + 1) * gameW, int64_t{box.w} * 2);
  // Doubling keeps the half pixel in integers. With 600 rows drawn 1080 high from y = 0, oy = 2
  // gives 3000 / 2160 = 1, and oy = -1 gives -600 / 2160, floored to -1 and so outside.
  int64_t y = floorDiv((int64_t{oy - box.y} * 2 + 1) * gameH, int64_t{box.h} * 2);
  // Has to be decided before the clamp, which moves every point into the screen.
  bool inside = x >= 0 && x < gameW && y >= 0 && y < gameH;
  gx = static_cast<int>(std::clamp<int64_t>(x, 0, gameW - 1));
  gy = static_cast<int>(std::clamp<int64_t>(y, 0, gameH - 1));
  return inside;
}

void bgrToXrgb(const uint8_t* bgr, uint32_t* out, int pixels) { rowConverter(bgr, out, pixels); }

// Linear sampling at the output pixels' centres of the frame magnified `factor` times by
// repeating pixels (factor 1: plain bilinear; a whole-factor box: nearest-neighbour).
std::vector<FrameScaler::Tap> FrameScaler::linearTaps(int outLen, int gameLen, int factor) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outLen, 0)));
  const int64_t magnified = int64_t{gameLen} * factor, twiceOut = 2 * int64_t{outLen};
  for (int o = 0; o < outLen; ++o) {
    // Position in the magnified frame, times 2 × outLen, less half a pixel.
    int64_t scaled = (2 * int64_t{o} + 1) * magnified - outLen;
    // With outLen 4, gameLen 2 and factor 1, o = 1 gives scaled = 2, so i = 0 and the weight is
    // (512 + 4) / 8 = 64, a quarter of pixel 1. For o = 0 scaled is -2 and i is -1, which the
    // clamp below turns into pixel 0 alone.
    int64_t i = floorDiv(scaled, twiceOut);
    int64_t weight = ((scaled - i * twiceOut) * 256 + outLen) / twiceOut;
    // Rounding to nearest can give a full 256, which is the next pixel alone.
    if (weight >= 256) {
      ++i;
      weight = 0;
    }
    if (i < 0) {
      i = 0;
      weight = 0;
    }
    // The last pixel has no neighbour. The zero weight also pulls `second` back from gameLen, one
    // past the end, further down.
    if (i >= magnified - 1) {
      i = magnified - 1;
      weight = 0;
    }
    Tap& tap = taps[static_cast<size_t>(o)];
    // Back from magnified to game pixels. In a box of factor 3, i equals o and the weight is 0, so
    // outputs 3, 4 and 5 all show game pixel 1.
    tap.first = static_cast<int>(i / factor);
    tap.second = static_cast<int>((i + 1) / factor);
    tap.weight = tap.first == tap.second ? 0 : static_cast<int>(weight);
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

// Magnified (outLen ≥ gameLen): an output pixel inside one game pixel shows it alone; one that an
// edge between two game pixels crosses mixes them by how much of it each covers. This is the frame
// magnified by the largest whole factor with repeated pixels, then smoothed by area for the rest.
std::vector<FrameScaler::Tap> FrameScaler::coverageTaps(int outLen, int gameLen) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outLen, 0)));
  const int64_t out = outLen, game = gameLen;
  for (int o = 0; o < outLen; ++o) {
    // The output pixel spans [o, o + 1) × gameLen / outLen game pixels: times outLen, integers.
    int64_t start = o * game, end = (o + 1) * game;
    Tap& tap = taps[static_cast<size_t>(o)];
    tap.first = static_cast<int>(start / out);
    // The span excludes its end, so one that stops exactly on an edge must not count the next
    // pixel: with outLen 4 and gameLen 2, o = 1 spans 2 to 4, and (4 - 1) / 4 = 0.
    tap.second = static_cast<int>((end - 1) / out);
    tap.weight = 0;
    if (tap.second != tap.first) {
      // The share of the span past the edge. With outLen 5 and gameLen 2, o = 2 spans 4 to 6
      // around the edge at 5, giving (256 + 1) / 2 = 128, an even mix.
      int64_t weight = ((end - tap.second * out) * 256 + game / 2) / game;
      if (weight >= 256) tap.first = tap.second;
      if (weight > 0 && weight < 256) tap.weight = static_cast<int>(weight);
      if (tap.weight == 0) tap.second = tap.first;
    }
  }
  return taps;
}

void FrameScaler::configure(const FrameBox& box, int gameW, int gameH, ScaleMode mode) {
  box_ = box;
  gameW_ = gameW;
  gameH_ = gameH;
  // coverageTaps holds two source pixels per output pixel, enough only while neither axis shrinks;
  // otherwise both axes use the linear filter.
  if (mode == ScaleMode::Sharp && box.w >= gameW && box.h >= gameH) {
    columns_ = coverageTaps(box.w, gameW);
    rows_ = coverageTaps(box.h, gameH);
    return;
  }
  // Taken from the width but used for both axes, which suits a box that fitFrame enlarged by one
  // whole factor.
  int factor = 1;
  if (mode == ScaleMode::WholeFactors && gameW > 0 && box.w % gameW == 0 && gameH > 0 && box.h % gameH == 0)
    factor = box.w / gameW;
  columns_ = linearTaps(box.w, gameW, factor);
  rows_ = linearTaps(box.h, gameH, factor);
}

// Binary search works because `first` and `second` never decrease along a table. For the pairs
// 0-0, 0-0, 0-1, 1-1, 1-1, a change of source pixel 1 gives outputs 2 up to 5, including the mixed
// one.
void FrameScaler::outputSpan(const std::vector<Tap>& taps, int from, int to, int& begin, int& end) {
  auto first = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.second < from; });
  auto last = std::partition_point(first, taps.end(), [&](const Tap& t) { return t.first < to; });
  begin = static_cast<int>(first - taps.begin());
  end = static_cast<int>(last - taps.begin());
}

PixelRect FrameScaler::outputRect(const PixelRect& changed) const {
  PixelRect clipped{std::max(changed.left, 0), std::max(changed.top, 0), std::min(changed.right, gameW_),
                    std::min(changed.bottom, gameH_)};
  if (clipped.empty()) return {};
  PixelRect out;
  outputSpan(columns_, clipped.left, clipped.right, out.left, out.right);
  outputSpan(rows_, clipped.top, clipped.bottom, out.top, out.bottom);
  // When shrinking, some source pixels feed no output: 8 pixels drawn as 2 never read pixel 0, so
  // a change there alone needs no drawing.
  if (out.empty()) return {};
  out.left += box_.x;
  out.right += box_.x;
  out.top += box_.y;
  out.bottom += box_.y;
  return out;
}

PixelRect FrameScaler::draw(const uint8_t* frame, int frameStride, const PixelRect& changed, uint8_t* out,
                            int outPitch, int outLeft, int outTop) const {
  PixelRect rect = outputRect(changed);
  if (rect.empty()) return rect;
  auto outRow = [&](int y) {
    return reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - outTop) * outPitch) + (rect.left - outLeft);
  };
  auto frameRow = [&](int y) { return frame + static_cast<size_t>(y) * frameStride; };
  // At equal size each tap is a single pixel at full strength, so rows are converted straight into
  // the output.
  if (unscaled()) {
    for (int y = rect.top; y < rect.bottom; ++y)
      bgrToXrgb(frameRow(y - box_.y) + static_cast<size_t>(rect.left - box_.x) * 3, outRow(y), rect.width());
    return rect;
  }
  // Each source row is scaled across once into a line, and output rows mix two lines.
  const Tap* cols = columns_.data() + (rect.left - box_.x);
  const int width = rect.width();
  std::vector<uint32_t> source(static_cast<size_t>(gameW_));
  std::vector<uint32_t> lines[2] = {std::vector<uint32_t>(static_cast<size_t>(width)),
                                    std::vector<uint32_t>(static_cast<size_t>(width))};
  // -1 marks a line that holds nothing yet; source rows start at 0.
  int lineRow[2] = {-1, -1};
  // Taps ascend, so the first and last columns bound the source pixels needed. Only that part of
  // `source` is filled, though it is indexed by full game column.
  const int sourceLeft = cols[0].first, sourceRight = cols[width - 1].second + 1;
  auto line = [&](int row) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (lineRow[i] == row) return lines[i].data();
    // Replace the line of the lower row: rows only go down.
    int slot = lineRow[0] < lineRow[1] ? 0 : 1;
    bgrToXrgb(frameRow(row) + static_cast<size_t>(sourceLeft) * 3, source.data() + sourceLeft, sourceRight - sourceLeft);
    uint32_t* scaled = lines[slot].data();
    for (int x = 0; x < width; ++x) {
      const Tap& tx = cols[x];
      scaled[x] = tx.weight == 0 ? source[static_cast<size_t>(tx.first)]
                              : mix(source[static_cast<size_t>(tx.first)], source[static_cast<size_t>(tx.second)],
                                    static_cast<uint32_t>(tx.weight));
    }
    lineRow[slot] = row;
    return scaled;
  };
  for (int y = rect.top; y < rect.bottom; ++y) {
    const Tap& ty = rows_[static_cast<size_t>(y - box_.y)];
    uint32_t* dst = outRow(y);
    const uint32_t* upper = line(ty.first);
    if (ty.weight == 0) {
      std::memcpy(dst, upper, static_cast<size_t>(width) * 4);
      continue;
    }
    // `upper` stays valid through this call: `second` is first + 1, so its row is either held
    // already or replaces the other line. Going from rows 3 and 4 to 4 and 5 reuses 4 and
    // overwrites 3.
    mixRows(upper, line(ty.second), dst, width, static_cast<uint32_t>(ty.weight));
  }
  return rect;
}

}  // namespace platform
