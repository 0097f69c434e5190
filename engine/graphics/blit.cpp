// The blit: eleven pixel operations chosen by mode >> 8, the nearest-neighbour stretch of the plain
// copy, and the band blits of the transitions. Every rectangle is clipped once at entry; the pixel
// loops then run without checks.
#include "engine/graphics/blit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/graphics/blit_vector.h"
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
  Picture* dst = nullptr;
  const Picture* src = nullptr;
  const Picture* under = nullptr;
  int32_t sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
  uint32_t key = 0;
  uint32_t a = 0;
  // Row i of the job alone.
  Job row(int32_t i) const { return {dst, src, under, sx, sy + i, dx, dy + i, w, 1, key, a}; }
};

// Calls f(d, s, u, i, j) for every pixel, row by row from the top. u is null without an underlay.
// `vector(d, s, u, i)` may do a row's first pixels first and returns how many it did.
template <class V, class F>
void eachPixel(const Job& job, V vector, F f) {
  for (int32_t i = 0; i < job.h; ++i) {
    uint8_t* d = job.dst->pixelAt(job.dx, job.dy + i);
    const uint8_t* s = job.src->pixelAt(job.sx, job.sy + i);
    const uint8_t* u = job.under != nullptr ? job.under->pixelAt(job.dx, job.dy + i) : nullptr;
    for (int32_t j = vector(d, s, u, i); j < job.w; ++j) f(d + 3 * j, s + 3 * j, u != nullptr ? u + 3 * j : nullptr, i, j);
  }
}
template <class F>
void eachPixel(const Job& job, F f) {
  eachPixel(job, [](uint8_t*, const uint8_t*, const uint8_t*, int32_t) { return 0; }, f);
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

uint32_t tintLuma(const uint8_t* s) {
  return static_cast<uint32_t>(kTintTables.g[s[1]] + kTintTables.r[s[2]] + kTintTables.b[s[0]]);
}

// The same luma without doubles. With N = 59 G + 30 R + 11 B the double sum is N / 100 up to
// rounding far below 0.01, so its integer part is N / 100 unless N is a multiple of 100, where
// the rounding may leave it just below. Those cases are tabulated once: for each green and red
// value, bit k tells whether the blue value in [100 k, 100 k + 100) that makes N such a multiple
// gives one less.
const std::array<uint8_t, 65536>& tintRoundingTable() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> below{};
    for (uint32_t g = 0; g < 256; ++g)
      for (uint32_t r = 0; r < 256; ++r) {
        const uint32_t part = 59 * g + 30 * r;
        // 11 × 91 = 1001: B = 91 × (−part) mod 100 makes N a multiple of 100.
        for (uint32_t b = 91 * ((100 - part % 100) % 100) % 100; b < 256; b += 100) {
          const uint8_t pixel[3] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
          if (tintLuma(pixel) != (part + 11 * b) / 100) below[g << 8 | r] |= static_cast<uint8_t>(1u << (b / 100));
        }
      }
    return below;
  }();
  return table;
}

uint32_t tintLumaByTable(const uint8_t* s) {
  const uint32_t n = 59u * s[1] + 30u * s[2] + 11u * s[0];
  if (n % 100 != 0) return n / 100;
  return n / 100 - ((tintRoundingTable()[static_cast<size_t>(s[1]) << 8 | s[2]] >> (s[0] / 100)) & 1);
}

// Key maps of the source rows that BLT_KEY_EDGE looks at: 0xFF for a key pixel, 0 otherwise and
// outside the picture, for the columns from one left of the job to one right of it. Three rows
// are kept, the one above, the one at and the one below the row being drawn.
class KeyMaps {
 public:
  explicit KeyMaps(const Job& job) : job_(job), width_(job.w + 2) {
    rows_.assign(3 * static_cast<size_t>(width_), 0);
    for (int k = 0; k < 3; ++k) fill(k, job.sy - 1 + k);
  }
  // The maps for job row i; call with i = 0, 1, 2, ... in turn.
  KeyRows at(int32_t i) {
    if (i > 0) {
      first_ = (first_ + 1) % 3;
      fill((first_ + 2) % 3, job_.sy + i + 1);
    }
    return {row(first_) + 1, row((first_ + 1) % 3) + 1, row((first_ + 2) % 3) + 1};
  }

