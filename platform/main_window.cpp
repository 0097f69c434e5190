#include "platform/main_window.h"
#include "platform/window_overlay.h"

#include <SDL.h>
#include <png.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sjis.h"
#include "platform/update_region.h"
#include "platform/window_magnifier.h"
#include "platform/x11_full_screen.h"
#include "platform/x11_window_output.h"

namespace platform {
namespace {

// The user event that wakes the UI thread; 0 while no window is open. The lock keeps a wake
// from another thread out of SDL while the window is being closed.
std::mutex wakeLock;
uint32_t wakeEventType = 0;
std::atomic<bool> wakePending{false};
// A window that waits on its X connection itself is woken through this counter: a wake through
// SDL's event queue would cost the X server an event sent and delivered every time.
int wakeCounter = -1;

// Relies on SDL numbering letters, digits and function keys in unbroken runs: SDLK_c is two after
// SDLK_a and gives 'A' + 2 = 'C'. Left and right modifiers share one code. 0 means the key has no
// code here, and dispatch then sends no event for it.
int vkFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
  // F13 to F24 need their own range because SDL's codes for them do not follow on from F12.
  if (key >= SDLK_F13 && key <= SDLK_F24) return vk::F1 + 12 + (key - SDLK_F13);
  // SDL places keypad 0 after keypad 9, so 0 cannot be part of this range and has its own case
  // below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return vk::Numpad0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return vk::Return;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT:
    case SDLK_RALT: return vk::Menu;
    case SDLK_PAUSE: return vk::Pause;
    case SDLK_CAPSLOCK: return vk::Capital;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_PAGEUP: return vk::Prior;
    case SDLK_PAGEDOWN: return vk::Next;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_PRINTSCREEN: return vk::Snapshot;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    case SDLK_LGUI: return vk::LWin;
    case SDLK_RGUI: return vk::RWin;
    case SDLK_APPLICATION: return vk::Apps;
    case SDLK_KP_0: return vk::Numpad0;
    case SDLK_KP_MULTIPLY: return vk::Multiply;
    case SDLK_KP_PLUS: return vk::Add;
    case SDLK_KP_MINUS: return vk::Subtract;
    case SDLK_KP_PERIOD: return vk::Decimal;
    case SDLK_KP_DIVIDE: return vk::Divide;
    case SDLK_NUMLOCKCLEAR: return vk::NumLock;
    case SDLK_SCROLLLOCK: return vk::Scroll;
    case SDLK_SEMICOLON: return vk::OemSemicolon;
    case SDLK_EQUALS: return vk::OemPlus;
    case SDLK_COMMA: return vk::OemComma;
    case SDLK_MINUS: return vk::OemMinus;
    case SDLK_PERIOD: return vk::OemPeriod;
    case SDLK_SLASH: return vk::OemSlash;
    case SDLK_BACKQUOTE: return vk::OemBackquote;
    case SDLK_LEFTBRACKET: return vk::OemOpenBracket;
    case SDLK_BACKSLASH: return vk::OemBackslash;
    case SDLK_RIGHTBRACKET: return vk::OemCloseBracket;
    case SDLK_QUOTE: return vk::OemQuote;
    default: return 0;
  }
}

// SDL numbers buttons left 1, middle 2, right 3; the engine left 1, right 2, middle 3.
int engineButton(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    // dispatch drops buttons numbered 0.
    default: return 0;
  }
}

uint64_t wallMicros() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Headless windows wait on this condition instead of SDL's event wait, which polls with 1 ms
// sleeps under the offscreen driver.
std::condition_variable wakeCondition;
// Guarded by wakeLock. It stays set until a headless wait takes it, so a wake sent before the wait
// begins is not lost.
bool wakeSignalled = false;

void wakeUiThread() {
  std::lock_guard guard(wakeLock);
  wakeSignalled = true;
  wakeCondition.notify_all();
  if (wakeEventType == 0 || wakePending.exchange(true)) return;
  if (wakeCounter >= 0) {
    uint64_t one = 1;
    if (write(wakeCounter, &one, sizeof one) < 0) wakePending.store(false);
  }
  SDL_Event event{};
  event.type = wakeEventType;
  if (SDL_PushEvent(&event) != 1) wakePending.store(false);
}

// Returns 0 both for a name SDL does not know and for a key that vkFromSdl has no code for.
int keyCodeFromName(const std::string& sdlName) {
  std::string name = sdlName;
  // A single letter names its key in either case ("a" and "A" are the A key).
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] - 'A' + 'a');
  SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  return key == SDLK_UNKNOWN ? 0 : vkFromSdl(key);
}

