#include "platform/ui_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "platform/font.h"
#include "platform/game_controller.h"
#include "platform/main_window.h"

namespace platform {
namespace {

constexpr float kFontPixels = 16.0f;
constexpr float kBarPaddingY = 4.0f;
// The bar's height: the font and its padding above and below.
constexpr int kBarHeight = static_cast<int>(kFontPixels + 2 * kBarPaddingY);

// A light desktop look: grey bars and dialogs, blue selection, dark text.
void applyDesktopStyle() {
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 2.0f;
  style.FrameRounding = 2.0f;
  style.PopupRounding = 2.0f;
  style.WindowBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FramePadding = ImVec2(8.0f, kBarPaddingY);
  style.ItemSpacing = ImVec2(8.0f, 6.0f);
  style.WindowPadding = ImVec2(14.0f, 12.0f);
  style.WindowTitleAlign = ImVec2(0.0f, 0.5f);
  // Lines of one pixel (separators, frames) on whole pixels: the renderer's two triangles of an
  // anti-aliased line cover a row more on one half than on the other.
  style.AntiAliasedLines = false;
  style.AntiAliasedLinesUseTex = false;
  ImVec4* c = style.Colors;
  c[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
  c[ImGuiCol_PopupBg] = ImVec4(0.98f, 0.98f, 0.98f, 1.0f);
  c[ImGuiCol_MenuBarBg] = ImVec4(0.93f, 0.93f, 0.93f, 1.0f);
  c[ImGuiCol_TitleBg] = ImVec4(0.22f, 0.42f, 0.69f, 1.0f);
  c[ImGuiCol_TitleBgActive] = ImVec4(0.22f, 0.42f, 0.69f, 1.0f);
  c[ImGuiCol_Text] = ImVec4(0.08f, 0.08f, 0.08f, 1.0f);
  c[ImGuiCol_Border] = ImVec4(0.62f, 0.62f, 0.62f, 1.0f);
  c[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.80f, 0.88f, 0.97f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.70f, 0.82f, 0.95f, 1.0f);
  c[ImGuiCol_Header] = ImVec4(0.80f, 0.88f, 0.97f, 1.0f);
  c[ImGuiCol_HeaderHovered] = ImVec4(0.80f, 0.88f, 0.97f, 1.0f);
  c[ImGuiCol_HeaderActive] = ImVec4(0.70f, 0.82f, 0.95f, 1.0f);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.35f);
}

// The title bar of a dialog shows white text on blue, as a desktop's active window does.
void pushTitleText() { ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1)); }

// A tooltip that wraps within the window, so that a long reason stays readable.
void showTooltip(const std::string& text) {
  float room = ImGui::GetMainViewport()->Size.x - 2 * ImGui::GetStyle().WindowPadding.x - 16.0f;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(std::clamp(room, 120.0f, 520.0f));
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// The label as ImGui shows it: the "(&Y)" mnemonic becomes "(Y)", a lone "&" goes.
std::string shownLabel(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i)
    if (label[i] != '&') out += label[i];
  return out;
}

// Whether the label's mnemonic ("&Y") is this key.
bool isMnemonic(const std::string& label, SDL_Keycode key) {
  size_t at = label.find('&');
  return key > 0 && key < 128 && at != std::string::npos && at + 1 < label.size() &&
         std::toupper(static_cast<unsigned char>(label[at + 1])) == std::toupper(static_cast<int>(key));
}

// The result of the dialog's button whose mnemonic is this key; -1 when none has it.
int mnemonicButton(const UiDialog& dialog, SDL_Keycode key) {
  for (const UiButton& button : dialog.buttons)
    if (isMnemonic(button.label, key)) return button.result;
  return -1;
}

bool isInputEvent(uint32_t type) {
  switch (type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    default:
      return false;
  }
}

bool writeOutputPng(SDL_Renderer* renderer, const std::string& path) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_BGR24, bgr.data(), w * 3) != 0) return false;
  return writePng(path, bgr.data(), w, h);  // BGR24: the bytes blue, green, red
}

}  // namespace

