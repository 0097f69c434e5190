// Fonts on FreeType, chosen through fontconfig, with Shift-JIS decoded by iconv's CP932 table.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <iconv.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/sjis.h"

namespace platform {
namespace {

// One FreeType library for the process; creating and freeing faces goes through its lock.
struct FreeTypeLibrary {
  // Stays null when initialisation fails; Font::open checks this under the lock and returns null.
  FT_Library library = nullptr;
  std::mutex lock;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
};

// Built on the first call; C++ makes that initialisation thread-safe, so two threads opening their
// first font still share one library.
FreeTypeLibrary& freeType() {
  static FreeTypeLibrary instance;
  return instance;
}

// The answer findFace copies out of fontconfig. `weight` is on fontconfig's own scale, not the
// 100-900 scale that Font::open takes, so the two must not be compared directly.
struct Match {
  std::string file;
  int index = 0;
  std::string family;
  int weight = FC_WEIGHT_REGULAR;
  bool embolden = false;  // fontconfig asks for a synthesised bold
};

// Windows face names ("ＭＳ ゴシック", "MS Mincho") are not known to fontconfig; the pattern
// therefore carries the name, then the IPA face of the same style, and asks for Japanese.
// fontconfig's configuration is not safe to share between threads.
std::mutex& fontconfigLock() {
  static std::mutex lock;
  return lock;
}

bool findFace(const std::string& familyUtf8, int weight, Match& out) {
  std::mutex& fcLock = fontconfigLock();
  std::lock_guard<std::mutex> hold(fcLock);
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  const auto* name = reinterpret_cast<const FcChar8*>(familyUtf8.c_str());
  if (!familyUtf8.empty()) FcPatternAddString(pattern, FC_FAMILY, name);
  const bool mincho = familyUtf8.find("明朝") != std::string::npos || familyUtf8.find("Mincho") != std::string::npos ||
                      familyUtf8.find("MINCHO") != std::string::npos;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(mincho ? "IPAMincho" : "IPAGothic"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_DUAL);  // IPA's fixed-grid faces, not the proportional ones
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
  if (found) {
    out.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
      out.family = reinterpret_cast<const char*>(family);
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &out.weight) != FcResultMatch) out.weight = FC_WEIGHT_REGULAR;
    FcBool embolden = FcFalse;
    out.embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
  }
  FcPatternDestroy(match);
  return found;
}

// One rendered character. `left` and `top` are the offsets of the bitmap's top-left corner from
// the pen position and the baseline, `top` counting upwards. A default glyph has no rows and so
// draws nothing.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;  // width × rows, 0 background .. 255 ink
};

}  // namespace

struct Font::Impl {
  FT_Face face = nullptr;
  iconv_t toUtf32 = reinterpret_cast<iconv_t>(-1);
  int height = 0;
  int cell = 0;
  int ascent = 0;
  int inkAbove = 0, inkBelow = 0;  // rows past the cell the face's glyphs reach
  bool embolden = false;
  std::string family;
  // Rendered glyphs by code point; drawing may come from the game thread and the UI thread.
  mutable std::mutex lock;
  mutable std::unordered_map<uint32_t, Glyph> glyphs;

  ~Impl() {
    // Either handle may be unset when Font::open gives up halfway, so each is tested before it is
    // released.
    if (toUtf32 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf32);
    if (face != nullptr) {
      std::lock_guard<std::mutex> hold(freeType().lock);
      FT_Done_Face(face);
    }
  }