struct MainWindow::Impl {
  WindowOptions options;
  SDL_Window* window = nullptr;
  // The software renderer on the window's pixels: the frame is written straight into them and
  // the overlay draws over it with this renderer; only changed rectangles go out. On X11 the
  // pixels are our own (x11, sent without waiting for the server), elsewhere SDL's window surface.
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<X11WindowOutput> x11;
  SDL_Surface* x11Surface = nullptr;  // over x11's pixels
  WindowOverlay* overlay = nullptr;
  SideWindow* side = nullptr;
  std::atomic<bool> fullScreen{false};  // the game thread asks for it (DISPLAYFULL)
  bool needsRender = true;              // the whole window is drawn again on the next refresh
  ScaleMode scaleMode = ScaleMode::Sharp;
  FrameBox view;
  FrameScaler scaler;
  bool scalerReady = false;
  int laidOutStrip = 0;  // the overlay's strip height the window size allows for
  WindowPlacement placement;
  bool atSavedPlacement = false;  // opened where the saved placement said
  // The picture's whole factor in the window before full screen (0: it opened in full screen),
  // and whether the window left full screen since the last layout. Atomic: the game thread may
  // switch the display (DISPLAYFULL).
  std::atomic<int> windowedScale{0};
  std::atomic<bool> leftFullScreen{false};
  double refreshMs = 1000.0 / 60;
  uint64_t lastRefreshUs = 0;

  // The composed frame as presented (packed BGR rows) and what changed since the last refresh.
  // Presenting threads hold the lock only while they copy their rows.
  mutable std::mutex frameLock;
  std::vector<uint8_t> composed;
  UpdateRegion changed;
  // UI thread: a copy of the composed frame to scale from outside the lock, and this refresh's
  // rectangles.
  std::vector<uint8_t> shown;
  std::vector<PixelRect> taken;
  std::vector<SDL_Rect> sent;
  std::vector<uint32_t> scratch;  // for window surfaces that are not 32-bit XRGB

  // Guards `fed`, which feedEvent fills from its caller's thread and pumpEvents empties.
  std::mutex feedLock;
  std::deque<WindowEvent> fed;
  std::atomic<bool> raiseRequested{false};
  // The last known position in game pixels. Wheel events take their place from here.
  std::atomic<int> pointerX{0}, pointerY{0};

  // The readable window: the area the game asked to magnify (under frameLock until the UI thread
  // takes it), the panel drawn over the picture, and the pointer's output column that pans it.
  MagnifiedArea askedArea;
  std::atomic<bool> areaAsked{false};
  WindowMagnifier magnifier;
  int pointerColumn = 0;
  bool panelStale = false;  // the panel's content is drawn again on the next refresh
  MagnifiedArea shownArea;

  // The pixels to draw into; on X11 made again (with the renderer on them) when the window's
  // size changed.
  SDL_Surface* outputSurface() {
    if (!x11) return SDL_GetWindowSurface(window);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (x11Surface && x11Surface->w == w && x11Surface->h == h) return x11Surface;
    dropRenderer();
    if (!x11->resize(w, h)) return nullptr;
    x11Surface = SDL_CreateRGBSurfaceWithFormatFrom(x11->pixels(), x11->width(), x11->height(), 32, x11->pitch(),
                                                    SDL_PIXELFORMAT_RGB888);
    if (x11Surface) renderer = SDL_CreateSoftwareRenderer(x11Surface);
    needsRender = true;
    return renderer ? x11Surface : nullptr;
  }
  void dropRenderer() {
    if (overlay) overlay->dropRenderer();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (x11Surface) SDL_FreeSurface(x11Surface);
    x11Surface = nullptr;
  }

  // UI thread, X11: waits up to `ms` wall milliseconds for an event of the window system or a
  // wake, as SDL's own wait would but without its wake through the X server.
  void waitOnConnection(int ms) {
    SDL_PumpEvents();  // Xlib may hold events read already: they go to SDL's queue first
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd fds[2] = {{x11->connectionFd(), POLLIN, 0}, {wakeCounter, POLLIN, 0}};
    poll(fds, 2, ms);
    uint64_t count = 0;
    if (fds[1].revents & POLLIN) {
      if (read(wakeCounter, &count, sizeof count) >= 0) wakePending.store(false);
    }
  }

  int gameW() const { return options.width; }
  int gameH() const { return options.height; }
  size_t rowBytes() const { return static_cast<size_t>(gameW()) * 3; }