struct UiOverlay::Impl {
  MainWindow& window;
  UiState& state;
  SDL_Renderer* renderer = nullptr;
  bool ready = false;
  int framesToDraw = 3;  // ImGui settles over a few frames after each input
  int dialogSerial = 0;
  uint32_t shownDialog = 0;  // the serial of the dialog on screen; 0 none
  std::string lastIndicator;
  bool lastBarShown = false, lastStripShown = false;
  std::vector<char> fieldBuffers[2];
  bool anyMenuOpen = false;
  std::set<SDL_Scancode> enterAsSpace;  // Return keys pressed in an open menu: Space for the overlay until released
  std::set<SDL_Scancode> pressedSinceFrame;  // keys pressed since the last frame
  std::vector<SDL_Event> releasesForNextFrame;
  bool popupShown = false;
  // Keys and buttons whose press the overlay took: their release is taken too, although the menu
  // or dialog that the press closed is gone by then (the game acts on releases, such as Escape's).
  std::set<SDL_Scancode> takenKeys;
  std::set<uint8_t> takenButtons;
  int captureCountdown = -1;  // frames left before a requested capture is written
  GameControllers controllers;
  ImVector<ImWchar> glyphRanges;  // kept while the font atlas may be rebuilt

  Impl(MainWindow& w, UiState& s) : window(w), state(s) {}

  ~Impl() {
    if (!ready) return;
    if (renderer) ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }

