#include "platform/x11_window_output.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Below this many bytes a rectangle goes through the connection: the server reads it with the
// request and needs no second copy out of shared memory.
constexpr size_t kSharedFromBytes = 64 * 1024;

bool attachFailed = false;
int noteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

}  // namespace

struct X11WindowOutput::State {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  bool shmAvailable = false;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;
  std::vector<uint8_t> ownPixels;  // without shared memory

  void freeImage() {
    if (!image) return;
    if (attached) {
      XShmDetach(display, &segment);
      XSync(display, False);  // the server has let go of the segment before it goes
      attached = false;
    }
    if (segment.shmaddr) shmdt(segment.shmaddr);
    segment = {};
    image->data = nullptr;  // not Xlib's to free
    XDestroyImage(image);
    image = nullptr;
    ownPixels.clear();
  }

  bool makeShared(int w, int h) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                            static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return false;
    size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return false;
    void* at = shmat(segment.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(segment.shmid, IPC_RMID, nullptr);
      segment.shmaddr = nullptr;
      return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(at);
    segment.readOnly = True;
    // A server on another machine refuses the segment; the failure comes back as an error.
    XSync(display, False);
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(noteAttachError);
    XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    // The segment goes away by itself once both sides have let go of it, even after a crash.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    attached = !attachFailed;
    return attached;
  }

  bool makePlain(int w, int h) {
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
    if (!image) return false;
    ownPixels.assign(static_cast<size_t>(image->bytes_per_line) * image->height, 0);
    image->data = reinterpret_cast<char*>(ownPixels.data());
    return true;
  }
};

std::unique_ptr<X11WindowOutput> X11WindowOutput::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto out = std::unique_ptr<X11WindowOutput>(new X11WindowOutput);
  State& s = *(out->state_ = std::make_unique<State>());
  s.display = info.info.x11.display;
  s.window = info.info.x11.window;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(s.display, s.window, &attributes) || !attributes.visual) return nullptr;
  // The frame is converted to 32-bit pixels with red in bits 16-23: other visuals go through SDL.
  const Visual* v = attributes.visual;
  if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF ||
      (attributes.depth != 24 && attributes.depth != 32) || ImageByteOrder(s.display) != LSBFirst)
    return nullptr;
  s.visual = attributes.visual;
  s.depth = attributes.depth;
  s.gc = XCreateGC(s.display, s.window, 0, nullptr);
  if (!s.gc) return nullptr;
  // Shared memory works only with a server on this machine; a local display name says so.
  const char* name = DisplayString(s.display);
  bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
  // SDL's own switch for it turns it off here too (SDL_VIDEO_X11_MITSHM=0).
  const char* wanted = SDL_getenv("SDL_VIDEO_X11_MITSHM");
  s.shmAvailable = local && XShmQueryExtension(s.display) && !(wanted && std::strcmp(wanted, "0") == 0);
  return out;
}

X11WindowOutput::~X11WindowOutput() {
  if (!state_) return;
  state_->freeImage();
  if (state_->gc) XFreeGC(state_->display, state_->gc);
}

bool X11WindowOutput::resize(int w, int h) {
  State& s = *state_;
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (s.image && s.image->width == w && s.image->height == h) return true;
  s.freeImage();
  if (s.shmAvailable && s.makeShared(w, h)) return true;
  s.freeImage();
  s.shmAvailable = false;  // no second try on every change of size
  if (s.makePlain(w, h) && s.image->bits_per_pixel == 32) return true;
  s.freeImage();
  return false;
}

uint8_t* X11WindowOutput::pixels() const {
  return state_->image ? reinterpret_cast<uint8_t*>(state_->image->data) : nullptr;
}
int X11WindowOutput::pitch() const { return state_->image ? state_->image->bytes_per_line : 0; }
int X11WindowOutput::width() const { return state_->image ? state_->image->width : 0; }
int X11WindowOutput::height() const { return state_->image ? state_->image->height : 0; }
int X11WindowOutput::connectionFd() const { return ConnectionNumber(state_->display); }
bool X11WindowOutput::sharedMemory() const { return state_->attached; }

void X11WindowOutput::send(const SDL_Rect* rects, int count) {
  State& s = *state_;
  if (!s.image) return;
  for (int i = 0; i < count; ++i) {
    // Clipped to the pixels: Xlib would read past them otherwise.
    int left = std::max(rects[i].x, 0), top = std::max(rects[i].y, 0);
    int right = std::min(rects[i].x + rects[i].w, s.image->width);
    int bottom = std::min(rects[i].y + rects[i].h, s.image->height);
    if (left >= right || top >= bottom) continue;
    unsigned w = static_cast<unsigned>(right - left), h = static_cast<unsigned>(bottom - top);
    // No completion event is asked for: the pixels of a later change may reach a rectangle the
    // server has not copied yet, and the later change is sent too, so what stays is right.
    if (s.attached && size_t{w} * h * 4 >= kSharedFromBytes)
      XShmPutImage(s.display, s.window, s.gc, s.image, left, top, left, top, w, h, False);
    else
      XPutImage(s.display, s.window, s.gc, s.image, left, top, left, top, w, h);
  }
  XFlush(s.display);
}

}  // namespace platform
