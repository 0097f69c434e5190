// The blit: eleven pixel operations chosen by mode >> 8, the nearest-neighbour stretch of the plain
// copy, and the band blits of the transitions. Every rectangle is clipped once at entry; the pixel
// loops then run without checks.
#include "engine/graphics/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/graphics/row_ops.h"

namespace {

enum class Op { Copy, Key, KeySmooth, KeyLuma, KeyEdge, Tint, Whiten, Blend, Alpha, KeyBlend, KeyScreen };

// mode >> 8 is compared as a whole number: the named values first, then the two ranges that the
// remaining values fall into.
Op operationOf(uint32_t mode) {
  switch (mode >> 8) {
    case 0x00: return Op::Copy;
    case 0x08: return Op::Key;
    case 0x18: return Op::KeySmooth;
    case 0x28: return Op::KeyLuma;
    case 0x48: return Op::Tint;
    case 0x58: return Op::Whiten;
    case 0x68: return Op::Blend;
    case 0x78: return Op::Alpha;
    case 0x88: return Op::KeyBlend;
    default: return (mode >> 8) > 0x48 ? Op::KeyScreen : Op::KeyEdge;
  }
}

bool readsUnderlay(Op op) {
  return op == Op::KeySmooth || op == Op::KeyLuma || op == Op::KeyEdge || op == Op::KeyScreen;
}

inline uint32_t keyOf(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
inline bool isKey(const uint8_t* p, uint32_t key) { return keyOf(p) == key; }

inline void copyPixel(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// (s * c + u * (256 - c)) >> 8 per channel; c in 0..256.
inline void mixPixel(uint8_t* d, const uint8_t* s, const uint8_t* u, uint32_t c) {
  const uint32_t k = 256 - c;
  const uint8_t b = static_cast<uint8_t>((s[0] * c + u[0] * k) >> 8);
  const uint8_t g = static_cast<uint8_t>((s[1] * c + u[1] * k) >> 8);
  const uint8_t r = static_cast<uint8_t>((s[2] * c + u[2] * k) >> 8);
  d[0] = b;
  d[1] = g;
  d[2] = r;
}

inline uint32_t lumaWeight(const uint8_t* s) { return std::min<uint32_t>(s[0] + s[1] + s[2], 255); }

inline uint32_t absDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// The clipped work of one blit: w × h pixels from source position (sx, sy) to destination
// position (dx, dy); the underlay is read at the destination position.
struct Job {
  Picture* dst;
  const Picture* src;
  const Picture* under;
  int32_t sx, sy, dx, dy, w, h;
  uint32_t key;
  uint32_t a;
};

// Calls f(d, s, u, i, j) for every pixel, row by row from the top. u is null without an underlay.
template <class F>
void eachPixel(const Job& job, F f) {
  for (int32_t i = 0; i < job.h; ++i) {
    uint8_t* d = job.dst->pixelAt(job.dx, job.dy + i);
    const uint8_t* s = job.src->pixelAt(job.sx, job.sy + i);
    const uint8_t* u = job.under != nullptr ? job.under->pixelAt(job.dx, job.dy + i) : nullptr;
    for (int32_t j = 0; j < job.w; ++j) f(d + 3 * j, s + 3 * j, u != nullptr ? u + 3 * j : nullptr, i, j);
  }
}

// True when one of the eight neighbours of source pixel (x, y) is the key colour; neighbours
// outside the picture do not count. The order is the library's: left, right, above, below,
// above-left, above-right, below-right, below-left.
bool touchesKey(const Picture& src, int32_t x, int32_t y, uint32_t key) {
  static const int8_t dx[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
  static const int8_t dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
  for (int n = 0; n < 8; ++n) {
    const int32_t nx = x + dx[n], ny = y + dy[n];
    if (nx < 0 || ny < 0 || nx >= src.width() || ny >= src.height()) continue;
    if (isKey(src.pixelAt(nx, ny), key)) return true;
  }
  return false;
}

// Luma products of the tint, one table per channel; the sum is taken in the order G, R, B so that
// the result equals truncate(G * 0.59 + R * 0.30 + B * 0.11) computed in doubles.
struct TintTables {
  double g[256], r[256], b[256];
  constexpr TintTables() : g{}, r{}, b{} {
    for (int v = 0; v < 256; ++v) {
      g[v] = v * 0.59;
      r[v] = v * 0.30;
      b[v] = v * 0.11;
    }
  }
};
constexpr TintTables kTintTables;

void runTint(const Job& job) {
  const TintTables& tables = kTintTables;
  // Each channel's pair of bits: first bit e, second bit m, value (e * Y - m) mod 256.
  uint32_t e[3], m[3];
  for (int c = 0; c < 3; ++c) {
    e[c] = (job.a >> (2 * c)) & 1;
    m[c] = (job.a >> (2 * c + 1)) & 1;
  }
  eachPixel(job, [&](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
    const uint32_t y = static_cast<uint32_t>(tables.g[s[1]] + tables.r[s[2]] + tables.b[s[0]]);
    const uint8_t out[3] = {static_cast<uint8_t>(e[0] * y - m[0]), static_cast<uint8_t>(e[1] * y - m[1]),
                            static_cast<uint8_t>(e[2] * y - m[2])};
    copyPixel(d, out);
  });
}

// BLT_ALPHA through the vector weighted blend: per row, the alpha of each pixel copied to its
// three bytes, then one pass over the row. An alpha of 0 gives back the destination byte exactly.
void runAlphaByRows(const Job& job) {
  std::vector<uint8_t> weights(3 * static_cast<size_t>(job.w));
  uint8_t* w = weights.data();
  for (int32_t i = 0; i < job.h; ++i) {
    const uint8_t* m = job.src->alphaAt(job.sx, job.sy + i);
    for (int32_t j = 0; j < job.w; ++j) w[3 * j] = w[3 * j + 1] = w[3 * j + 2] = m[j];
    blendRowWeighted(job.dst->pixelAt(job.dx, job.dy + i), job.src->pixelAt(job.sx, job.sy + i), w, 3 * job.w);
  }
}

// BLT_KEY between two pictures: each run of pixels that are not the key colour is one copy, so
// the opaque parts of a sprite move at the speed of memcpy.
void copyKeyedRuns(const Job& job) {
  for (int32_t i = 0; i < job.h; ++i) {
    uint8_t* d = job.dst->pixelAt(job.dx, job.dy + i);
    const uint8_t* s = job.src->pixelAt(job.sx, job.sy + i);
    int32_t j = 0;
    while (j < job.w) {
      while (j < job.w && isKey(s + 3 * j, job.key)) ++j;
      const int32_t start = j;
      while (j < job.w && !isKey(s + 3 * j, job.key)) ++j;
      if (j > start) std::memcpy(d + 3 * start, s + 3 * start, 3 * static_cast<size_t>(j - start));
    }
  }
}

void runJob(Op op, const Job& job) {
  const uint32_t key = job.key, a = job.a;
  // The vector routines read sixteen bytes ahead of their writes: within one picture the plain
  // loops keep the order in which overlapping pixels are read and written.
  const bool byRows = rowBlend() == blendRowVector && job.dst != job.src;
  switch (op) {
    case Op::Copy:
      // One overlap-safe move per row, top row first.
      for (int32_t i = 0; i < job.h; ++i)
        std::memmove(job.dst->pixelAt(job.dx, job.dy + i), job.src->pixelAt(job.sx, job.sy + i),
                     3 * static_cast<size_t>(job.w));
      break;
    case Op::Key:
      if (job.dst != job.src) {
        copyKeyedRuns(job);
        break;
      }
      eachPixel(job, [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        if (!isKey(s, key)) copyPixel(d, s);
      });
      break;
    case Op::KeySmooth:
      eachPixel(job, [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t, int32_t) {
        const uint32_t diff = absDiff(s[0], key & 0xFF) + absDiff(s[1], (key >> 8) & 0xFF) +
                              absDiff(s[2], key >> 16);
        if (diff == 0) copyPixel(d, u);  // exactly the key colour
        else if (diff >= 128) copyPixel(d, s);
        else mixPixel(d, s, u, diff);
      });
      break;
    case Op::KeyLuma:
      eachPixel(job, [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t, int32_t) {
        if (isKey(s, key)) copyPixel(d, u);
        else mixPixel(d, s, u, lumaWeight(s));
      });
      break;
    case Op::KeyEdge: {
      const Picture& src = *job.src;
      eachPixel(job, [&](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t i, int32_t j) {
        if (isKey(s, key)) copyPixel(d, u);
        else if (touchesKey(src, job.sx + j, job.sy + i, key)) mixPixel(d, s, u, lumaWeight(s));
        else copyPixel(d, s);
      });
      break;
    }
    case Op::Tint:
      runTint(job);
      break;
    case Op::Whiten:
      eachPixel(job, [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        if (isKey(s, key)) return;
        d[0] = static_cast<uint8_t>(((s[0] * a) >> 8) + (255 - a));
        d[1] = static_cast<uint8_t>(((s[1] * a) >> 8) + (255 - a));
        d[2] = static_cast<uint8_t>(((s[2] * a) >> 8) + (255 - a));
      });
      break;
    case Op::Blend: {
      const RowBlend blend = byRows ? blendRowVector : blendRowPlain;
      for (int32_t i = 0; i < job.h; ++i)
        blend(job.dst->pixelAt(job.dx, job.dy + i), job.src->pixelAt(job.sx, job.sy + i), 3 * job.w, a);
      break;
    }
    case Op::Alpha:
      if (byRows) {
        runAlphaByRows(job);
        break;
      }
      for (int32_t i = 0; i < job.h; ++i) {
        uint8_t* d = job.dst->pixelAt(job.dx, job.dy + i);
        const uint8_t* s = job.src->pixelAt(job.sx, job.sy + i);
        const uint8_t* m = job.src->alphaAt(job.sx, job.sy + i);
        for (int32_t j = 0; j < job.w; ++j, d += 3, s += 3)
          if (m[j] != 0) mixPixel(d, s, d, m[j]);
      }
      break;
    case Op::KeyBlend:
      eachPixel(job, [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        if (!isKey(s, key)) mixPixel(d, s, d, a);
      });
      break;
    case Op::KeyScreen:
      eachPixel(job, [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t, int32_t) {
        if (isKey(s, key)) copyPixel(d, u);
        else mixPixel(d, s, u, s[0]);
      });
      break;
  }
}

// Nearest-neighbour steps of the stretch: for each of `count` destination positions the source
// position, starting at 0 and reaching sourceSize - 1 at position destSize.
void stretchSteps(int32_t sourceSize, int32_t destSize, int32_t count, std::vector<int32_t>& out) {
  out.resize(static_cast<size_t>(count));
  int64_t error = -destSize;
  int64_t position = 0;  // after the last position, a step may pass the 32-bit range
  for (int32_t k = 0; k < count; ++k) {
    out[static_cast<size_t>(k)] = static_cast<int32_t>(position);
    error += 2 * static_cast<int64_t>(sourceSize - 1);
    if (error >= 0) {
      // All the steps at once: a huge source would otherwise take as many turns as pixels.
      const int64_t steps = error / (2 * static_cast<int64_t>(destSize)) + 1;
      position += steps;
      error -= steps * 2 * static_cast<int64_t>(destSize);
    }
  }
}

// BLT_COPY between rectangles of different sizes. The destination span includes both ends
// (w + 1 columns, h + 1 rows), as the library always drew it; it is clipped to the screen and to
// the destination picture. The origin is never negative here, so only the far ends are cut.
void stretchCopy(Picture& dst, const BlitRect& dr, const Picture& src, const BlitRect& sr) {
  const int32_t right = std::min(libraryScreenWidth(), dst.width()) - 1;
  const int32_t bottom = std::min(libraryScreenHeight(), dst.height()) - 1;
  if (dr.x > right || dr.y > bottom) return;
  const int32_t columns = static_cast<int32_t>(std::min<int64_t>(int64_t{dr.w} + 1, right - dr.x + 1));
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(int64_t{dr.h} + 1, bottom - dr.y + 1));

  // Gather the part of the source rectangle inside the source picture first (the source may be
  // the destination). The rest reads as black instead of from outside the buffer; it is not
  // gathered, so a scenario's huge source size costs no memory.
  const int32_t inW = std::max(0, std::min(sr.w, src.width() - sr.x));
  const int32_t inH = std::max(0, std::min(sr.h, src.height() - sr.y));
  const size_t rowBytes = 3 * static_cast<size_t>(inW);
  std::vector<uint8_t> gathered(rowBytes * static_cast<size_t>(inH), 0);
  for (int32_t i = 0; i < inH && inW > 0; ++i)
    std::memcpy(gathered.data() + rowBytes * static_cast<size_t>(i), src.pixelAt(sr.x, sr.y + i), rowBytes);

  std::vector<int32_t> columnOf, rowOf;
  stretchSteps(sr.w, dr.w, columns, columnOf);
  stretchSteps(sr.h, dr.h, rows, rowOf);
  const uint8_t black[3] = {0, 0, 0};
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t row = rowOf[static_cast<size_t>(i)];
    const uint8_t* s = row < inH && inW > 0 ? gathered.data() + rowBytes * static_cast<size_t>(row) : nullptr;
    uint8_t* d = dst.pixelAt(dr.x, dr.y + i);
    for (int32_t j = 0; j < columns; ++j, d += 3) {
      const int32_t column = columnOf[static_cast<size_t>(j)];
      copyPixel(d, s != nullptr && column < inW ? s + 3 * column : black);
    }
  }
}

}  // namespace

void blit(Picture& dst, const BlitRect& dstRect, const Picture& src, const BlitRect& srcRect, uint32_t mode,
          const Picture* underlay) {
  // A negative origin or an empty size draws nothing; the library never clipped at the left or top.
  if (dstRect.x < 0 || dstRect.y < 0 || srcRect.x < 0 || srcRect.y < 0) return;
  if (dstRect.w < 1 || dstRect.h < 1 || srcRect.w < 1 || srcRect.h < 1) return;
  if (dst.pixels() == nullptr || src.pixels() == nullptr) return;
  const Op op = operationOf(mode);
  if (op == Op::Copy && (dstRect.w != srcRect.w || dstRect.h != srcRect.h)) {
    stretchCopy(dst, dstRect, src, srcRect);
    return;
  }

  // The source rectangle's size governs; clip it to the source, the destination and the underlay.
  int32_t w = std::min({srcRect.w, src.width() - srcRect.x, dst.width() - dstRect.x});
  int32_t h = std::min({srcRect.h, src.height() - srcRect.y, dst.height() - dstRect.y});
  const bool needsUnderlay = readsUnderlay(op);
  if (needsUnderlay) {
    if (underlay == nullptr || underlay->pixels() == nullptr) return;
    w = std::min(w, underlay->width() - dstRect.x);
    h = std::min(h, underlay->height() - dstRect.y);
  }
  if (op == Op::Alpha && src.alpha() == nullptr) return;
  if (w < 1 || h < 1) return;

  const Job job{&dst, &src, needsUnderlay ? underlay : nullptr, srcRect.x, srcRect.y, dstRect.x, dstRect.y, w, h,
                keyOf(src.pixels()), mode & 0xFF};
  runJob(op, job);
}

// The start of a band along one screen axis: counted from the far edge when bit 0 of the mode is
// set, never below 0; -1 when the band starts past the screen.
static int32_t bandStart(int32_t at, int32_t size, uint32_t mode, int32_t screenSize) {
  const int32_t start = std::max((mode & 1) != 0 ? screenSize - at - size : at, 0);
  return start <= screenSize - 1 ? start : -1;
}

void blitRows(Picture& dst, const Picture& src, int32_t y, int32_t h, uint32_t mode, const Picture* underlay,
              int32_t x, int32_t w) {
  const int32_t top = bandStart(y, h, mode, libraryScreenHeight());
  const BlitRect rect{x, top, w, h};
  if (top >= 0) blit(dst, rect, src, rect, mode, underlay);
}

void blitColumns(Picture& dst, const Picture& src, int32_t x, int32_t w, uint32_t mode, const Picture* underlay,
                 int32_t y, int32_t h) {
  const int32_t left = bandStart(x, w, mode, libraryScreenWidth());
  const BlitRect rect{left, y, w, h};
  if (left >= 0) blit(dst, rect, src, rect, mode, underlay);
}
