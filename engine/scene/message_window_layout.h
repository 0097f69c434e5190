// Where the message window finds its pieces in the parts sheet GRDAT, and where it puts them
// around the text rectangle. The project's own sheet generator draws to the same table.
#pragma once
#include <cstdint>

namespace partsLayout {

// Built-in window frame, style t at rows from s = 100 × t (t = 0 to 3).
constexpr int32_t styleStride = 100;
constexpr int32_t cornerW = 40, cornerH = 24;
constexpr int32_t topLeftX = 8, topRightX = 80, cornerTopY = 8, cornerBottomY = 48;
constexpr int32_t hEdgeX = 48, hEdgeW = 32, hEdgeH = 8, topEdgeY = 8, bottomEdgeY = 64;
constexpr int32_t leftEdgeX = 8, rightEdgeX = 112, vEdgeY = 32, vEdgeW = 8, vEdgeH = 16;

// Built-in click mark: frame k at (markX + 16k, markY).
constexpr int32_t markX = 160, markY = 8, markSize = 16;
// Built-in mouse cursor: image and hotspot marker block.
constexpr int32_t cursorX = 160, cursorY = 200, cursorMarkerY = 240, cursorSize = 32;

// Skinned window click mark: frame k at (skinMarkX + k × width, skinMarkY), key colour at
// (skinMarkKeyX, skinMarkKeyY).
constexpr int32_t skinMarkX = 536, skinMarkY = 8, skinMarkKeyX = 528, skinMarkKeyY = 0;
// Skinned window cursors: frame f of row r at (8 + 32 f, 8 + 88 r), marker 40 below.
constexpr int32_t skinCursorX = 8, skinCursorY = 8, skinCursorStepX = 32, skinCursorStepY = 88,
                  skinCursorMarkerDy = 40, skinCursorRows = 4, skinCursorFrames = 16;

}  // namespace partsLayout
