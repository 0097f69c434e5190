// A build without Xlib: the main window draws through SDL's window surface on every display.
#include "platform/x11_window_output.h"

namespace platform {

struct X11WindowOutput::State {};

std::unique_ptr<X11WindowOutput> X11WindowOutput::open(SDL_Window*) { return nullptr; }
X11WindowOutput::~X11WindowOutput() = default;
bool X11WindowOutput::resize(int, int) { return false; }
uint8_t* X11WindowOutput::pixels() const { return nullptr; }
int X11WindowOutput::pitch() const { return 0; }
int X11WindowOutput::width() const { return 0; }
int X11WindowOutput::height() const { return 0; }
void X11WindowOutput::send(const SDL_Rect*, int) {}
int X11WindowOutput::connectionFd() const { return -1; }
bool X11WindowOutput::sharedMemory() const { return false; }

}  // namespace platform
