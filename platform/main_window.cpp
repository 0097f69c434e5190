#include "platform/main_window.h"
#include "platform/window_overlay.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"
#include "platform/sjis.h"

namespace platform {
namespace {

// The user event that wakes the UI thread; 0 while no window is open. The lock keeps a wake
// from another thread out of SDL while the window is being closed.
std::mutex wakeLock;
uint32_t wakeEventType = 0;
std::atomic<bool> wakePending{false};

int vkFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return vk::F1 + 12 + (key - SDLK_F13);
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
    default: return 0;
  }
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

FrameBox fitFrame(int outW, int outH, int gameW, int gameH, bool integer) {
  FrameBox box;
  if (outW <= 0 || outH <= 0 || gameW <= 0 || gameH <= 0) {
    box.w = std::max(gameW, 0);
    box.h = std::max(gameH, 0);
    return box;
  }
  int whole = std::min(outW / gameW, outH / gameH);
  if (integer && whole >= 1) {
    box.w = gameW * whole;
    box.h = gameH * whole;
  } else if (int64_t{outW} * gameH <= int64_t{outH} * gameW) {
    box.w = outW;
    box.h = static_cast<int>(int64_t{outW} * gameH / gameW);
  } else {
    box.h = outH;
    box.w = static_cast<int>(int64_t{outH} * gameW / gameH);
  }
  box.w = std::max(box.w, 1);
  box.h = std::max(box.h, 1);
  box.x = (outW - box.w) / 2;
  box.y = (outH - box.h) / 2;
  return box;
}

bool outputToGame(const FrameBox& box, int gameW, int gameH, int ox, int oy, int& gx, int& gy) {
  if (box.w <= 0 || box.h <= 0 || gameW <= 0 || gameH <= 0) {
    gx = ox;
    gy = oy;
    return false;
  }
  int64_t x = floorDiv(int64_t{ox - box.x} * gameW, box.w);
  int64_t y = floorDiv(int64_t{oy - box.y} * gameH, box.h);
  bool inside = x >= 0 && x < gameW && y >= 0 && y < gameH;
  gx = static_cast<int>(std::clamp<int64_t>(x, 0, gameW - 1));
  gy = static_cast<int>(std::clamp<int64_t>(y, 0, gameH - 1));
  return inside;
}

// Headless windows wait on this condition instead of SDL's event wait, which polls with 1 ms
// sleeps under the offscreen driver.
std::condition_variable wakeCondition;
bool wakeSignalled = false;

void wakeUiThread() {
  std::lock_guard guard(wakeLock);
  wakeSignalled = true;
  wakeCondition.notify_all();
  if (wakeEventType == 0 || wakePending.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEventType;
  if (SDL_PushEvent(&event) != 1) wakePending.store(false);
}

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
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  WindowOverlay* overlay = nullptr;
  std::atomic<bool> fullScreen{false};  // the game thread asks for it (DISPLAYFULL)
  bool needsRender = true;
  FrameBox view;

  // The frame copy, XRGB8888 (the texture's format), and the part not yet uploaded.
  mutable std::mutex frameLock;
  std::vector<uint32_t> frame;
  bool dirty = false;
  int dirtyLeft = 0, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0;

  std::mutex feedLock;
  std::deque<WindowEvent> fed;
  std::atomic<bool> raiseRequested{false};
  std::atomic<int> pointerX{0}, pointerY{0};

  int gameW() const { return options.width; }
  int gameH() const { return options.height; }

  // Window coordinates to output pixels (they differ on high-density displays), then to the game.
  bool toGame(int wx, int wy, int& gx, int& gy) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    if (ww > 0 && wh > 0 && ow > 0 && oh > 0) {
      wx = static_cast<int>(int64_t{wx} * ow / ww);
      wy = static_cast<int>(int64_t{wy} * oh / wh);
    }
    return outputToGame(view, gameW(), gameH(), wx, wy, gx, gy);
  }

  void deliver(const WindowEvent& event, const std::function<void(const WindowEvent&)>& handler) {
    if (event.type == WindowEvent::MouseMove || event.type == WindowEvent::MouseDown ||
        event.type == WindowEvent::MouseUp) {
      pointerX.store(event.x);
      pointerY.store(event.y);
    }
    handler(event);
  }