  bool start(SDL_Renderer* r, SDL_Window* sdlWindow) {
    if (!sdlWindow) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the UI's layout is kept between runs
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    applyDesktopStyle();
    std::string fontFile = uiFontFile();
    ImFontConfig config;
    config.OversampleH = 1;
    config.PixelSnapH = true;
    // Japanese, with the arrows and shapes that dialogs use ("→" between a name and its new one).
    ImFontGlyphRangesBuilder glyphs;
    glyphs.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    static const ImWchar kArrowsAndShapes[] = {0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
    glyphs.AddRanges(kArrowsAndShapes);
    glyphs.BuildRanges(&glyphRanges);
    if (fontFile.empty() || !io.Fonts->AddFontFromFileTTF(fontFile.c_str(), kFontPixels, &config, glyphRanges.Data))
      io.Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForSDLRenderer(sdlWindow);
    ImGui_ImplSDLRenderer_Init(r);
    renderer = r;
    ready = true;
    return true;
  }

  void drawMenuBar() {
    bool wanted = state.menuBarShown || state.menuStripShown;
    if (!wanted || state.menuBar.empty()) {
      anyMenuOpen = false;
      return;
    }
    if (!ImGui::BeginMainMenuBar()) return;
    bool open = false;
    for (const UiMenu& menu : state.menuBar) {
      std::string title = shownLabel(menu.title);
      if (menu.command != 0) {
        // A command on the bar itself.
        if (ImGui::MenuItem(title.c_str(), nullptr, false, menu.enabled)) state.chosenCommands.push_back(menu.command);
        continue;
      }
      if (!state.menuToOpen.empty() && state.menuToOpen == menu.title) {
        ImGui::OpenPopup(title.c_str());
        state.menuToOpen.clear();
      }
      if (!ImGui::BeginMenu(title.c_str())) continue;
      if (state.closeMenus) ImGui::CloseCurrentPopup();
      open = true;
      for (const UiMenuItem& item : menu.items) {
        if (item.separator) {
          ImGui::Separator();
          continue;
        }
        if (ImGui::MenuItem(item.label.c_str(), nullptr, item.checkable && item.checked, item.enabled))
          state.chosenCommands.push_back(item.command);
        if (!item.tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) showTooltip(item.tooltip);
      }
      ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
    anyMenuOpen = open && !state.closeMenus;
    state.closeMenus = false;
  }

  void drawPopup() {
    if (!state.popup) {
      popupShown = false;
      return;
    }
    if (!popupShown) {
      ImGui::OpenPopup("##popup");
      popupShown = true;
    }
    if (!ImGui::BeginPopup("##popup")) {
      state.popup.reset();  // dismissed by a click elsewhere or Escape
      popupShown = false;
      return;
    }
    for (const UiMenuItem& item : state.popup->items) {
      if (item.separator) {
        ImGui::Separator();
        continue;
      }
      if (ImGui::MenuItem(item.label.c_str(), nullptr, false, item.enabled)) {
        state.chosenCommands.push_back(item.command);
        state.popup.reset();
        popupShown = false;
        break;
      }
    }
    ImGui::EndPopup();
  }

  void drawIndicator() {
    if (state.indicator.empty()) return;
    ImGuiViewport* view = ImGui::GetMainViewport();
    ImVec2 size = ImGui::CalcTextSize(state.indicator.c_str());
    float top = view->Pos.y + static_cast<float>(state.menuBarShown ? kBarHeight : 0) + 8.0f;
    ImVec2 at(view->Pos.x + view->Size.x - size.x - 16.0f, top);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddRectFilled(ImVec2(at.x - 6, at.y - 3), ImVec2(at.x + size.x + 6, at.y + size.y + 3), IM_COL32(0, 0, 0, 150), 4.0f);
    draw->AddText(at, IM_COL32(255, 255, 255, 230), state.indicator.c_str());
  }

  void loadFields(const UiDialog& dialog) {
    for (size_t i = 0; i < 2; ++i) {
      fieldBuffers[i].assign(std::max<size_t>(dialog.maxLength * 3 + 1, 64), 0);
      if (i < dialog.fields.size())
        std::memcpy(fieldBuffers[i].data(), dialog.fields[i].data(), std::min(dialog.fields[i].size(), fieldBuffers[i].size() - 1));
    }
  }

  // Return in a field presses the dialog's default button, as in the system's dialogs.
  static void pressFocusedButton(UiDialog& dialog) {
    if (dialog.focus >= 0 && dialog.focus < static_cast<int>(dialog.buttons.size()))
      dialog.pressed = dialog.buttons[static_cast<size_t>(dialog.focus)].result;
  }

  void drawButtons(UiDialog& dialog) {
    const float width = 96.0f;
    float total = width * static_cast<float>(dialog.buttons.size()) + ImGui::GetStyle().ItemSpacing.x * static_cast<float>(dialog.buttons.size() - 1);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - total));
    for (size_t i = 0; i < dialog.buttons.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      const UiButton& button = dialog.buttons[i];
      // A dialog with fields opens with its first field taking the keys; the others with the focused button.
      if (static_cast<int>(i) == dialog.focus && ImGui::IsWindowAppearing() && dialog.fields.empty())
        ImGui::SetKeyboardFocusHere();
      if (ImGui::Button(shownLabel(button.label).c_str(), ImVec2(width, 0))) dialog.pressed = button.result;
    }
    // Return presses the focused button when no field is being edited; Escape the last one (no, cancel, close).
    if (!ImGui::IsAnyItemActive()) {
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) pressFocusedButton(dialog);
      // The rename dialog has no cancel: Escape does nothing there.
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) && dialog.kind != UiDialog::Rename)
        dialog.pressed = dialog.buttons.back().result;
    }
  }

  // The rename dialog as a game's module lays it out: its prompt, then a row per name with the
  // label, the current name in a sunken box, the arrow and the field for the new name.
  void drawLaidOutRename(UiDialog& dialog) {
    if (dialog.width > 0) ImGui::Dummy(ImVec2(static_cast<float>(dialog.width), 0));
    if (!dialog.text.empty()) ImGui::TextUnformatted(dialog.text.c_str());
    float labelWidth = 0;
    for (const std::string& label : dialog.fieldLabels) labelWidth = std::max(labelWidth, ImGui::CalcTextSize(label.c_str()).x);
    const float noteWidth = dialog.noteWidth > 0 ? static_cast<float>(dialog.noteWidth) : 120.0f;
    const float fieldWidth = dialog.fieldWidth > 0 ? static_cast<float>(dialog.fieldWidth) : 120.0f;
    for (size_t i = 0; i < 2 && i < dialog.fields.size(); ++i) {
      const float left = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(dialog.fieldLabels[i].c_str());
      ImGui::SameLine(left + labelWidth + ImGui::GetStyle().ItemSpacing.x);
      std::vector<char> note(dialog.fieldNotes[i].begin(), dialog.fieldNotes[i].end());
      note.push_back(0);
      ImGui::SetNextItemWidth(noteWidth);
      ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
      ImGui::InputText(("##note" + std::to_string(i)).c_str(), note.data(), note.size(), ImGuiInputTextFlags_ReadOnly);
      ImGui::PopStyleColor();
      ImGui::SameLine();
      ImGui::TextUnformatted(dialog.arrow.c_str());
      ImGui::SameLine();
      if (i == 0 && ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
      ImGui::SetNextItemWidth(fieldWidth);
      if (ImGui::InputText(("##field" + std::to_string(i)).c_str(), fieldBuffers[i].data(), fieldBuffers[i].size(),
                           ImGuiInputTextFlags_EnterReturnsTrue))
        pressFocusedButton(dialog);
      dialog.fields[i] = fieldBuffers[i].data();
    }
  }

  void drawDialogBody(UiDialog& dialog) {
    switch (dialog.kind) {
      case UiDialog::Message:
      case UiDialog::YesNo:
        ImGui::Dummy(ImVec2(280, 0));
        ImGui::TextUnformatted(dialog.text.c_str());
        ImGui::Dummy(ImVec2(0, 6));
        break;
      case UiDialog::Version: {
        // A read-only text box as large as its text, within the window.
        std::vector<char> text(dialog.text.begin(), dialog.text.end());
        text.push_back(0);
        ImVec2 need = ImGui::CalcTextSize(dialog.text.c_str());
        ImVec2 room = ImGui::GetMainViewport()->Size;
        ImVec2 size(std::clamp(need.x + 40.0f, 360.0f, std::max(360.0f, room.x - 80.0f)),
                    std::clamp(need.y + 24.0f, 120.0f, std::max(120.0f, room.y - 160.0f)));
        ImGui::InputTextMultiline("##text", text.data(), text.size(), size, ImGuiInputTextFlags_ReadOnly);
        break;
      }
      case UiDialog::Rename:
        if (!dialog.arrow.empty()) {
          drawLaidOutRename(dialog);
          break;
        }
        for (size_t i = 0; i < 2 && i < dialog.fields.size(); ++i) {
          ImGui::TextUnformatted(dialog.fieldLabels[i].c_str());
          ImGui::TextDisabled("現在: %s", dialog.fieldNotes[i].c_str());
          std::string id = "##field" + std::to_string(i);
          if (i == 0 && ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
          ImGui::SetNextItemWidth(300);
          if (ImGui::InputText(id.c_str(), fieldBuffers[i].data(), fieldBuffers[i].size(), ImGuiInputTextFlags_EnterReturnsTrue))
            pressFocusedButton(dialog);
          dialog.fields[i] = fieldBuffers[i].data();
        }
        break;
      case UiDialog::SaveFile: {
        ImGui::TextUnformatted("保存する場所: ゲームのフォルダー");
        if (ImGui::BeginListBox("##files", ImVec2(420, 150))) {
          for (const std::string& name : dialog.listing)
            if (ImGui::Selectable(name.c_str(), dialog.fields[0] == name)) {
              dialog.fields[0] = name;
              loadFields(dialog);
            }
          ImGui::EndListBox();
        }
        ImGui::TextUnformatted(dialog.fieldLabels[0].c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(330);
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        if (ImGui::InputText("##name", fieldBuffers[0].data(), fieldBuffers[0].size(), ImGuiInputTextFlags_EnterReturnsTrue))
          pressFocusedButton(dialog);
        dialog.fields[0] = fieldBuffers[0].data();
        ImGui::Text("ファイルの種類: %s", dialog.text.c_str());
        break;
      }
    }
  }

  void drawDialog() {
    if (!state.dialog || state.dialog->answered) {
      shownDialog = 0;
      return;
    }
    UiDialog& dialog = *state.dialog;
    std::string id = dialog.caption + "##dialog" + std::to_string(dialogSerial);
    if (shownDialog != dialog.serial) {
      // A new dialog: a new popup, with its fields loaded.
      shownDialog = dialog.serial;
      ++dialogSerial;
      id = dialog.caption + "##dialog" + std::to_string(dialogSerial);
      loadFields(dialog);
      ImGui::OpenPopup(id.c_str());
    }
    ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(view->Pos.x + view->Size.x * 0.5f, view->Pos.y + view->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    pushTitleText();
    // No frame line under the title bar: the blue bar ends the title cleanly.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    bool open = ImGui::BeginPopupModal(id.c_str(), nullptr,
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    if (!open) return;
    drawDialogBody(dialog);
    drawButtons(dialog);
    ImGui::EndPopup();
  }
};

UiOverlay::UiOverlay(MainWindow& window, UiState& state) : impl_(std::make_unique<Impl>(window, state)) {}
UiOverlay::~UiOverlay() = default;

bool UiOverlay::handleEvent(const SDL_Event& event) {
  Impl& im = *impl_;
  bool dialogOpen = im.state.dialog && !im.state.dialog->answered;
  int px = 0, py = 0;
  im.window.pointerPosition(px, py);
  ControllerAction pad;
  if (im.controllers.translate(event, px, py, dialogOpen, pad)) {
    im.framesToDraw = 3;
    for (const WindowEvent& e : pad.events)
      if (!dialogOpen) im.window.feedEvent(e);
    if (dialogOpen && pad.dialogButton == 1)
      im.state.dialog->pressed = im.state.dialog->buttons[static_cast<size_t>(im.state.dialog->focus)].result;
    if (dialogOpen && pad.dialogButton == 2 && im.state.dialog->kind != UiDialog::Rename)
      im.state.dialog->pressed = im.state.dialog->buttons.back().result;
    if (pad.openMenu && !dialogOpen && !im.state.menuBar.empty()) {
      im.state.menuToOpen = im.state.menuBar.front().title;
      if (im.window.fullScreen()) im.state.menuStripShown = true;
    }
    return true;
  }
  if (!im.ready) return false;
  // A button's mnemonic presses it; while a field takes the keys, only with Alt.
  if (dialogOpen && event.type == SDL_KEYDOWN && !event.key.repeat &&
      ((event.key.keysym.mod & KMOD_ALT) || !ImGui::GetIO().WantTextInput)) {
    if (int result = mnemonicButton(*im.state.dialog, event.key.keysym.sym); result >= 0) {
      im.state.dialog->pressed = result;
      im.takenKeys.insert(event.key.keysym.scancode);
      im.framesToDraw = 3;
      return true;
    }
  }
  // Alt with a menu's letter opens that menu, as on the system's menu bars.
  if (!dialogOpen && !im.state.popup && event.type == SDL_KEYDOWN && !event.key.repeat && (event.key.keysym.mod & KMOD_ALT)) {
    for (const UiMenu& menu : im.state.menuBar) {
      if (menu.command != 0 || !isMnemonic(menu.title, event.key.keysym.sym)) continue;
      im.state.menuToOpen = menu.title;
      if (im.window.fullScreen()) im.state.menuStripShown = true;
      im.takenKeys.insert(event.key.keysym.scancode);
      im.framesToDraw = 3;
      return true;
    }
  }
  // In an open menu Return chooses the highlighted item, as Space does for the overlay's menus.
  SDL_Event forOverlay = event;
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    const SDL_Scancode code = event.key.keysym.scancode;
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (enter && event.type == SDL_KEYDOWN && (im.anyMenuOpen || im.state.popup)) im.enterAsSpace.insert(code);
    if (enter && im.enterAsSpace.count(code)) {
      forOverlay.key.keysym.scancode = SDL_SCANCODE_SPACE;
      forOverlay.key.keysym.sym = SDLK_SPACE;
      if (event.type == SDL_KEYUP) im.enterAsSpace.erase(code);
    }
  }
  // A key pressed and released before the overlay drew a frame would never be seen down (an
  // on-screen keyboard sends both at once): its release waits for the next frame.
  if (forOverlay.type == SDL_KEYDOWN) im.pressedSinceFrame.insert(forOverlay.key.keysym.scancode);
  if (forOverlay.type == SDL_KEYUP && im.pressedSinceFrame.count(forOverlay.key.keysym.scancode))
    im.releasesForNextFrame.push_back(forOverlay);
  else
    ImGui_ImplSDL2_ProcessEvent(&forOverlay);
  if (!isInputEvent(event.type)) return false;
  im.framesToDraw = 3;
  if (event.type == SDL_KEYUP) return im.takenKeys.erase(event.key.keysym.scancode) > 0;
  if (event.type == SDL_MOUSEBUTTONUP && im.takenButtons.erase(event.button.button) > 0) return true;
  bool taken = takesEvent(event);
  if (taken && event.type == SDL_KEYDOWN) im.takenKeys.insert(event.key.keysym.scancode);
  if (taken && event.type == SDL_MOUSEBUTTONDOWN) im.takenButtons.insert(event.button.button);
  return taken;
}

bool UiOverlay::takesEvent(const SDL_Event& event) {
  Impl& im = *impl_;
  // A dialog is modal: the game sees no input while it is open.
  if (im.state.dialog && !im.state.dialog->answered) return true;
  // So is a popup menu, until it is chosen from or dismissed.
  if (im.state.popup) return true;
  ImGuiIO& io = ImGui::GetIO();
  bool mouse = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
               event.type == SDL_MOUSEWHEEL;
  if (mouse) {
    int y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.type == SDL_MOUSEWHEEL ? 0 : event.button.y;
    bool onBar = (im.state.menuBarShown || im.state.menuStripShown) && event.type != SDL_MOUSEWHEEL && y < kBarHeight;
    // Motion always reaches the game too (the full-screen strip follows the pointer).
    if (event.type == SDL_MOUSEMOTION) return false;
    return im.anyMenuOpen || onBar || (io.WantCaptureMouse && event.type != SDL_MOUSEWHEEL);
  }
  // Keys go to an open menu (arrows, Return, Escape) instead of the game; Escape closes it.
  if (!im.anyMenuOpen || event.type != SDL_KEYDOWN) return false;
  if (event.key.keysym.sym == SDLK_ESCAPE) im.state.closeMenus = true;
  return true;
}

int UiOverlay::topStripHeight() const { return impl_->state.menuBarShown ? kBarHeight : 0; }

bool UiOverlay::needsRedraw() const {
  const Impl& im = *impl_;
  const UiState& s = im.state;
  return im.framesToDraw > 0 || im.anyMenuOpen || s.popup || (s.dialog && !s.dialog->answered) || !s.menuToOpen.empty() ||
         !s.capturePath.empty() || s.closeMenus || s.indicator != im.lastIndicator || s.menuBarShown != im.lastBarShown ||
         s.menuStripShown != im.lastStripShown;
}

void UiOverlay::dropRenderer() {
  Impl& im = *impl_;
  if (!im.renderer) return;
  ImGui_ImplSDLRenderer_Shutdown();  // the font texture goes with the renderer
  im.renderer = nullptr;
}

void UiOverlay::draw(SDL_Renderer* renderer, SDL_Window* window) {
  Impl& im = *impl_;
  if (!im.ready && !im.start(renderer, window)) return;
  if (im.renderer != renderer) {
    if (im.renderer) ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDLRenderer_Init(renderer);
    im.renderer = renderer;
  }
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  im.drawMenuBar();
  im.drawPopup();
  im.drawDialog();
  im.drawIndicator();
  ImGui::Render();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  // This frame saw the keys down: their quick releases count from the next one on.
  im.pressedSinceFrame.clear();
  for (SDL_Event& release : im.releasesForNextFrame) ImGui_ImplSDL2_ProcessEvent(&release);
  im.releasesForNextFrame.clear();
  if (im.framesToDraw > 0) --im.framesToDraw;
  im.lastIndicator = im.state.indicator;
  im.lastBarShown = im.state.menuBarShown;
  im.lastStripShown = im.state.menuStripShown;
  // A menu or dialog opened for a screenshot takes a few frames to lay itself out.
  if (!im.state.capturePath.empty()) {
    if (im.captureCountdown < 0) im.captureCountdown = 3;
    if (im.captureCountdown-- == 0) {
      im.state.captureWritten = writeOutputPng(renderer, im.state.capturePath);
      im.state.capturePath.clear();
      im.captureCountdown = -1;
    }
  }
}

}  // namespace platform