  // Window coordinates to surface pixels (they differ on high-density displays).
  void windowToPixels(int& x, int& y, bool toPixels) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return;
    if (toPixels) {
      x = static_cast<int>(int64_t{x} * pw / ww);
      y = static_cast<int>(int64_t{y} * ph / wh);
    } else {
      x = static_cast<int>(int64_t{x} * ww / pw);
      y = static_cast<int>(int64_t{y} * wh / ph);
    }
  }

  bool toGame(int wx, int wy, int& gx, int& gy) const {
    windowToPixels(wx, wy, true);
    if (magnifier.toGame(wx, wy, gx, gy)) return true;  // the player points at what the panel shows
    return outputToGame(view, gameW(), gameH(), wx, wy, gx, gy);
  }

  void notePlacement() {
    if (!window || options.headless) return;
    uint32_t flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
      return;
    WindowPlacement p;
    SDL_GetWindowPosition(window, &p.x, &p.y);
    SDL_GetWindowSize(window, &p.w, &p.h);
    p.h -= laidOutStrip;  // the overlay's strip is added again when it shows
    if (p.w > 0 && p.h > 0) placement = p;
  }

  // The position is stored before the handler runs, so a handler that calls pointerPosition
  // already gets this event's place. Both SDL and fed events pass through here.
  void deliver(const WindowEvent& event, const std::function<void(const WindowEvent&)>& handler) {
    if (event.type == WindowEvent::MouseMove || event.type == WindowEvent::MouseDown ||
        event.type == WindowEvent::MouseUp) {
      pointerX.store(event.x);
      pointerY.store(event.y);
    }
    handler(event);
  }

  void dispatch(const SDL_Event& ev, const std::function<void(const WindowEvent&)>& handler) {
    if (side && side->takeEvent(ev)) return;
    if (overlay && overlay->handleEvent(ev)) {
      needsRender = true;
      return;
    }
    WindowEvent out;
    switch (ev.type) {
      case SDL_MOUSEMOTION:
        notePointerColumn(ev.motion.x, ev.motion.y);
        out.type = WindowEvent::MouseMove;
        toGame(ev.motion.x, ev.motion.y, out.x, out.y);
        deliver(out, handler);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        out.type = ev.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::MouseDown : WindowEvent::MouseUp;
        out.button = engineButton(ev.button.button);
        bool inside = toGame(ev.button.x, ev.button.y, out.x, out.y);
        // A press on the letterbox is not on the game's client area; a release always counts,
        // so that no button stays held.
        if (out.button == 0 || (!inside && out.type == WindowEvent::MouseDown)) return;
        deliver(out, handler);
        return;
      }
      case SDL_MOUSEWHEEL: {
        int notches = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        out.type = WindowEvent::Wheel;
        out.x = pointerX.load();
        out.y = pointerY.load();
        out.wheel = notches > 0 ? 1 : -1;
        // One event per notch, as the wheel message comes once per detent.
        for (int n = std::min(std::abs(notches), 16); n > 0; --n) handler(out);
        return;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.type = ev.type == SDL_KEYDOWN ? WindowEvent::KeyDown : WindowEvent::KeyUp;
        out.key = vkFromSdl(ev.key.keysym.sym);
        out.repeat = ev.key.repeat != 0;
        if (out.key != 0) handler(out);
        return;
      case SDL_TEXTINPUT:
        out.type = WindowEvent::TextInput;
        out.text = utf8ToSjis(ev.text.text);
        handler(out);
        return;
      case SDL_TEXTEDITING:
        out.type = WindowEvent::TextEditing;
        out.text = utf8ToSjis(ev.edit.text);
        handler(out);
        return;
      case SDL_QUIT:  // a termination signal; closing the window comes as its own event
        out.type = WindowEvent::Quit;
        handler(out);
        return;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: out.type = WindowEvent::CloseRequest; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = WindowEvent::FocusGained; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: out.type = WindowEvent::FocusLost; break;
          case SDL_WINDOWEVENT_MINIMIZED: out.type = WindowEvent::Minimized; break;
          case SDL_WINDOWEVENT_RESTORED:
            needsRender = true;
            out.type = WindowEvent::Restored;
            break;
          case SDL_WINDOWEVENT_MOVED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            notePlacement();
            needsRender = true;
            return;
          default:
            needsRender = true;  // exposed, resized: draw again
            return;
        }
        handler(out);
        return;
      default:
        if (ev.type == wakeEventType) wakePending.store(false);
        return;
    }
  }

  // The window is drawn again when the frame changed, when it must be drawn whole, or when the
  // overlay asks; at most once per display refresh.
  bool refreshWanted() {
    if (needsRender || panelStale || areaAsked.load() || (overlay && overlay->needsRedraw())) return true;
    std::lock_guard guard(frameLock);
    return !changed.empty();
  }
  double msUntilRefresh() const {
    return refreshMs - static_cast<double>(wallMicros() - lastRefreshUs) / 1000.0;
  }

  // Puts a menu strip that appeared above the picture on top of the window's height, so that the
  // picture keeps its scale.
  void allowForStrip(int strip) {
    if (strip == laidOutStrip) return;
    uint32_t flags = SDL_GetWindowFlags(window);
    if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      SDL_SetWindowSize(window, w, std::max(1, h + strip - laidOutStrip));
    }
    laidOutStrip = strip;
  }

  PixelRect drawRect(SDL_Surface* surface, const std::vector<uint8_t>& frame, const PixelRect& rect, bool xrgb) {
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    const int stride = static_cast<int>(rowBytes());
    if (xrgb) return scaler.draw(frame.data(), stride, rect, pixels, surface->pitch);
    PixelRect out = scaler.outputRect(rect);
    if (out.empty()) return out;
    scratch.resize(static_cast<size_t>(out.width()) * out.height());
    scaler.draw(frame.data(), stride, rect, reinterpret_cast<uint8_t*>(scratch.data()), out.width() * 4, out.left,
                out.top);
    SDL_ConvertPixels(out.width(), out.height(), SDL_PIXELFORMAT_ARGB8888, scratch.data(), out.width() * 4,
                      surface->format->format,
                      pixels + static_cast<size_t>(out.top) * surface->pitch +
                          static_cast<size_t>(out.left) * surface->format->BytesPerPixel,
                      surface->pitch);
    return out;
  }

  void drawRects(SDL_Surface* surface, const std::vector<uint8_t>& frame, bool xrgb) {
    for (const PixelRect& r : taken) {
      PixelRect out = drawRect(surface, frame, r, xrgb);
      if (!out.empty()) sent.push_back({out.left, out.top, out.width(), out.height()});
    }
  }

  // A pan follows the pointer only while the panel is wider than the window.
  void notePointerColumn(int wx, int wy) {
    windowToPixels(wx, wy, true);
    pointerColumn = wx;
    if (magnifier.pans()) panelStale = true;
  }

  // Takes a newly asked area and lays the panel out for the present picture; true when the
  // window must be drawn whole (the panel appeared, went or moved).
  bool layOutPanel(int outW) {
    if (areaAsked.exchange(false)) {
      std::lock_guard guard(frameLock);
      shownArea = askedArea;
    }
    PixelRect before = magnifier.shownRect();
    int left = magnifier.panelLeft();
    magnifier.configure(shownArea, view, outW, gameW(), gameH(), pointerColumn);
    const PixelRect& after = magnifier.shownRect();
    if (magnifier.panelLeft() != left) panelStale = true;
    return before.left != after.left || before.top != after.top || before.right != after.right ||
           before.bottom != after.bottom;
  }

  // The panel over the picture, from the composed frame as it is now.
  void drawPanel(SDL_Surface* surface, bool xrgb) {
    panelStale = false;
    const PixelRect& r = magnifier.shownRect();
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    std::lock_guard guard(frameLock);
    if (xrgb) {
      magnifier.draw(composed.data(), static_cast<int>(rowBytes()), pixels, surface->pitch);
    } else {
      scratch.resize(static_cast<size_t>(r.width()) * r.height());
      magnifier.draw(composed.data(), static_cast<int>(rowBytes()), reinterpret_cast<uint8_t*>(scratch.data()),
                     r.width() * 4, r.left, r.top);
      SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_ARGB8888, scratch.data(), r.width() * 4,
                        surface->format->format,
                        pixels + static_cast<size_t>(r.top) * surface->pitch +
                            static_cast<size_t>(r.left) * surface->format->BytesPerPixel,
                        surface->pitch);
    }
    sent.push_back({r.left, r.top, r.width(), r.height()});
  }

  void render() {
    lastRefreshUs = wallMicros();
    int strip = overlay ? overlay->topStripHeight() : 0;
    allowForStrip(strip);
    SDL_Surface* surface = outputSurface();
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    FrameBox box = fitFrame(surface->w, std::max(surface->h - strip, 1), gameW(), gameH(), scaleMode);
    box.y += strip;
    if (!scalerReady || box.x != view.x || box.y != view.y || box.w != view.w || box.h != view.h) {
      view = box;
      scaler.configure(view, gameW(), gameH(), scaleMode);
      scalerReady = true;
      needsRender = true;
    }
    // The window's own factor, not the display's nor that of a window still leaving full screen.
    if (!fullScreen.load() && !leftFullScreen.load()) windowedScale.store(std::max(1, view.w / std::max(gameW(), 1)));
    if (overlay && overlay->needsRedraw()) needsRender = true;
    if (layOutPanel(surface->w)) needsRender = true;
    const bool whole = needsRender;
    needsRender = false;
    const bool xrgb =
        surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole) {
      // The bars around the picture (and the strip, which the overlay draws on).
      const SDL_Rect bars[] = {{0, 0, surface->w, view.y},
                               {0, view.y + view.h, surface->w, surface->h - view.y - view.h},
                               {0, view.y, view.x, view.h},
                               {view.x + view.w, view.y, surface->w - view.x - view.w, view.h}};
      for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    sent.clear();
    {
      std::unique_lock guard(frameLock);
      changed.takeInto(taken);
      if (whole) taken.assign(1, PixelRect{0, 0, gameW(), gameH()});
      if (scaler.unscaled()) {
        // Converting a rectangle into the window costs about what copying it out would: it is
        // done straight from the composed frame.
        drawRects(surface, composed, xrgb);
      } else {
        for (const PixelRect& r : taken)
          for (int row = r.top; row < r.bottom; ++row) {
            size_t at = row * rowBytes() + static_cast<size_t>(r.left) * 3;
            std::memcpy(&shown[at], &composed[at], static_cast<size_t>(r.width()) * 3);
          }
        guard.unlock();
        drawRects(surface, shown, xrgb);
      }
    }
    if (magnifier.active() && (whole || panelStale || !sent.empty())) drawPanel(surface, xrgb);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The overlay is drawn only with the whole window: while it asks for no redraw it covers the
    // strip alone, which a change of the picture does not touch.
    if (whole && overlay) {
      overlay->draw(renderer, window);
      SDL_RenderFlush(renderer);
    }
    if (x11) {
      if (whole) sent.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
      x11->send(sent.data(), static_cast<int>(sent.size()));
    } else if (whole) {
      SDL_UpdateWindowSurface(window);
    } else if (!sent.empty()) {
      SDL_UpdateWindowSurfaceRects(window, sent.data(), static_cast<int>(sent.size()));
    }
  }
};