 private:
  uint8_t* row(int k) { return rows_.data() + static_cast<size_t>(k) * static_cast<size_t>(width_); }
  void fill(int k, int32_t y) {
    uint8_t* out = row(k);
    std::memset(out, 0, static_cast<size_t>(width_));
    const Picture& src = *job_.src;
    if (y < 0 || y >= src.height()) return;
    const int32_t from = std::max(job_.sx - 1, 0), to = std::min(job_.sx + job_.w, src.width() - 1);
    const uint8_t* s = src.pixelAt(from, y);
    uint8_t* o = out + (from - (job_.sx - 1));
    const int32_t n = to - from + 1;
    for (int32_t j = keyMapRowVector(o, s, n, job_.key); j < n; ++j) o[j] = isKey(s + 3 * j, job_.key) ? 0xFF : 0;
  }
  const Job& job_;
  int32_t width_;
  int first_ = 0;
  std::vector<uint8_t> rows_;
};

void runTint(const Job& job, bool vector) {
  // Each channel's pair of bits: first bit e, second bit m, value (e * Y - m) mod 256.
  uint32_t e[3], m[3];
  for (int c = 0; c < 3; ++c) {
    e[c] = (job.a >> (2 * c)) & 1;
    m[c] = (job.a >> (2 * c + 1)) & 1;
  }
  const uint32_t a = job.a;
  eachPixel(
      job,
      [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t) {
        return vector ? tintRowVector(d, s, job.w, a, tintLumaByTable) : 0;
      },
      [&](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        const uint32_t y = tintLuma(s);
        const uint8_t out[3] = {static_cast<uint8_t>(e[0] * y - m[0]), static_cast<uint8_t>(e[1] * y - m[1]),
                                static_cast<uint8_t>(e[2] * y - m[2])};
        copyPixel(d, out);
      });
}

// BLT_KEY between two pictures without the vector loops: each run of pixels that are not the key
// colour is one copy.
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
  const int32_t w = job.w;
  // The vector loops read a group of pixels before they write it: within one picture the plain
  // loops keep the order in which overlapping pixels are read and written. They run when the
  // vector row blend is chosen (the MMXCPU setting), as the library always did.
  const bool vector = rowBlend() == blendRowVector && job.dst != job.src;
  const bool groups = vector && blitVectorAvailable();
  switch (op) {
    case Op::Copy:
      // One overlap-safe move per row, top row first.
      for (int32_t i = 0; i < job.h; ++i)
        std::memmove(job.dst->pixelAt(job.dx, job.dy + i), job.src->pixelAt(job.sx, job.sy + i),
                     3 * static_cast<size_t>(w));
      break;
    case Op::Key: {
      if (job.dst != job.src && !groups) {
        copyKeyedRuns(job);
        break;
      }
      const auto rows = [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t) {
        return groups ? keyRowVector(d, s, w, key) : 0;
      };
      eachPixel(job, rows, [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        if (!isKey(s, key)) copyPixel(d, s);
      });
      break;
    }
    case Op::KeySmooth: {
      const auto rows = [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t) {
        return groups ? keySmoothRowVector(d, s, u, w, key) : 0;
      };
      eachPixel(job, rows, [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t, int32_t) {
        const uint32_t diff = absDiff(s[0], key & 0xFF) + absDiff(s[1], (key >> 8) & 0xFF) +
                              absDiff(s[2], key >> 16);
        if (diff == 0) copyPixel(d, u);  // exactly the key colour
        else if (diff >= 128) copyPixel(d, s);
        else mixPixel(d, s, u, diff);
      });
      break;
    }
    case Op::KeyLuma: {
      const auto rows = [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t) {
        return groups ? keyLumaRowVector(d, s, u, w, key) : 0;
      };
      eachPixel(job, rows, [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t, int32_t) {
        if (isKey(s, key)) copyPixel(d, u);
        else mixPixel(d, s, u, lumaWeight(s));
      });
      break;
    }
    case Op::KeyEdge: {
      const Picture& src = *job.src;
      const auto edgePixel = [&](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t i, int32_t j) {
        if (isKey(s, key)) copyPixel(d, u);
        else if (touchesKey(src, job.sx + j, job.sy + i, key)) mixPixel(d, s, u, lumaWeight(s));
        else copyPixel(d, s);
      };
      if (!groups) {
        eachPixel(job, edgePixel);
        break;
      }
      KeyMaps maps(job);
      const auto rows = [&](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t i) {
        return keyEdgeRowVector(d, s, u, w, maps.at(i));
      };
      eachPixel(job, rows, edgePixel);
      break;
    }
    case Op::Tint:
      runTint(job, groups);
      break;
    case Op::Whiten: {
      const auto rows = [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t) {
        return groups ? whitenRowVector(d, s, w, key, a) : 0;
      };
      eachPixel(job, rows, [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        if (isKey(s, key)) return;
        d[0] = static_cast<uint8_t>(((s[0] * a) >> 8) + (255 - a));
        d[1] = static_cast<uint8_t>(((s[1] * a) >> 8) + (255 - a));
        d[2] = static_cast<uint8_t>(((s[2] * a) >> 8) + (255 - a));
      });
      break;
    }
    case Op::Blend: {
      const RowBlend blend = vector ? blendRowVector : blendRowPlain;
      for (int32_t i = 0; i < job.h; ++i)
        blend(job.dst->pixelAt(job.dx, job.dy + i), job.src->pixelAt(job.sx, job.sy + i), 3 * w, a);
      break;
    }
    case Op::Alpha: {
      const Picture& src = *job.src;
      const auto rows = [&](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t i) {
        return groups ? alphaRowVector(d, s, src.alphaAt(job.sx, job.sy + i), w) : 0;
      };
      eachPixel(job, rows, [&](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t i, int32_t j) {
        const uint8_t m = *src.alphaAt(job.sx + j, job.sy + i);
        if (m != 0) mixPixel(d, s, d, m);
      });
      break;
    }
    case Op::KeyBlend: {
      const auto rows = [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t) {
        return groups ? keyBlendRowVector(d, s, w, key, a) : 0;
      };
      eachPixel(job, rows, [=](uint8_t* d, const uint8_t* s, const uint8_t*, int32_t, int32_t) {
        if (!isKey(s, key)) mixPixel(d, s, d, a);
      });
      break;
    }
    case Op::KeyScreen: {
      const auto rows = [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t) {
        return groups ? keyScreenRowVector(d, s, u, w, key) : 0;
      };
      eachPixel(job, rows, [=](uint8_t* d, const uint8_t* s, const uint8_t* u, int32_t, int32_t) {
        if (isKey(s, key)) copyPixel(d, u);
        else mixPixel(d, s, u, s[0]);
      });
      break;
    }
  }
}

