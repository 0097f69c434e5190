// MAKEBUF, ERASEBUF, BGLOAD, BGCOPY and copyBuffer.
#include "engine/scene/buffers.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/picture_limits.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"

namespace {

// The buffer named by NO=, or null after tracing the range message at `level`.
Picture* numberedBuffer(const char* tagText, TraceLevel level) {
  // A tag without NO= asks for buffer 0 and goes through the same check.
  Picture* buffer = externalBuffer(readNumberOr(tagText, "NO=", 0));
  if (buffer == nullptr) trace(level, "%s", sceneMsg::BufferRange);
  return buffer;
}

// Tag handlers here return 1 on failure too; a failure shows only in the command code, Stopped
// instead of Next.
int32_t finish(uint16_t next) {
  setCommandCode(next);
  return 1;
}

// dst becomes a copy of src: size, pixels and alpha plane; dst keeps its keepSize.
void duplicate(Picture& dst, const Picture& src) {
  // Creating dst with src's size first makes the byte counts agree, so the pixels can be copied as
  // one block.
  dst.create(src.width(), src.height(), dst.keepSize());
  if (src.pixels() == nullptr || dst.pixels() == nullptr) return;
  std::memcpy(dst.pixels(), src.pixels(), static_cast<size_t>(src.byteSize()));
  if (src.hasAlpha() && dst.allocAlpha() > 0)
    std::memcpy(dst.alpha(), src.alpha(), static_cast<size_t>(src.width()) * static_cast<size_t>(src.height()));
}

// Adds the source's alpha to the target's, stopping at 255: 200 and 100 give 255. Both pictures
// need an alpha plane, which copyBuffer checks.
void accumulateAlpha(Picture& dst, const BlitRect& dRect, const Picture& src, const BlitRect& sRect) {
  if (dRect.x < 0 || dRect.y < 0 || sRect.x < 0 || sRect.y < 0) return;  // the blit drew nothing
  // Cut to what both pictures hold: 100 columns placed at x 600 of a 640-wide target leave 40. A
  // negative result skips the loops.
  const int32_t w = std::min({dRect.w, sRect.w, dst.width() - dRect.x, src.width() - sRect.x});
  const int32_t h = std::min({dRect.h, sRect.h, dst.height() - dRect.y, src.height() - sRect.y});
  for (int32_t i = 0; i < h; ++i) {
    uint8_t* d = dst.alphaAt(dRect.x, dRect.y + i);
    const uint8_t* s = src.alphaAt(sRect.x, sRect.y + i);
    for (int32_t j = 0; j < w; ++j) d[j] = static_cast<uint8_t>(std::min(d[j] + s[j], 255));
  }
}

// SWAP with one side 0: the buffer's image goes to the back layer and on the screen. The back
// layer stays screen-sized: a buffer of another size gives it its overlapping top-left part on
// black, and the buffer takes the back layer's whole image (with an opaque plane if it had one).
void swapWithBackLayer(Picture& buffer) {
  ScreenPictures& pictures = engine().pictures;
  if (buffer.width() == pictures.BackLayer.width() && buffer.height() == pictures.BackLayer.height()) {
    exchangeImages(buffer, pictures.BackLayer);
  } else {
    // The back layer is overwritten before the buffer is, so its old image has to be held here.
    Picture previous;
    duplicate(previous, pictures.BackLayer);
    pictures.BackLayer.clear();
    copyPixels(pictures.BackLayer, buffer);
    // Noted before duplicate recreates the buffer from the back layer's image.
    const bool hadAlpha = buffer.hasAlpha();
    duplicate(buffer, previous);
    if (hadAlpha) buffer.allocAlphaOpaque();
  }
  copyPixels(pictures.ScreenPicture, pictures.BackLayer);
}

}  // namespace

// Pictures of equal size swap pixel bytes in place and keep their own alpha planes; otherwise
// whole images move through a third picture, alpha included.
void exchangeImages(Picture& a, Picture& b) {
  if (&a == &b) return;
  if (a.width() == b.width() && a.height() == b.height()) {
    if (a.pixels() != nullptr && b.pixels() != nullptr)
      std::swap_ranges(a.pixels(), a.pixels() + a.byteSize(), b.pixels());
    return;
  }
  Picture held;
  duplicate(held, a);
  duplicate(a, b);
  duplicate(b, held);
}

// Source 0 is the back layer, other numbers are buffers. A positive target is a buffer, 0 is the
// screen alone, and a negative one is the back layer and the screen.
void copyBuffer(int32_t d, const BlitRect& dRect, int32_t s, const BlitRect& sRect, uint32_t mode) {
  ScreenPictures& pictures = engine().pictures;
  const Picture* source = s == 0 ? &pictures.BackLayer : externalBuffer(s);
  // The back layer is copied only into a buffer, never onto itself or the screen.
  if (source == nullptr || (s == 0 && d <= 0)) return;
  if (d > 0) {
    Picture* target = externalBuffer(d);
    if (target == nullptr) return;
    blit(*target, dRect, *source, sRect, mode, target);
    // Only buffer-to-buffer copies add up alpha; a copy from the back layer leaves the target's
    // plane to the blit.
    if (s != 0 && target->hasAlpha() && source->hasAlpha()) accumulateAlpha(*target, dRect, *source, sRect);
  } else {
    if (d < 0) blit(pictures.BackLayer, dRect, *source, sRect, mode, &pictures.BackLayer);
    blit(pictures.ScreenPicture, dRect, *source, sRect, mode, &pictures.ScreenPicture);
  }
  // The box is marked for buffer targets as well; the early returns mark nothing.
  markBox(dRect.x, dRect.y, dRect.w, dRect.h);
}