  void dispatch(const SDL_Event& ev, const std::function<void(const WindowEvent&)>& handler) {
    if (overlay && overlay->handleEvent(ev)) {
      needsRender = true;
      return;
    }
    WindowEvent out;
    switch (ev.type) {
      case SDL_MOUSEMOTION:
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
          default:
            needsRender = true;  // exposed, resized, moved: draw again
            return;
        }
        handler(out);
        return;
      default:
        if (ev.type == wakeEventType) wakePending.store(false);
        return;
    }
  }

  void render() {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return;
    int strip = overlay ? overlay->topStripHeight() : 0;
    view = fitFrame(ow, oh - strip, gameW(), gameH(), options.integerScaling);
    view.y += strip;
    bool whole = view.w % gameW() == 0 && view.h % gameH() == 0;
    SDL_SetTextureScaleMode(texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    {
      std::lock_guard guard(frameLock);
      if (dirty) {
        SDL_Rect rect{dirtyLeft, dirtyTop, dirtyRight - dirtyLeft, dirtyBottom - dirtyTop};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, &rect, &pixels, &pitch) == 0) {
          for (int row = 0; row < rect.h; ++row)
            std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(row) * pitch,
                        &frame[static_cast<size_t>(rect.y + row) * gameW() + rect.x], static_cast<size_t>(rect.w) * 4);
          SDL_UnlockTexture(texture);
        }
        dirty = false;
      }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst{view.x, view.y, view.w, view.h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    if (overlay) overlay->draw(renderer);
    SDL_RenderPresent(renderer);
    needsRender = false;
  }
};

MainWindow::MainWindow() : impl_(std::make_unique<Impl>()) {}
MainWindow::~MainWindow() { close(); }

bool MainWindow::open(const WindowOptions& options, std::string& error) {
  close();
  Impl& im = *impl_;
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
    error = "unsupported screen size";
    return false;
  }
  im.options = options;
  bool software = options.headless || !options.acceleratedRenderer;
  // Headless always means the offscreen driver, whatever the environment says.
  if (options.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  // The plain framebuffer: without this hint SDL puts the software renderer onto an OpenGL
  // texture, which costs more time and memory per present than it saves.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is its own event; SDL_QUIT then means only a termination signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  im.window = SDL_CreateWindow(options.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
  if (im.window && !software) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_ACCELERATED);
  if (im.window && !im.renderer) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
  if (im.renderer)
    im.texture = SDL_CreateTexture(im.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, options.width,
                                   options.height);
  if (!im.texture) {
    error = SDL_GetError();
    close();
    return false;
  }
  im.fullScreen = options.fullScreen;
  {
    std::lock_guard guard(im.frameLock);
    im.frame.assign(static_cast<size_t>(options.width) * options.height, 0);
    im.dirty = true;
    im.dirtyLeft = im.dirtyTop = 0;
    im.dirtyRight = options.width;
    im.dirtyBottom = options.height;
  }
  im.view = fitFrame(options.width, options.height, options.width, options.height, options.integerScaling);
  im.pointerX.store(0);
  im.pointerY.store(0);
  im.needsRender = true;
  {
    std::lock_guard guard(wakeLock);
    wakeEventType = SDL_RegisterEvents(1);
    if (wakeEventType == static_cast<uint32_t>(-1)) wakeEventType = 0;
    wakePending.store(false);
  }
  im.render();
  return true;
}

void MainWindow::close() {
  Impl& im = *impl_;
  if (!im.window) return;
  {
    std::lock_guard guard(wakeLock);
    wakeEventType = 0;
  }
  if (im.texture) SDL_DestroyTexture(im.texture);
  if (im.renderer) SDL_DestroyRenderer(im.renderer);
  SDL_DestroyWindow(im.window);
  im.texture = nullptr;
  im.renderer = nullptr;
  im.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void MainWindow::present(const uint8_t* pixels, int stride, int width, int height, int x, int y, int w, int h) {
  Impl& im = *impl_;
  if (!pixels || width <= 0 || height <= 0 || stride < width * 3) return;
  {
    std::lock_guard guard(im.frameLock);
    if (im.frame.empty()) return;
    // Clip the box to the source frame and to the window's frame.
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = static_cast<int>(std::min<int64_t>({int64_t{x} + w, width, im.gameW()}));
    int bottom = static_cast<int>(std::min<int64_t>({int64_t{y} + h, height, im.gameH()}));
    if (left >= right || top >= bottom) return;
    for (int row = top; row < bottom; ++row) {
      const uint8_t* src = pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(left) * 3;
      uint32_t* dst = &im.frame[static_cast<size_t>(row) * im.gameW() + left];
      for (int col = left; col < right; ++col, src += 3)
        *dst++ = uint32_t{src[0]} | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16);
    }
    if (!im.dirty) {
      im.dirtyLeft = left;
      im.dirtyTop = top;
      im.dirtyRight = right;
      im.dirtyBottom = bottom;
    } else {
      im.dirtyLeft = std::min(im.dirtyLeft, left);
      im.dirtyTop = std::min(im.dirtyTop, top);
      im.dirtyRight = std::max(im.dirtyRight, right);
      im.dirtyBottom = std::max(im.dirtyBottom, bottom);
    }
    im.dirty = true;
  }
  wakeUiThread();
}