// Copies `bytes` bytes in 16-byte moves; the last move may write past them, up to `limit`, where
// the next run of the row writes its own bytes over the excess.
inline void copyRun(uint8_t* d, const uint8_t* s, size_t bytes, const uint8_t* limit) {
  while (bytes >= 16 || (bytes > 0 && d + 16 <= limit)) {
    std::memcpy(d, s, 16);
    const size_t done = std::min<size_t>(bytes, 16);
    d += done;
    s += done;
    bytes -= done;
  }
  if (bytes > 0) std::memcpy(d, s, bytes);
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

// The shuffle blocks of a stretch row (see stretchBlocksVector): none when the runs are long
// (copying whole runs is then faster), when a block's source bytes spread over more than 48
// bytes, or without the vector loops. The last block of the row is left to the runs, so that
// no block's 16-byte store passes the row's end.
struct alignas(16) Mask16 {
  int8_t bytes[16];
};
struct StretchBlocks {
  int32_t count = 0;
  std::vector<int32_t> from;
  std::vector<Mask16> masks;
};

StretchBlocks stretchBlocksOf(const std::vector<int32_t>& columnOf, int32_t columns, size_t runCount) {
  StretchBlocks blocks;
  if (rowBlend() != blendRowVector || !blitVectorAvailable() || runCount * 3 < static_cast<size_t>(columns)) return blocks;
  const int32_t count = columns / 4 - 1;
  if (count < 1) return blocks;
  blocks.from.resize(static_cast<size_t>(count));
  blocks.masks.resize(3 * static_cast<size_t>(count));
  for (int32_t b = 0; b < count; ++b) {
    const int32_t base = 3 * columnOf[static_cast<size_t>(4 * b)];
    blocks.from[static_cast<size_t>(b)] = base;
    for (int k = 0; k < 3; ++k) std::fill_n(blocks.masks[3 * static_cast<size_t>(b) + k].bytes, 16, int8_t{-128});
    for (int32_t i = 0; i < 12; ++i) {
      const int32_t at = 3 * columnOf[static_cast<size_t>(4 * b + i / 3)] + i % 3 - base;
      if (at < 0 || at >= 48) return StretchBlocks{};
      blocks.masks[3 * static_cast<size_t>(b) + static_cast<size_t>(at / 16)].bytes[i] = static_cast<int8_t>(at % 16);
    }
  }
  blocks.count = count;
  return blocks;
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

  std::vector<int32_t> columnOf, rowOf;
  stretchSteps(sr.w, dr.w, columns, columnOf);
  stretchSteps(sr.h, dr.h, rows, rowOf);
  const int32_t inW = std::max(0, std::min(sr.w, src.width() - sr.x));
  const int32_t inH = std::max(0, std::min(sr.h, src.height() - sr.y));
  if (inW < sr.w || inH < sr.h) {
    // A source rectangle that runs past the source picture (only a scenario's mistake does
    // this): only the part inside is gathered, so a huge source size costs no memory, and the
    // rest reads as black instead of from outside the buffer. Pixel by pixel: it is never hot.
    const size_t inBytes = 3 * static_cast<size_t>(inW);
    std::vector<uint8_t> inside(inBytes * static_cast<size_t>(inH), 0);
    for (int32_t i = 0; i < inH && inW > 0; ++i)
      std::memcpy(inside.data() + inBytes * static_cast<size_t>(i), src.pixelAt(sr.x, sr.y + i), inBytes);
    const uint8_t black[3] = {0, 0, 0};
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t row = rowOf[static_cast<size_t>(i)];
      const uint8_t* s = row < inH && inW > 0 ? inside.data() + inBytes * static_cast<size_t>(row) : nullptr;
      uint8_t* d = dst.pixelAt(dr.x, dr.y + i);
      for (int32_t j = 0; j < columns; ++j, d += 3) {
        const int32_t column = columnOf[static_cast<size_t>(j)];
        copyPixel(d, s != nullptr && column < inW ? s + 3 * column : black);
      }
    }
    return;
  }

  // The source rows come straight from the source picture when it is another picture. Otherwise
  // the rectangle, which lies inside the source, is gathered first (the source may be the
  // destination). The moves below read up to 47 bytes past a row's pixels: the gathered copy has
  // room for them, and the picture's last row is read from a padded copy.
  constexpr size_t kReadPast = 48;
  const size_t rowBytes = 3 * static_cast<size_t>(sr.w);
  const bool direct = &src != &dst && src.width() >= 16;
  std::vector<uint8_t> gathered, lastRow;
  if (!direct) {
    gathered.assign(rowBytes * static_cast<size_t>(sr.h) + kReadPast, 0);
    for (int32_t i = 0; i < inH; ++i)
      std::memcpy(gathered.data() + rowBytes * static_cast<size_t>(i), src.pixelAt(sr.x, sr.y + i),
                  3 * static_cast<size_t>(inW));
  }
  const auto sourceRow = [&](int32_t r) -> const uint8_t* {
    if (!direct) return gathered.data() + rowBytes * static_cast<size_t>(r);
    if (sr.y + r < src.height() - 1) return src.pixelAt(sr.x, sr.y + r);
    if (lastRow.empty()) {
      lastRow.assign(rowBytes + kReadPast, 0);
      std::memcpy(lastRow.data(), src.pixelAt(sr.x, sr.y + r), rowBytes);
    }
    return lastRow.data();
  };

  // Runs of destination columns that take consecutive source columns, as byte offsets.
  struct Run {
    size_t to, from, bytes;
  };
  std::vector<Run> runs;
  for (int32_t j = 0; j < columns;) {
    int32_t k = j + 1;
    while (k < columns && columnOf[static_cast<size_t>(k)] == columnOf[static_cast<size_t>(k) - 1] + 1) ++k;
    runs.push_back({3 * static_cast<size_t>(j), 3 * static_cast<size_t>(columnOf[static_cast<size_t>(j)]),
                    3 * static_cast<size_t>(k - j)});
    j = k;
  }

  // Where most runs are short (a shrink), blocks of four pixels are gathered by byte shuffles
  // instead, when their source bytes lie within 48 bytes; the last block of a row and the pixels
  // after the blocks are done by the runs.
  const StretchBlocks blocks = stretchBlocksOf(columnOf, columns, runs.size());
  size_t firstRun = 0;
  while (firstRun < runs.size() && runs[firstRun].to < 12 * static_cast<size_t>(blocks.count)) ++firstRun;

  for (int32_t i = 0; i < rows; ++i) {
    uint8_t* d = dst.pixelAt(dr.x, dr.y + i);
    // A row that takes the same source row as the one above is a copy of it.
    if (i > 0 && rowOf[static_cast<size_t>(i)] == rowOf[static_cast<size_t>(i) - 1]) {
      std::memcpy(d, dst.pixelAt(dr.x, dr.y + i - 1), 3 * static_cast<size_t>(columns));
      continue;
    }
    const uint8_t* s = sourceRow(rowOf[static_cast<size_t>(i)]);
    const uint8_t* end = d + 3 * static_cast<size_t>(columns);
    if (blocks.count > 0) {
      stretchBlocksVector(d, s, blocks.from.data(), &blocks.masks.data()->bytes, blocks.count);
      // The runs from the first pixel after the blocks (a run may start inside the last block).
      const size_t done = 12 * static_cast<size_t>(blocks.count);
      for (size_t k = firstRun > 0 ? firstRun - 1 : 0; k < runs.size(); ++k) {
        const Run& run = runs[k];
        if (run.to + run.bytes <= done) continue;
        const size_t skip = run.to < done ? done - run.to : 0;
        copyRun(d + run.to + skip, s + run.from + skip, run.bytes - skip, end);
      }
      continue;
    }
    for (const Run& run : runs) copyRun(d + run.to, s + run.from, run.bytes, end);
  }
}

}  // namespace