MainWindow::MainWindow() : impl_(std::make_unique<Impl>()) {}
MainWindow::~MainWindow() { close(); }

namespace {

// The window size at the largest whole magnification whose window fits the desktop's usable area.
void wholeFactorSize(SDL_Window* window, int gameW, int gameH, int& w, int& h) {
  SDL_Rect usable{};
  int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  w = gameW;
  h = gameH;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
  // High-density displays: the usable area is in window coordinates, the frame in pixels.
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  double density = ww > 0 && pw > 0 ? static_cast<double>(pw) / ww : 1.0;
  int factor = std::min(static_cast<int>((usable.w - left - right) * density) / gameW,
                        static_cast<int>((usable.h - top - bottom) * density) / gameH);
  factor = std::max(factor, 1);
  w = static_cast<int>(std::lround(gameW * factor / density));
  h = static_cast<int>(std::lround(gameH * factor / density));
}

// True when some display's usable area holds a good part of `p` (a saved place on a display that
// is gone is not used).
bool placementVisible(const WindowPlacement& p) {
  for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
    SDL_Rect usable{}, inter{};
    SDL_Rect rect{p.x, p.y, p.w, p.h};
    if (SDL_GetDisplayUsableBounds(d, &usable) == 0 && SDL_IntersectRect(&usable, &rect, &inter) &&
        inter.w >= std::min(p.w, 64) && inter.h >= std::min(p.h, 32))
      return true;
  }
  return false;
}

}  // namespace