int32_t makeBufTag(Engine& engine, char* tagText) {
  Picture* buffer = numberedBuffer(tagText, TraceLevel::Error);
  if (buffer == nullptr) return finish(code::Stopped);
  // Without WIDTH= or HEIGHT= a buffer takes the screen's size in that direction.
  const int32_t width = readNumberOr(tagText, "WIDTH=", sceneWidth());
  const int32_t height = readNumberOr(tagText, "HEIGHT=", sceneHeight());
  takePictureMemoryRefusal();
  if (buffer->create(width, height, 0) == 0 || buffer->allocAlphaOpaque() == 0) {
    buffer->release();
    trace(TraceLevel::Error, "%s", sceneMsg::NoMemory);
    // Past the picture budget the buffer stays empty and the game goes on.
    return finish(takePictureMemoryRefusal() ? code::Next : code::Stopped);
  }
  return finish(code::Next);
}

int32_t eraseBufTag(Engine& engine, char* tagText) {
  Picture* buffer = numberedBuffer(tagText, TraceLevel::Error);
  if (buffer == nullptr) return finish(code::Stopped);
  // Erasing a buffer that is already empty is no error, and the script goes on.
  if (buffer->pixels() != nullptr) buffer->release();
  return finish(code::Next);
}

int32_t bgLoadTag(Engine& engine, char* tagText) {
  Picture* buffer = numberedBuffer(tagText, TraceLevel::Warning);
  if (buffer == nullptr) return finish(code::Stopped);
  SourceValue source = readSourceValue(tagText, "SRC=");
  if (source.kind != SourceValue::Text) source.text = "#000000";
  if (source.text[0] == '#') {
    uint32_t colour = 0;
    if (parseColour(source.text, colour) && buffer->pixels() != nullptr) {
      const uint8_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
      if (r == g && g == b) std::memset(buffer->pixels(), b, static_cast<size_t>(buffer->byteSize()));
      else buffer->fill(nullptr, colour);
    }
    return finish(code::Next);
  }
  const int record = findKey(tagText, "NOLOOK") != nullptr ? 0 : 1;
  takePictureMemoryRefusal();
  if (buffer->load(source.text.c_str(), record) == 0) {
    if (takePictureMemoryRefusal()) {
      // Past the picture budget: the buffer stays empty and the game goes on.
      buffer->release();
      trace(TraceLevel::Error, "%s", sceneMsg::NoMemory);
      return finish(code::Next);
    }
    reportStoppingImage(source.text.c_str(), TraceLevel::Warning);
    return finish(code::Stopped);
  }
  return finish(code::Next);
}

int32_t bgCopyTag(Engine& engine, char* tagText) {
  uint32_t mode = blt::Copy;
  if (const char* fade = findKey(tagText, "FADE=")) {
    mode = static_cast<uint32_t>(readValue(fade, nullptr));
    if (mode == 3 && findKey(tagText, "STEP=") != nullptr)
      mode = blt::Blend + static_cast<uint32_t>(std::clamp(readNumberOr(tagText, "STEP=", 0), 0, 255));
  }
  const BlitRect screen{0, 0, sceneWidth(), sceneHeight()};
  int32_t v[5] = {};
  if (const char* src = findKey(tagText, "SRC=")) {
    int32_t dst[5] = {};
    readNumberList(findKey(tagText, "DST="), dst, 5);
    const int got = readNumberList(src, v, 5);
    // Without its own size after x and y, the source rectangle has the destination's size.
    const BlitRect from{v[1], v[2], got >= 5 ? v[3] : dst[3], got >= 5 ? v[4] : dst[4]};
    copyBuffer(dst[0], {dst[1], dst[2], dst[3], dst[4]}, v[0], from, mode);
  } else if (const char* swap = findKey(tagText, "SWAP=")) {
    readNumberList(swap, v, 2);
    Picture* a = externalBuffer(v[0]);
    Picture* b = externalBuffer(v[1]);
    if (a != nullptr && b != nullptr) exchangeImages(*a, *b);
    else if (v[0] == 0 && b != nullptr) swapWithBackLayer(*b);
    else if (v[1] == 0 && a != nullptr) swapWithBackLayer(*a);
    markAll();
  } else if (const char* copy = findKey(tagText, "COPY=")) {
    readNumberList(copy, v, 2);
    copyBuffer(v[0], screen, v[1], screen, mode);
    markAll();
  }
  return finish(code::Next);
}
