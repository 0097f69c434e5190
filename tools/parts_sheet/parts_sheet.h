// The project's own parts sheet GRDAT: frame pieces of the four built-in window styles, click-mark
// frames and mouse cursors, drawn at the places the message window reads them from, and the sheet's
// two files (PDT10 and 24-bit BMP, through the project's image writers).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/graphics/picture.h"

enum class SheetLayout {
  Builtin,  // GRDAT.PDT: the built-in window's frames, click mark and cursor
  Skinned,  // GRDAT.BMP: the skinned window's click mark and cursor rows
};

// Creates `sheet` and draws the layout's pieces on the key colour (pixel (0, 0)).
bool drawPartsSheet(Picture& sheet, SheetLayout layout);

// A PDT10 file of the picture, with its alpha plane when it has one. Black pixels are written so
// that the reader keeps them black (a black literal opening a flag group would be read as "keep").
std::vector<uint8_t> encodePdt10(const Picture& picture);
// A bottom-up 24-bit BMP file of the picture.
std::vector<uint8_t> encodeBmp(const Picture& picture);