bool MainWindow::open(const WindowOptions& options, std::string& error) {
  close();
  Impl& im = *impl_;
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
    error = "unsupported screen size";
    return false;
  }
  im.options = options;
  im.scaleMode = options.scaleMode;
  im.atSavedPlacement = false;
  im.windowedScale = 0;
  im.leftFullScreen = false;
  // Headless always means the offscreen driver, whatever the environment says.
  if (options.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  // The plain framebuffer: without this hint SDL puts the window surface onto an OpenGL
  // texture, which costs more time and memory per refresh than it saves.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is its own event; SDL_QUIT then means only a termination signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  im.window = SDL_CreateWindow(options.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
  if (im.window && !options.headless) {
    const WindowPlacement& p = options.placement;
    im.atSavedPlacement = p.w > 0 && p.h > 0 && placementVisible(p);
    if (im.atSavedPlacement) {
      SDL_SetWindowSize(im.window, p.w, p.h);
      SDL_SetWindowPosition(im.window, p.x, p.y);
    } else {
      int w = 0, h = 0;
      wholeFactorSize(im.window, options.width, options.height, w, h);
      int display = std::max(SDL_GetWindowDisplayIndex(im.window), 0);
      SDL_SetWindowSize(im.window, w, h);
      SDL_SetWindowPosition(im.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    if (options.fullScreen) SDL_SetWindowFullscreen(im.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(im.window);
    if (options.fullScreen) coverDisplayWithoutWindowManager(im.window);
  }
  // On X11 the window's pixels are our own; elsewhere SDL's window surface.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (im.window && !options.headless && driver && std::strcmp(driver, "x11") == 0)
    im.x11 = X11WindowOutput::open(im.window);
  if (im.x11) {
    if (!im.outputSurface()) im.x11.reset();
  }
  if (im.window && !im.x11) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
  if (!im.renderer) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(im.window), 0), &mode) == 0 &&
      mode.refresh_rate > 0)
    im.refreshMs = 1000.0 / mode.refresh_rate;
  im.fullScreen = options.fullScreen && !options.headless;
  if (!im.fullScreen) {
    int w = 0, h = 0;
    SDL_GetWindowSize(im.window, &w, &h);
    im.windowedScale = std::max(1, w / options.width);
  }
  {
    std::lock_guard guard(im.frameLock);
    im.composed.assign(im.rowBytes() * options.height, 0);
    im.changed.clear();
  }
  im.shown.assign(im.rowBytes() * options.height, 0);
  im.scalerReady = false;
  im.laidOutStrip = 0;
  im.placement = {};
  im.notePlacement();
  im.pointerX.store(0);
  im.pointerY.store(0);
  im.needsRender = true;
  {
    std::lock_guard guard(wakeLock);
    wakeEventType = SDL_RegisterEvents(1);
    if (wakeEventType == static_cast<uint32_t>(-1)) wakeEventType = 0;
    wakePending.store(false);
    if (im.x11) wakeCounter = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  if (!options.headless) im.render();
  return true;
}

void MainWindow::close() {
  Impl& im = *impl_;
  if (!im.window) return;
  {
    std::lock_guard guard(wakeLock);
    wakeEventType = 0;
    if (wakeCounter >= 0) ::close(wakeCounter);
    wakeCounter = -1;
  }
  // An overlay still set here has gone before the window (it is not told).
  im.overlay = nullptr;
  im.dropRenderer();
  im.x11.reset();
  SDL_DestroyWindow(im.window);
  im.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void MainWindow::present(const uint8_t* pixels, int stride, int width, int height, int x, int y, int w, int h) {
  Impl& im = *impl_;
  if (!pixels || width <= 0 || height <= 0 || stride < width * 3) return;
  bool first;
  {
    std::lock_guard guard(im.frameLock);
    if (im.composed.empty()) return;
    // Clip the box to the source frame and to the window's frame.
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = static_cast<int>(std::min<int64_t>({int64_t{x} + w, width, im.gameW()}));
    int bottom = static_cast<int>(std::min<int64_t>({int64_t{y} + h, height, im.gameH()}));
    if (left >= right || top >= bottom) return;
    // Only rows that differ count as changed: a box presented again as it was costs no refresh.
    const size_t bytes = static_cast<size_t>(right - left) * 3;
    int firstChanged = bottom, lastChanged = top - 1;
    for (int row = top; row < bottom; ++row) {
      uint8_t* to = &im.composed[row * im.rowBytes() + static_cast<size_t>(left) * 3];
      const uint8_t* from = pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(left) * 3;
      if (std::memcmp(to, from, bytes) == 0) continue;
      std::memcpy(to, from, bytes);
      firstChanged = std::min(firstChanged, row);
      lastChanged = row;
    }
    if (firstChanged > lastChanged) return;
    first = im.changed.empty();
    im.changed.add({left, firstChanged, right, lastChanged + 1});
  }
  // One wake per refresh is enough: later changes join the waiting region.
  if (first) wakeUiThread();
}

void MainWindow::pumpEvents(uint32_t ms, const std::function<void(const WindowEvent&)>& handler) {
  Impl& im = *impl_;
  if (!im.window) return;
  bool busy;
  {
    std::lock_guard guard(im.feedLock);
    busy = !im.fed.empty() || im.raiseRequested.load();
  }
  // A refresh that waits for the display's next one shortens the wait to it.
  double waitMs = wallMsFor(ms);
  if (!im.options.headless && im.refreshWanted()) waitMs = std::min(waitMs, std::max(im.msUntilRefresh(), 0.0));
  SDL_Event ev;
  int got = 0;
  if (virtualClock()) {
    advanceMs(ms);  // the virtual clock stands still unless waits move it
    got = SDL_PollEvent(&ev);
  } else if (ms == 0 || busy || waitMs <= 0) {
    got = SDL_PollEvent(&ev);
  } else if (im.options.headless) {
    {
      std::unique_lock lock(wakeLock);
      waitForMs(wakeCondition, lock, ms, [] { return wakeSignalled; });
      wakeSignalled = false;
    }
    got = SDL_PollEvent(&ev);
  } else if (im.x11 && wakeCounter >= 0 && !(SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_NumJoysticks() > 0)) {
    // (An open controller is read by SDL's own wait, which polls it.)
    im.waitOnConnection(static_cast<int>(std::min(std::ceil(waitMs), 2147483647.0)));
    got = SDL_PollEvent(&ev);
  } else {
    got = SDL_WaitEventTimeout(&ev, static_cast<int>(std::min(std::ceil(waitMs), 2147483647.0)));
  }
  while (got) {
    im.dispatch(ev, handler);
    if (!im.window) return;  // the handler closed the window
    got = SDL_PollEvent(&ev);
  }
  std::deque<WindowEvent> fed;
  {
    std::lock_guard guard(im.feedLock);
    fed.swap(im.fed);
  }
  for (const WindowEvent& event : fed) {
    im.deliver(event, handler);
    if (!im.window) return;
  }
  if (im.raiseRequested.exchange(false)) {
    if (SDL_GetWindowFlags(im.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(im.window);
    SDL_RaiseWindow(im.window);
  }
  // Nobody sees an offscreen window: headless runs keep the composed frame (for screenshots) and
  // never convert or draw it.
  if (im.options.headless) {
    std::lock_guard guard(im.frameLock);
    im.changed.clear();
  } else if (im.refreshWanted() && im.msUntilRefresh() <= 0) {
    im.render();
  }
}

void MainWindow::wake() { wakeUiThread(); }

void MainWindow::setMagnifiedArea(const MagnifiedArea& area) {
  Impl& im = *impl_;
  {
    std::lock_guard guard(im.frameLock);
    if (area == im.askedArea) return;
    im.askedArea = area;
  }
  im.areaAsked.store(true);
  wakeUiThread();
}

void MainWindow::setOverlay(WindowOverlay* overlay) {
  impl_->overlay = overlay;
  impl_->needsRender = true;
}

void MainWindow::setSideWindow(SideWindow* side) { impl_->side = side; }

// Mouse coordinates are taken as game pixels, since fed events go to deliver without passing
// through toGame.
void MainWindow::feedEvent(const WindowEvent& event) {
  {
    std::lock_guard guard(impl_->feedLock);
    impl_->fed.push_back(event);
  }
  wakeUiThread();
}

void MainWindow::setScaleMode(ScaleMode mode) {
  impl_->scaleMode = mode;
  impl_->scalerReady = false;
  impl_->needsRender = true;
}

ScaleMode MainWindow::scaleMode() const { return impl_->scaleMode; }

WindowPlacement MainWindow::placement() const { return impl_->placement; }

bool MainWindow::openedAtSavedPlacement() const { return impl_->atSavedPlacement; }

void MainWindow::setFullScreen(bool on) {
  Impl& im = *impl_;
  if (!im.window) {
    im.fullScreen = on;
    return;
  }
  const bool wasFullScreen = im.fullScreen;
  if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) im.fullScreen = on;
  if (on && im.fullScreen) coverDisplayWithoutWindowManager(im.window);
  if (wasFullScreen && !im.fullScreen) im.leftFullScreen = true;
  im.needsRender = true;
}

bool MainWindow::fullScreen() const { return impl_->fullScreen; }

bool MainWindow::windowGeometry(int& x, int& y, int& w, int& h, int& displayW, int& displayH) const {
  const Impl& im = *impl_;
  if (!im.window) return false;
  SDL_GetWindowPosition(im.window, &x, &y);
  SDL_GetWindowSize(im.window, &w, &h);
  SDL_Rect bounds{0, 0, 0, 0};
  SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(im.window), 0), &bounds);
  displayW = bounds.w;
  displayH = bounds.h;
  return true;
}

void MainWindow::layOut() {
  Impl& im = *impl_;
  if (!im.window || im.fullScreen) return;
  int strip = im.overlay ? im.overlay->topStripHeight() : 0;
  int w = 0, h = 0;
  if (im.leftFullScreen && im.windowedScale == 0) {
    // It opened in full screen: the largest whole factor that fits the desktop, as windows open.
    wholeFactorSize(im.window, im.gameW(), im.gameH(), w, h);
  } else {
    // The picture's present whole factor; back from full screen (whose picture is the display's)
    // the one the window had before.
    int scale = im.leftFullScreen.load() ? im.windowedScale.load() : std::max(1, im.view.w / std::max(im.gameW(), 1));
    w = im.gameW() * scale;
    h = im.gameH() * scale;
  }
  im.leftFullScreen = false;
  SDL_SetWindowSize(im.window, w, h + strip);
  im.laidOutStrip = strip;  // the size allows for the strip already
  SDL_SetWindowPosition(im.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  im.needsRender = true;
}

void MainWindow::setTitle(const std::string& titleUtf8) {
  impl_->options.titleUtf8 = titleUtf8;
  if (impl_->window) SDL_SetWindowTitle(impl_->window, titleUtf8.c_str());
}

void MainWindow::setIcon(const uint8_t* bgra, int width, int height) {
  if (!impl_->window || !bgra || width <= 0 || height <= 0) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgra), width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_BGRA32);
  if (!icon) return;
  SDL_SetWindowIcon(impl_->window, icon);
  SDL_FreeSurface(icon);
}

