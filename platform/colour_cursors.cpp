/*
 * Turns BGRA images into SDL cursors once, then switches between them by index; the object owns
 * the cursors until it is destroyed.
 */
#include "platform/colour_cursors.h"

#include <SDL.h>

namespace platform {

ColourCursors::~ColourCursors() {
  if (cursors_.empty()) return;
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (void* cursor : cursors_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

// Images that fail are skipped, and indexes count the cursors made: if the second of three fails,
// the third becomes index 1.
bool ColourCursors::create(const std::vector<CursorPixels>& images) {
  for (const CursorPixels& image : images) {
    if (image.width <= 0 || image.height <= 0 || image.bgra.size() != static_cast<size_t>(image.width) * image.height * 4)
      continue;
    // BGRA bytes in memory are ARGB8888 on a little-endian machine, as SDL names the format.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.bgra.data()), image.width,
                                                              image.height, 32, image.width * 4, SDL_PIXELFORMAT_BGRA32);
    if (!surface) continue;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    if (cursor) cursors_.push_back(cursor);
  }
  return !cursors_.empty();
}

void ColourCursors::show(size_t index) {
  // shown_ starts at the largest size_t, which no cursor has, so the first call goes through.
  if (index >= cursors_.size() || index == shown_) return;
  SDL_SetCursor(static_cast<SDL_Cursor*>(cursors_[index]));
  shown_ = index;
}

}  // namespace platform
