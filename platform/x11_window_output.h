// The main window's pixels on an X11 display, held in memory that the X server shares (MIT-SHM)
// and sent to the window a rectangle at a time without waiting for the server to answer: the
// server copies them while the game goes on. Small rectangles go through the connection itself,
// which costs the server less than a shared-memory copy. The window and the connection stay
// SDL's; only the UI thread uses this.
#pragma once
#include <cstdint>
#include <memory>

struct SDL_Window;
struct SDL_Rect;

namespace platform {

class X11WindowOutput {
 public:
  // Null when the window is not on an X11 display or its visual is not 32-bit XRGB (the caller
  // then draws through SDL's own window surface).
  static std::unique_ptr<X11WindowOutput> open(SDL_Window* window);
  ~X11WindowOutput();

  // Makes the pixels `w` × `h` (output pixels); their content is undefined after a change of size.
  // False when no memory can be had.
  bool resize(int w, int h);
  uint8_t* pixels() const;
  int pitch() const;
  int width() const;
  int height() const;
  // Sends these rectangles of the pixels to the window; returns once they are on their way.
  void send(const SDL_Rect* rects, int count);
  // The connection's descriptor: readable when the window system has events for the window.
  int connectionFd() const;
  bool sharedMemory() const;

  struct State;

 private:
  X11WindowOutput() = default;
  std::unique_ptr<State> state_;
};

}  // namespace platform