// Makes no window call itself, so another thread may use it, such as the listener thread on which
// InstanceLock runs its callback.
void MainWindow::raise() {
  impl_->raiseRequested.store(true);
  wakeUiThread();
}

void MainWindow::showCursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

void MainWindow::warpPointer(int x, int y) {
  Impl& im = *impl_;
  im.pointerX.store(x);
  im.pointerY.store(y);
  if (!im.window || im.options.headless) return;
  // The centre of the game pixel, in window pixels, then in window coordinates.
  int ox = im.view.x + static_cast<int>((int64_t{x} * 2 + 1) * im.view.w / (2 * int64_t{im.gameW()}));
  int oy = im.view.y + static_cast<int>((int64_t{y} * 2 + 1) * im.view.h / (2 * int64_t{im.gameH()}));
  im.magnifier.toOutput(x, y, ox, oy);  // a place the readable window shows is pointed at there
  im.windowToPixels(ox, oy, false);
  SDL_WarpMouseInWindow(im.window, ox, oy);
}

void MainWindow::setTextInputSpot(int x, int y, int height) {
  Impl& im = *impl_;
  if (!im.window || im.gameW() <= 0 || im.gameH() <= 0) return;
  // Game pixels to output pixels through the picture's box, then to window coordinates.
  int64_t ox = im.view.x + int64_t{x} * im.view.w / im.gameW();
  int64_t oy = im.view.y + int64_t{y} * im.view.h / im.gameH();
  int64_t oh = int64_t{std::max(height, 1)} * im.view.h / im.gameH();
  int ww = 0, wh = 0, ow = 0, oh2 = 0;
  SDL_GetWindowSize(im.window, &ww, &wh);
  SDL_GetRendererOutputSize(im.renderer, &ow, &oh2);
  if (ww > 0 && wh > 0 && ow > 0 && oh2 > 0) {
    ox = ox * ww / ow;
    oy = oy * wh / oh2;
    oh = oh * wh / oh2;
  }
  SDL_Rect rect{static_cast<int>(ox), static_cast<int>(oy), 1, static_cast<int>(std::max<int64_t>(oh, 1))};
  SDL_SetTextInputRect(&rect);
}