namespace {

// The clipped work of a blit whose source size governs; false when nothing is drawn.
bool clipJob(Op op, Picture& dst, const BlitRect& dstRect, const Picture& src, const BlitRect& srcRect, uint32_t mode,
             const Picture* underlay, Job& job) {
  // The source rectangle's size governs; clip it to the source, the destination and the underlay.
  int32_t w = std::min({srcRect.w, src.width() - srcRect.x, dst.width() - dstRect.x});
  int32_t h = std::min({srcRect.h, src.height() - srcRect.y, dst.height() - dstRect.y});
  const bool needsUnderlay = readsUnderlay(op);
  if (needsUnderlay) {
    if (underlay == nullptr || underlay->pixels() == nullptr) return false;
    w = std::min(w, underlay->width() - dstRect.x);
    h = std::min(h, underlay->height() - dstRect.y);
  }
  if (op == Op::Alpha && src.alpha() == nullptr) return false;
  if (w < 1 || h < 1) return false;
  job = Job{&dst, &src, needsUnderlay ? underlay : nullptr, srcRect.x, srcRect.y, dstRect.x, dstRect.y, w, h,
            keyOf(src.pixels()), mode & 0xFF};
  return true;
}

// A negative origin or an empty size draws nothing; the library never clipped at the left or top.
bool drawsNothing(const Picture& dst, const BlitRect& dstRect, const Picture& src, const BlitRect& srcRect) {
  if (dstRect.x < 0 || dstRect.y < 0 || srcRect.x < 0 || srcRect.y < 0) return true;
  if (dstRect.w < 1 || dstRect.h < 1 || srcRect.w < 1 || srcRect.h < 1) return true;
  return dst.pixels() == nullptr || src.pixels() == nullptr;
}

}  // namespace