  // The code point of one CP932 character (one or two bytes); 0 when it does not decode.
  uint32_t decode(const char* bytes, size_t length) const {
    char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
    char* inPtr = in;
    size_t inLeft = length;
    uint32_t cp = 0;
    char* outPtr = reinterpret_cast<char*>(&cp);
    size_t outLeft = sizeof cp;
    // Puts the shared converter back in its initial state, so that a character that failed earlier
    // cannot affect this one.
    iconv(toUtf32, nullptr, nullptr, nullptr, nullptr);
    // Exactly four bytes must come out. A lone lead byte is an incomplete sequence, makes iconv
    // fail, and so gives 0.
    if (iconv(toUtf32, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0) return 0;
    return cp;  // UTF-32LE on a little-endian host
  }

  // Renders a character on first use and serves it from the cache afterwards. The returned
  // reference stays valid while other glyphs are added, because unordered_map never moves its
  // elements when it grows.
  const Glyph& glyph(uint32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    // The entry is created before rendering, so a character that fails to load or render stays
    // cached as an empty glyph and is not tried again.
    Glyph& g = glyphs[cp];
    // Bitmaps embedded in the font are skipped in favour of outlines, which can be emboldened and
    // rendered with grey levels.
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
    if (embolden) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.rows = static_cast<int>(bitmap.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
    // FreeType's rows are `pitch` bytes apart, which may exceed the width; copying row by row
    // packs them so that draw can step by `width`.
    for (int r = 0; r < g.rows; ++r)
      std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch, g.width,
                  g.coverage.begin() + static_cast<ptrdiff_t>(r) * g.width);
    return g;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::open(std::string_view faceSjis, int pixelHeight, int weight) {
  if (pixelHeight < kMinPixelHeight || pixelHeight > kMaxPixelHeight) return nullptr;
  Match match;
  if (!findFace(sjisToUtf8(faceSjis), weight, match)) return nullptr;
  auto impl = std::make_unique<Impl>();
  {
    FreeTypeLibrary& ft = freeType();
    std::lock_guard<std::mutex> hold(ft.lock);
    if (ft.library == nullptr || FT_New_Face(ft.library, match.file.c_str(), match.index, &impl->face) != 0) {
      impl->face = nullptr;
      return nullptr;
    }
  }
  impl->toUtf32 = iconv_open("UTF-32LE", "CP932");
  if (impl->toUtf32 == reinterpret_cast<iconv_t>(-1)) return nullptr;
  impl->height = pixelHeight;
  impl->cell = pixelHeight / 2 - 1;
  // The em is as wide as a two-byte cell, so full-width glyphs fill the grid the message window
  // lays text out on (at 26 pixels: 24 and 12).
  if (FT_Set_Pixel_Sizes(impl->face, static_cast<FT_UInt>(std::max(2 * impl->cell, 1)),
                         static_cast<FT_UInt>(pixelHeight)) != 0)
    return nullptr;
  impl->ascent = static_cast<int>((impl->face->size->metrics.ascender + 32) >> 6);
  impl->embolden = match.embolden || (weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD);
  // Glyphs reach from the ascender line to the descender line of the face; that may be more than
  // the cell (and synthesised bold one row more). A rare glyph past those lines is not counted.
  const int descent = static_cast<int>((-impl->face->size->metrics.descender + 63) >> 6);
  const int top = static_cast<int>((impl->face->size->metrics.ascender + 63) >> 6);
  impl->inkAbove = std::clamp(top - impl->ascent + (impl->embolden ? 1 : 0), 0, pixelHeight);
  impl->inkBelow = std::clamp(impl->ascent + descent - pixelHeight, 0, pixelHeight);
  impl->family = match.family;
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

int Font::pixelHeight() const { return impl_->height; }
int Font::inkAbove() const { return impl_->inkAbove; }
int Font::inkBelow() const { return impl_->inkBelow; }
int Font::cellWidth() const { return impl_->cell; }
std::string Font::familyUtf8() const { return impl_->family; }

int Font::advance(std::string_view sjis) const {
  int x = 0;
  for (size_t i = 0; i < sjis.size(); ++i) {
    // Must split characters exactly as draw does, or measured and drawn widths would differ. A
    // lead byte at the very end counts as one cell. With 12-pixel cells, a one-byte and a two-byte
    // character together give 12 + 24 = 36.
    const bool wide = isLeadByte(static_cast<uint8_t>(sjis[i])) && i + 1 < sjis.size();
    x += wide ? 2 * impl_->cell : impl_->cell;
    if (wide) ++i;
  }
  return x;
}

namespace {

// Calls `inkRow(glyph coverage row, its first column, its output row, first column, end column)`
// for each glyph row of `sjis` drawn with the top of its cells at (x, y), clipped to the buffer.
// Returns the advance.
template <typename Decode, typename GlyphOf, typename InkRow>
int eachGlyphRow(int x, int y, int width, int height, int cell, int ascent, std::string_view sjis,
                 const Decode& decode, const GlyphOf& glyphOf, const InkRow& inkRow) {
  int pen = x;
  for (size_t i = 0; i < sjis.size(); ++i) {
    const bool wide = isLeadByte(static_cast<uint8_t>(sjis[i])) && i + 1 < sjis.size();
    const size_t length = wide ? 2 : 1;
    const uint32_t cp = decode(sjis.data() + i, length);
    if (cp != 0) {
      const Glyph& g = glyphOf(cp);
      const int gx = pen + g.left, gy = y + ascent - g.top;
      const int c0 = std::max(0, -gx), c1 = std::min(g.width, width - gx);
      const int r0 = std::max(0, -gy), r1 = std::min(g.rows, height - gy);
      for (int r = r0; r < r1; ++r) inkRow(g.coverage.data() + static_cast<ptrdiff_t>(r) * g.width, gx, gy + r, c0, c1);
    }
    pen += wide ? 2 * cell : cell;
    i += length - 1;
  }
  return pen - x;
}

}  // namespace

int Font::draw(uint8_t* bgr, int stride, int width, int height, int x, int y, std::string_view sjis,
               uint32_t colour) const {
  const uint32_t ink[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
  std::lock_guard<std::mutex> hold(impl_->lock);
  return eachGlyphRow(
      x, y, width, height, impl_->cell, impl_->ascent, sjis,
      [&](const char* bytes, size_t length) { return bgr != nullptr ? impl_->decode(bytes, length) : 0; },
      [&](uint32_t cp) -> const Glyph& { return impl_->glyph(cp); },
      [&](const uint8_t* cov, int gx, int row, int c0, int c1) {
        uint8_t* d = bgr + static_cast<ptrdiff_t>(row) * stride + 3 * static_cast<ptrdiff_t>(gx);
        for (int c = c0; c < c1; ++c) {
          const uint32_t k = cov[c];
          if (k == 0) continue;
          uint8_t* p = d + 3 * c;
          for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>((ink[ch] * k + p[ch] * (255 - k) + 127) / 255);
        }
      });
}

void Font::markInk(uint8_t* map, int stride, int width, int height, int x, int y, std::string_view sjis,
                   uint8_t value) const {
  if (map == nullptr) return;
  std::lock_guard<std::mutex> hold(impl_->lock);
  eachGlyphRow(
      x, y, width, height, impl_->cell, impl_->ascent, sjis,
      [&](const char* bytes, size_t length) { return impl_->decode(bytes, length); },
      [&](uint32_t cp) -> const Glyph& { return impl_->glyph(cp); },
      [&](const uint8_t* cov, int gx, int row, int c0, int c1) {
        uint8_t* d = map + static_cast<ptrdiff_t>(row) * stride + gx;
        for (int c = c0; c < c1; ++c)
          if (cov[c] != 0) d[c] = value;
      });
}

std::vector<std::string> japaneseFixedPitchFaces() {
  std::lock_guard<std::mutex> hold(fontconfigLock());
  std::vector<std::string> names;
  if (!FcInit()) return names;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    int spacing = FC_PROPORTIONAL;
    FcChar8* family = nullptr;
    if (FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing) != FcResultMatch) continue;
    if (spacing != FC_MONO && spacing != FC_DUAL) continue;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) continue;
    size_t bad = std::string::npos;
    std::string name = utf8ToSjis(reinterpret_cast<const char*>(family), &bad);
    if (name.empty() || bad != std::string::npos) continue;  // a name the game's text cannot hold
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  std::sort(names.begin(), names.end());  // fontconfig's order changes with its cache
  return names;
}

std::string uiFontFile() {
  Match match;
  return findFace("IPAGothic", 400, match) ? match.file : std::string();
}

}  // namespace platform