void MainWindow::pointerPosition(int& x, int& y) const {
  x = impl_->pointerX.load();
  y = impl_->pointerY.load();
}

void MainWindow::presentedFrame(std::vector<uint8_t>& bgr, int& width, int& height) const {
  const Impl& im = *impl_;
  std::lock_guard guard(im.frameLock);
  width = im.composed.empty() ? 0 : im.gameW();
  height = im.composed.empty() ? 0 : im.gameH();
  bgr = im.composed;
}

void showMessageBox(const std::string& captionUtf8, const std::string& textUtf8, bool headless) {
  if (headless) return;
  // Drawn in a window of its own with the Japanese font: the system's box on X11 shows Japanese
  // text garbled.
  showMessageBox(utf8ToSjis(captionUtf8.empty() ? "nvq" : captionUtf8), utf8ToSjis(textUtf8), MessageIcon::error);
}

bool setClipboardText(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0; }

// Expects rows of exactly width * 3 bytes. On failure the file is removed, so no half-written
// picture stays behind.
bool writePng(const std::string& path, const uint8_t* bgr, int width, int height) {
  if (!bgr || width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then returns nonzero; failures in
  // any png call below end in this cleanup. When `info` is null the setjmp is skipped, as `png`
  // may be null too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);  // the rows are blue, green, red
  for (int row = 0; row < height; ++row)
    png_write_row(png, bgr + static_cast<size_t>(row) * width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing writes out the last buffered bytes, so a full disk may show up only here.
  if (std::fclose(file) != 0) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