void blit(Picture& dst, const BlitRect& dstRect, const Picture& src, const BlitRect& srcRect, uint32_t mode,
          const Picture* underlay) {
  if (drawsNothing(dst, dstRect, src, srcRect)) return;
  const Op op = operationOf(mode);
  if (op == Op::Copy && (dstRect.w != srcRect.w || dstRect.h != srcRect.h)) {
    stretchCopy(dst, dstRect, src, srcRect);
    return;
  }
  Job job;
  if (clipJob(op, dst, dstRect, src, srcRect, mode, underlay, job)) runJob(op, job);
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

namespace {

// Copy and alpha bands of one height with the vector loops: every row of the span the bands cover
// is walked once per layer, with a mask of the columns the bands cover (a column that n bands
// cover is in the first n layers, so it gets the operation n times, as one band after another
// would give it). False when the bands do not fit this form.
bool columnSetByMask(Op op, const std::vector<Job>& jobs) {
  if ((op != Op::Copy && op != Op::Alpha) || jobs.empty()) return false;
  int32_t left = jobs.front().dx, right = left;
  for (const Job& job : jobs) {
    if (job.h != jobs.front().h || job.sx != job.dx) return false;
    left = std::min(left, job.dx);
    right = std::max(right, job.dx + job.w);
  }
  const int32_t span = right - left;
  std::vector<uint8_t> cover(static_cast<size_t>(span), 0);
  uint8_t layers = 0;
  for (const Job& job : jobs)
    for (int32_t x = job.dx; x < job.dx + job.w; ++x) {
      uint8_t& n = cover[static_cast<size_t>(x - left)];
      if (n == 255) return false;
      layers = std::max<uint8_t>(layers, ++n);
    }
  // Layer k: 0xFF for every pixel (pixelMask) and byte (byteMask) of a column covered more than k times.
  std::vector<uint8_t> pixelMask(static_cast<size_t>(span) * layers), byteMask(3 * pixelMask.size());
  for (uint8_t k = 0; k < layers; ++k)
    for (int32_t x = 0; x < span; ++x) {
      const uint8_t on = cover[static_cast<size_t>(x)] > k ? 0xFF : 0;
      pixelMask[static_cast<size_t>(k) * span + x] = on;
      std::memset(&byteMask[3 * (static_cast<size_t>(k) * span + x)], on, 3);
    }
  const Job& first = jobs.front();
  for (int32_t i = 0; i < first.h; ++i) {
    uint8_t* d = first.dst->pixelAt(left, first.dy + i);
    const uint8_t* s = first.src->pixelAt(left, first.sy + i);
    for (uint8_t k = 0; k < layers; ++k) {
      if (op == Op::Copy) {
        copyRowMasked(d, s, &byteMask[3 * static_cast<size_t>(k) * span], 3 * span);
        continue;
      }
      const uint8_t* m = first.src->alphaAt(left, first.sy + i);
      const uint8_t* on = &pixelMask[static_cast<size_t>(k) * span];
      for (int32_t x = alphaMaskedRowVector(d, s, m, on, span); x < span; ++x)
        if ((m[x] & on[x]) != 0) mixPixel(d + 3 * x, s + 3 * x, d + 3 * x, m[x] & on[x]);
    }
  }
  return true;
}

}  // namespace

void blitColumnSet(Picture& dst, const Picture& src, const int32_t* xs, size_t count, int32_t w, uint32_t mode,
                   const Picture* underlay, int32_t y, int32_t h) {
  // Within one picture each band must be done whole before the next, as one blit after another.
  if (&dst == &src) {
    for (size_t k = 0; k < count; ++k) blitColumns(dst, src, xs[k], w, mode, underlay, y, h);
    return;
  }
  const Op op = operationOf(mode);
  std::vector<Job> jobs;
  jobs.reserve(count);
  int32_t rows = 0;
  for (size_t k = 0; k < count; ++k) {
    const int32_t left = bandStart(xs[k], w, mode, libraryScreenWidth());
    const BlitRect rect{left, y, w, h};
    Job job;
    if (left < 0 || drawsNothing(dst, rect, src, rect) || !clipJob(op, dst, rect, src, rect, mode, underlay, job))
      continue;
    jobs.push_back(job);
    rows = std::max(rows, job.h);
  }
  // Every pixel of a band depends on that pixel alone, and a pixel that two bands cover gets the
  // same operation from each: so drawing all bands one row at a time, from left to right, gives
  // what drawing them one after another gives, in memory order.
  const bool groups = rowBlend() == blendRowVector && blitVectorAvailable();
  if (groups && columnSetByMask(op, jobs)) return;
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.dx < b.dx; });
  // The copy and the alpha blend of narrow bands are done here: the bands of a transition step
  // are a pixel wide, and there are tens of thousands of them per frame.
  const bool narrow = op == Op::Copy || op == Op::Alpha;
  for (int32_t i = 0; i < rows; ++i)
    for (const Job& job : jobs) {
      if (i >= job.h) continue;
      if (!narrow || job.w >= 16) {
        runJob(op, job.row(i));
        continue;
      }
      uint8_t* d = job.dst->pixelAt(job.dx, job.dy + i);
      const uint8_t* s = job.src->pixelAt(job.sx, job.sy + i);
      if (op == Op::Copy) {
        for (int32_t j = 0; j < job.w; ++j) copyPixel(d + 3 * j, s + 3 * j);
        continue;
      }
      const uint8_t* m = job.src->alphaAt(job.sx, job.sy + i);
      for (int32_t j = 0; j < job.w; ++j)
        if (m[j] != 0) mixPixel(d + 3 * j, s + 3 * j, d + 3 * j, m[j]);
    }
}

void alphaRowMasked(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, const uint8_t* on, int32_t pixels) {
  const bool vector = rowBlend() == blendRowVector && blitVectorAvailable();
  for (int32_t j = vector ? alphaMaskedRowVector(dst, src, alpha, on, pixels) : 0; j < pixels; ++j)
    if ((alpha[j] & on[j]) != 0) mixPixel(dst + 3 * j, src + 3 * j, dst + 3 * j, alpha[j] & on[j]);
}
