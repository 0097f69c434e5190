// The graphics library's operations: the blit with its eleven pixel operations, the band blits of
// the transitions, library set-up, presentation of the composed frame and the message font.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/graphics/picture.h"
#include "engine/graphics/present_target.h"
#include "platform/font.h"

// Blit modes: mode >> 8 selects the operation, the low byte is its parameter.
namespace blt {
constexpr uint32_t Copy = 0x0000, Key = 0x0800, KeySmooth = 0x1800, KeyEdge = 0x3800, KeyLuma = 0x2800,
                   Tint = 0x4800, Whiten = 0x5800, Blend = 0x6800, Alpha = 0x7800, KeyBlend = 0x8800,
                   KeyScreen = 0x9800;
}

// The named mode constants as the library hands them to callers and the extension module.
struct BlitModes {
  uint32_t key, keySmooth, keyLuma, keyEdge, tint, whiten, blend, alpha, keyBlend, keyScreen;
};
const BlitModes& blitModes();

// Sets the screen size (the stretch and the band blits clip against it) and chooses the row-blend
// routine: the vector one when `vectorBlend` is true and the processor has it.
void initLibrary(bool vectorBlend, int32_t screenWidth, int32_t screenHeight);
int32_t libraryScreenWidth();
int32_t libraryScreenHeight();

// dst and src may be the same picture; underlay may be null for modes that do not read it.
// Rectangles are clipped to both pictures, so a blit never touches memory outside them.
void blit(Picture& dst, const BlitRect& dstRect, const Picture& src, const BlitRect& srcRect, uint32_t mode,
          const Picture* underlay);
// Band blits of the transitions: bit 0 of `mode` counts the band from the bottom (right).
void blitRows(Picture& dst, const Picture& src, int32_t y, int32_t h, uint32_t mode, const Picture* underlay,
              int32_t x, int32_t w);
void blitColumns(Picture& dst, const Picture& src, int32_t x, int32_t w, uint32_t mode, const Picture* underlay,
                 int32_t y, int32_t h);
// blitColumns for each of the `count` band positions in `xs`, in that order, with the same bytes;
// the pictures are walked row by row across all bands instead of down each band.
void blitColumnSet(Picture& dst, const Picture& src, const int32_t* xs, size_t count, int32_t w, uint32_t mode,
                   const Picture* underlay, int32_t y, int32_t h);

// The two row-blend routines: out[i] = (src[i] * a + dst[i] * (256 - a)) >> 8 over `bytes` bytes,
// written into dst. Both give identical bytes.
void blendRowPlain(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t a);
void blendRowVector(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t a);
using RowBlend = void (*)(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t a);
RowBlend rowBlend();          // the routine initLibrary chose (plain until then)
bool vectorBlendAvailable();  // the processor runs the vector routine (SSE2 on x86-64)

// Presentation: the window the frame is shown in (see present_target.h). The target must stay
// until it is replaced; null puts back the library's null target.
void setPresentTarget(PresentTarget* target);
// Copies the bounding box of the update region (left, top, right, bottom), intersected with the
// view rectangle, from `screen` to the window. Returns false when nothing was copied.
bool presentRegion(const Picture& screen, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The view rectangle (left, top, right, bottom); initLibrary makes it the screen.
void setViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The view rectangle as last set (the band transitions span it).
void getViewRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
// The box (x, y, w, h) that the last successful presentRegion copied; false before the first.
bool lastPresentedBox(BlitRect& box);
void enterFullScreen();
void leaveFullScreen();

// The message font: face name (CP932, NUL-terminated), cell height in pixels and weight (400
// normal, 700 bold). Characters advance on the grid height / 2 - 1 (one byte) and twice that.
struct FontSpec {
  char face[256] = {};
  int32_t height = 26;
  int32_t weight = 400;
};
using FontHandle = std::shared_ptr<platform::Font>;
// Null when no usable font is installed.
FontHandle makeFont(const FontSpec& spec);
