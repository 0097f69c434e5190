// Colour mouse cursors from the engine's own images (SDL colour cursors). UI thread, while the
// main window is open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct CursorPixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // width × height pixels, blue, green, red, alpha
  int hotX = 0, hotY = 0;
};

class ColourCursors {
 public:
  ColourCursors() = default;
  ~ColourCursors();  // frees the cursors and gives the window the system's arrow back
  ColourCursors(const ColourCursors&) = delete;
  ColourCursors& operator=(const ColourCursors&) = delete;

  // Makes the cursors; false when none could be made (the system's arrow stays).
  bool create(const std::vector<CursorPixels>& images);
  // Shows cursor `index` (nothing when it does not exist or is shown already).
  void show(size_t index);
  size_t count() const { return cursors_.size(); }

 private:
  std::vector<void*> cursors_;  // SDL_Cursor*
  size_t shown_ = static_cast<size_t>(-1);
};

}  // namespace platform
