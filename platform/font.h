// Fonts for the engine's text: a face chosen by name (CP932, e.g. "ＭＳ ゴシック"), pixel height and
// weight, drawing Shift-JIS text with anti-aliasing into 24-bit blue-green-red pixel rows.
// Characters sit on a fixed grid: a one-byte character is `cellWidth()` pixels wide, a two-byte
// character twice that, as the message window lays out its lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Font {
 public:
  // The pixel heights a font can be opened at.
  static constexpr int kMinPixelHeight = 4, kMaxPixelHeight = 1024;

  // The installed face that best matches `faceSjis` for Japanese text, at `pixelHeight` (cell
  // height) and `weight` (100-900, 400 normal, 700 bold; bold is synthesised when the face has no
  // bold form). A name that no installed font carries falls back to IPAGothic, then to any font
  // with Japanese glyphs. Null when no usable font is installed or pixelHeight is outside the heights above.
  static std::shared_ptr<Font> open(std::string_view faceSjis, int pixelHeight, int weight);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int pixelHeight() const;
  int cellWidth() const;            // pixelHeight / 2 - 1: the advance of a one-byte character
  std::string familyUtf8() const;   // the family that was matched
  // Grid advance of `sjis`: cellWidth per one-byte character, twice that per two-byte character.
  int advance(std::string_view sjis) const;

  // Draws `sjis` with the top of its cells at (x, y) into BGR rows (`stride` bytes apart) of a
  // width × height buffer, blending each glyph's coverage with `colour` (0xRRGGBB). Everything
  // outside the buffer is clipped. Returns the advance. Safe to call from any one thread at a time.
  int draw(uint8_t* bgr, int stride, int width, int height, int x, int y, std::string_view sjis,
           uint32_t colour) const;
  // As draw, but sets each pixel a glyph inks to `value` in a width × height byte map (rows
  // `stride` bytes apart) instead of blending: which text a pixel belongs to.
  void markInk(uint8_t* map, int stride, int width, int height, int x, int y, std::string_view sjis,
               uint8_t value) const;
  // Rows above the top and below the bottom of the cell that the face's glyphs may ink.
  int inkAbove() const;
  int inkBelow() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The installed outline faces with Japanese glyphs that are fixed-pitch or dual-width, as CP932
// family names, each once, sorted.
std::vector<std::string> japaneseFixedPitchFaces();

// The font file for the menus and dialogs (IPAGothic, or another face with Japanese glyphs);
// empty when none is installed.
std::string uiFontFile();

}  // namespace platform
