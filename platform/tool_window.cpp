/*
 * Runs a small SDL window with a software renderer and a Dear ImGui context of its own. Opening
 * creates them in that order; each frame then waits for events, feeds this window's to ImGui, runs
 * the caller's drawing, renders and presents. ImGui works on one global current context, so setup,
 * frames and teardown switch to this window's context and put the former one back. A close request
 * only sets a flag that frames report, and the destructor takes everything down in reverse order.
 */
#include "platform/tool_window.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include "platform/process.h"

namespace platform {
namespace {

// The file of a font with Japanese glyphs, IPAGothic first.
std::string japaneseFontFile() {
  std::string file;
  if (!FcInit()) return file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  if (!pattern) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* path = nullptr;
  // `path` points into `match`, so the string is copied before the pattern is destroyed; with no
  // match the result stays empty.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// SDL hands out new event types at each registration, so the static registers once and later calls
// return the same number.
Uint32 wakeEvent() {
  static Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// The window an input or window event is for; 0 for events of no window.
Uint32 windowOf(const SDL_Event& event) {
  // Event types not listed, such as SDL_QUIT and the wake event, give 0, which frame() accepts for
  // whichever window is polling.
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

// Makes `context` ImGui's current one while it lives: a tool may have a message box open over
// its own window, each with its own context.
class CurrentContext {
 public:
  explicit CurrentContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~CurrentContext() { ImGui::SetCurrentContext(previous_); }
  CurrentContext(const CurrentContext&) = delete;
  CurrentContext& operator=(const CurrentContext&) = delete;

 private:
  ImGuiContext* previous_;
};

}  // namespace

struct ToolWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ImGuiContext* context = nullptr;
  Uint32 windowId = 0;
  bool closed = false;
  bool snapshotNext = false, snapshotSaved = false;
  std::string snapshotPath;
};

ToolWindow::ToolWindow() : impl_(std::make_unique<Impl>()) {}

ToolWindow::~ToolWindow() {
  if (impl_->context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The backend shutdown calls act on the current context, so this one is made current for them.
    // They run before the renderer is destroyed because the font texture belongs to it.
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->context);
    // If this context was itself the current one, it is gone now, and restoring it would leave a
    // dangling pointer.
    ImGui::SetCurrentContext(previous == impl_->context ? nullptr : previous);
  }
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  // The pointer still tells that open() kept its video initialisation; SDL counts these, so
  // another open window keeps the subsystem alive.
  if (impl_->window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool ToolWindow::open(const std::string& titleUtf8, int width, int height, bool hidden) {
  // A small dialog: the plain framebuffer is cheaper than putting it on an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  impl_->window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    hidden ? SDL_WINDOW_HIDDEN : 0);
  if (!impl_->window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  // The window stays in `impl_`, so the destructor destroys it and gives the video subsystem back.
  if (!impl_->renderer) return false;
  impl_->windowId = SDL_GetWindowID(impl_->window);
  // Registers the wake event's type now instead of at the first wake(), which may come from
  // another thread.
  wakeEvent();

  IMGUI_CHECKVERSION();
  impl_->context = ImGui::CreateContext();
  // CreateContext leaves an already current context in place, so without this switch the setup
  // below would change the other window's ImGui.
  CurrentContext current(impl_->context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // a tool keeps no window layout file
  std::string font = japaneseFontFile();
  // Without a font file ImGui falls back to its built-in font, which has no Japanese glyphs.
  if (!font.empty()) io.Fonts->AddFontFromFileTTF(font.c_str(), 16.0f, nullptr, io.Fonts->GetGlyphRangesJapanese());
  ImGui::StyleColorsLight();
  // One-pixel lines on whole pixels, as in the game window's menus.
  ImGui::GetStyle().AntiAliasedLines = false;
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  ImGui_ImplSDL2_InitForSDLRenderer(impl_->window);
  ImGui_ImplSDLRenderer_Init(impl_->renderer);
  return true;
}

void ToolWindow::show() {
  if (impl_->window) SDL_ShowWindow(impl_->window);
}

void ToolWindow::resize(int width, int height) {
  if (!impl_->window) return;
  SDL_SetWindowSize(impl_->window, width, height);
  SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void ToolWindow::pressKey(const std::string& keyName) {
  SDL_Scancode code = SDL_GetScancodeFromName(keyName.c_str());
  if (!impl_->window || code == SDL_SCANCODE_UNKNOWN) return;
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  // frame() drops key events of other windows, so the made-up press carries this window's id.
  event.key.windowID = impl_->windowId;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&event);
}

bool ToolWindow::frame(const std::function<void()>& draw, int waitMs) {
  if (!impl_->context) return false;
  CurrentContext current(impl_->context);
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, waitMs)) {
    do {
      // Another window's events (the tool's window under its message box) are not ours.
      Uint32 window = windowOf(event);
      // In a do-while, `continue` goes to the SDL_PollEvent condition: with windowId 1, an event
      // for window 2 is discarded and the next one fetched.
      if (window != 0 && window != impl_->windowId) continue;
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
        impl_->closed = true;
    } while (SDL_PollEvent(&event));
  }
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  SDL_SetRenderDrawColor(impl_->renderer, 240, 240, 240, 255);
  SDL_RenderClear(impl_->renderer);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  // Read back before presenting: afterwards the back buffer's content is undefined.
  if (impl_->snapshotNext) {
    impl_->snapshotNext = false;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &width, &height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (surface) {
      impl_->snapshotSaved = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, surface->pixels,
                                                  surface->pitch) == 0 &&
                             SDL_SaveBMP(surface, impl_->snapshotPath.c_str()) == 0;
      SDL_FreeSurface(surface);
    }
  }
  SDL_RenderPresent(impl_->renderer);
  return !impl_->closed;
}

void ToolWindow::snapshotNextFrame(const std::string& bmpPath) {
  impl_->snapshotPath = bmpPath;
  impl_->snapshotNext = true;
  // Forgets an earlier picture's success, so snapshotWritten() stays false until the new one is
  // saved.
  impl_->snapshotSaved = false;
}

bool ToolWindow::snapshotWritten() const { return impl_->snapshotSaved; }

void ToolWindow::wake() {
  SDL_Event event{};
  event.type = wakeEvent();
  SDL_PushEvent(&event);
}

bool openWithDesktop(const std::string& address) { return startProcess({"xdg-open", address}); }

}  // namespace platform