void MainWindow::pumpEvents(uint32_t ms, const std::function<void(const WindowEvent&)>& handler) {
  Impl& im = *impl_;
  if (!im.window) return;
  bool busy;
  {
    std::lock_guard guard(im.feedLock);
    busy = !im.fed.empty() || im.raiseRequested.load();
  }
  SDL_Event ev;
  int got = 0;
  if (virtualClock()) {
    advanceMs(ms);  // the virtual clock stands still unless waits move it
    got = SDL_PollEvent(&ev);
  } else if (ms == 0 || busy) {
    got = SDL_PollEvent(&ev);
  } else if (im.options.headless) {
    {
      std::unique_lock lock(wakeLock);
      waitForMs(wakeCondition, lock, ms, [] { return wakeSignalled; });
      wakeSignalled = false;
    }
    got = SDL_PollEvent(&ev);
  } else {
    got = SDL_WaitEventTimeout(&ev, static_cast<int>(std::min(std::ceil(wallMsFor(ms)), 2147483647.0)));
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
  bool dirty;
  {
    std::lock_guard guard(im.frameLock);
    dirty = im.dirty;
  }
  // Nobody sees an offscreen window: headless runs keep the frame copy (for screenshots) and skip
  // the upload and the drawing.
  if (im.options.headless) {
    std::lock_guard guard(im.frameLock);
    im.dirty = false;
  } else if (dirty || im.needsRender || (im.overlay && im.overlay->needsRedraw())) {
    im.render();
  }
}

void MainWindow::wake() { wakeUiThread(); }

void MainWindow::setOverlay(WindowOverlay* overlay) {
  impl_->overlay = overlay;
  impl_->needsRender = true;
}

void MainWindow::feedEvent(const WindowEvent& event) {
  {
    std::lock_guard guard(impl_->feedLock);
    impl_->fed.push_back(event);
  }
  wakeUiThread();
}

void MainWindow::setFullScreen(bool on) {
  Impl& im = *impl_;
  if (!im.window) {
    im.fullScreen = on;
    return;
  }
  if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) im.fullScreen = on;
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
  int scale = std::max(1, im.view.w / std::max(im.gameW(), 1));
  SDL_SetWindowSize(im.window, im.gameW() * scale, im.gameH() * scale + strip);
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
  // The centre of the game pixel, in output pixels, then in window coordinates.
  int ox = im.view.x + static_cast<int>((int64_t{x} * 2 + 1) * im.view.w / (2 * int64_t{im.gameW()}));
  int oy = im.view.y + static_cast<int>((int64_t{y} * 2 + 1) * im.view.h / (2 * int64_t{im.gameH()}));
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(im.window, &ww, &wh);
  SDL_GetRendererOutputSize(im.renderer, &ow, &oh);
  if (ww > 0 && wh > 0 && ow > 0 && oh > 0) {
    ox = static_cast<int>(int64_t{ox} * ww / ow);
    oy = static_cast<int>(int64_t{oy} * wh / oh);
  }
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
  width = im.frame.empty() ? 0 : im.gameW();
  height = im.frame.empty() ? 0 : im.gameH();
  bgr.resize(im.frame.size() * 3);
  uint8_t* out = bgr.data();
  for (uint32_t px : im.frame) {
    *out++ = static_cast<uint8_t>(px);
    *out++ = static_cast<uint8_t>(px >> 8);
    *out++ = static_cast<uint8_t>(px >> 16);
  }
}

void showMessageBox(const std::string& captionUtf8, const std::string& textUtf8, bool headless) {
  if (headless) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, captionUtf8.c_str(), textUtf8.c_str(), nullptr);
}

bool writePng(const std::string& path, const uint8_t* bgr, int width, int height) {
  if (!bgr || width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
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
  if (std::fclose(file) != 0) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
