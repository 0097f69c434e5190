/*
 * Draws the debug tools in an SDL window with its own renderer and ImGui context, and writes what
 * the user does there back into the shared DebugWindowState. open makes the window, takeEvent
 * feeds it input, and each draw builds one frame of four panes; all three put the previous ImGui
 * context back afterwards. The buttons do not act on the engine themselves, they only set request
 * flags. Controls also note where they were drawn, and drive uses these places to queue clicks and
 * typing, one step per frame. Before a successful open, takeEvent and draw do nothing.
 */
#include "platform/debug_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/font.h"
#include "platform/sjis.h"

namespace platform {
namespace {

constexpr float kFontPixels = 14.0f;
// Indexed by DebugPane, so the order must match the enum. ImGui also tells windows apart by title,
// so no two may be alike.
const char* const kPaneTitles[DebugPaneCount] = {"コントロールダイアログ", "状況", "トレース", "キャラクタリスト"};

// The panes' places when none is kept: control top right, characters below it, status bottom
// right, trace bottom left, as fractions of the tools window.
DebugPanePlacement defaultPlacement(int pane, int width, int height) {
  // In a window of 801 by 600, half is 400 and upper 360: the control pane gets {400, 0, 401, 360}
  // and the character pane {400, 360, 401, 240}. Taking the remainder rather than a second half
  // leaves no gap at the right or bottom edge.
  int half = width / 2, upper = height * 3 / 5;
  switch (pane) {
    case ControlPane: return {half, 0, width - half, upper, true};
    case CharacterPane: return {half, upper, width - half, height - upper, true};
    case StatusPane: return {0, upper, half, height - upper, true};
    default: return {0, 0, half, upper, true};
  }
}

ImVec4 levelColour(int level) {
  switch (level) {
    case 2: return ImVec4(0.80f, 0.10f, 0.10f, 1.0f);
    case 1: return ImVec4(0.85f, 0.60f, 0.00f, 1.0f);
    default: return ImVec4(0.15f, 0.35f, 0.80f, 1.0f);
  }
}

// The level's icon: a filled disc in its colour with its letter.
void levelIcon(int level) {
  const char* letters[] = {"i", "!", "x"};
  ImVec2 at = ImGui::GetCursorScreenPos();
  float size = ImGui::GetTextLineHeight();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImVec2 centre(at.x + size / 2, at.y + size / 2);
  draw->AddCircleFilled(centre, size / 2 - 1, ImGui::GetColorU32(levelColour(level)));
  const char* letter = letters[std::clamp(level, 0, 2)];
  ImVec2 textSize = ImGui::CalcTextSize(letter);
  draw->AddText(ImVec2(centre.x - textSize.x / 2, centre.y - textSize.y / 2), IM_COL32_WHITE, letter);
  ImGui::Dummy(ImVec2(size, size));
  ImGui::SameLine();
}

}  // namespace

struct DebugWindow::Impl {
  explicit Impl(DebugWindowState& s) : state(s) {}
  DebugWindowState& state;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ImGuiContext* context = nullptr;
  uint32_t windowId = 0;
  std::map<std::string, std::array<char, 256>> fields;  // UTF-8 edit buffers by field id
  size_t shownTraceLines = 0;
  size_t shownSpanStart = SIZE_MAX;
  std::string snapshotPath;
  // Where each labelled control was drawn in the last frame, and the driven input still to come:
  // the mouse down over a control, up again, and text typed into it.
  struct DrivenStep {
    enum Kind { Down, Up, Type } kind;
    ImVec2 at;
    std::string text;
  };
  std::map<std::string, std::pair<ImVec2, ImVec2>> controls;
  std::deque<DrivenStep> driven;

  // Reads the rectangle of the last item drawn, so it has to be called right after its control.
  // Two controls under one label would share an entry, and the later one would win.
  void noteControl(const char* label) { controls[label] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

  // After the backend has read the real mouse: the next driven step takes its place for a frame.
  void applyDrivenStep() {
    if (driven.empty()) return;
    DrivenStep step = driven.front();
    driven.pop_front();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = step.at;
    // Set on every step, so the button is up on Up and Type alike, whatever the real mouse does.
    // Text reaches the field that an earlier click made active.
    io.MouseDown[0] = step.kind == DrivenStep::Down;
    if (step.kind == DrivenStep::Type) io.AddInputCharactersUTF8(step.text.c_str());
  }

  // The tools' ImGui context is current while it runs; the game window's is restored after.
  struct ContextScope {
    explicit ContextScope(ImGuiContext* mine) : before(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(mine); }
    ~ContextScope() { ImGui::SetCurrentContext(before); }
    ImGuiContext* before;
  };

  void editField(const char* id, const char* label, std::string& sjisValue, float width) {
    // The value goes one way at a time. While the user types, the buffer is converted into
    // sjisValue; once the field is not active, sjisValue refills the buffer each frame, which is
    // how a value set elsewhere, such as by a click on a variable row, comes to show. An active
    // field without a change is left alone, so that its text is not replaced during editing. The
    // buffer holds 255 bytes of UTF-8 and a zero; snprintf cuts a longer value.
    std::array<char, 256>& buffer = fields[id];
    ImGui::SetNextItemWidth(width);
    bool edited = ImGui::InputText(id, buffer.data(), buffer.size());
    noteControl(label);
    if (edited) {
      sjisValue = utf8ToSjis(buffer.data());
    } else if (!ImGui::IsItemActive()) {
      std::string shown = sjisToUtf8(sjisValue);
      std::snprintf(buffer.data(), buffer.size(), "%s", shown.c_str());
    }
  }

  // Notes where a control was drawn; passes on whether it was pressed.
  bool pressed(bool wasPressed, const char* label) {
    noteControl(label);
    return wasPressed;
  }

  bool beginPane(int pane) {
    // The placement flows in once and out every frame. ImGuiCond_Once applies it only the first
    // time; from then on ImGui owns the position and size, and they are copied back into
    // state.panes so that the user's moves are kept. Callers must call ImGui::End even when this
    // returns false, as it does for a collapsed pane.
    DebugPanePlacement& place = state.panes[pane];
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(place.left), static_cast<float>(place.top)), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(place.width), static_cast<float>(place.height)), ImGuiCond_Once);
    ImGui::SetNextWindowCollapsed(!place.shown, ImGuiCond_Once);
    // No close button: the panes stay while the game runs.
    bool open = ImGui::Begin(kPaneTitles[pane], nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    place = {static_cast<int>(pos.x), static_cast<int>(pos.y), static_cast<int>(size.x), static_cast<int>(size.y),
             !ImGui::IsWindowCollapsed()};
    return open;
  }

  void drawControl() {
    if (beginPane(ControlPane)) {
      // Read once per frame, so both disabled blocks agree even when the pause box between them is
      // clicked. The box itself stays outside them: inside, a running game could not be paused
      // from here.
      bool editable = state.paused;
      ImGui::BeginDisabled(!editable);
      editField("##file", "ファイル", state.fileField, 200);
      ImGui::SameLine();
      if (pressed(ImGui::Button("ファイル参照"), "ファイル参照")) ImGui::OpenPopup("files");
      if (ImGui::BeginPopup("files")) {
        for (const std::string& name : state.scenarioFiles)
          if (ImGui::Selectable(sjisToUtf8(name).c_str())) state.fileField = name;
        ImGui::EndPopup();
      }
      ImGui::SameLine();
      if (pressed(ImGui::Button("スタート"), "スタート")) state.startRequested = true;
      ImGui::EndDisabled();
      ImGui::SameLine();
      if (pressed(ImGui::Checkbox("一時停止", &state.paused), "一時停止")) state.pauseChanged = true;
      ImGui::SameLine();
      if (pressed(ImGui::Button("強制終了"), "強制終了")) state.quitRequested = true;
      ImGui::Text("%s", sjisToUtf8(state.scenarioFile).c_str());
      if (state.scenarioChanged) {
        ImGui::TextUnformatted("ファイルが変更されました。変数はそのままで:");
        ImGui::SameLine();
        if (pressed(ImGui::Button("最初から再開"), "最初から再開")) {
          state.restartRequested = true;
          state.restartAtLabel = false;
        }
        ImGui::SameLine();
        if (pressed(ImGui::Button("最後のラベルから再開"), "最後のラベルから再開")) {
          state.restartRequested = true;
          state.restartAtLabel = true;
        }
      }

      ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                              ImGuiTableFlags_Resizable;
      // Keeps the height of three rows free below the list for the editing fields: with 300 pixels
      // left and rows of 24 the list gets 228. In a low pane it stops shrinking at 60.
      float listHeight = std::max(60.0f, ImGui::GetContentRegionAvail().y - 3 * ImGui::GetFrameHeightWithSpacing());
      if (ImGui::BeginTable("variables", 3, flags, ImVec2(0, listHeight))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("変数名");
        ImGui::TableSetupColumn(" 種別 ");
        ImGui::TableSetupColumn("内容");
        ImGui::TableHeadersRow();
        for (const DebugWindowState::VariableRow& row : state.variables) {
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          std::string name = sjisToUtf8(row.name);
          // A click on a row copies it into the editing fields.
          if (ImGui::Selectable(name.c_str(), false, ImGuiSelectableFlags_SpanAllColumns)) {
            state.nameField = row.name;
            state.valueField = row.content;
            state.stringKind = row.isString;
            state.numberKind = !row.isString;
          }
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(row.isString ? "文字列" : "数値");
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(sjisToUtf8(row.content).c_str());
        }
        ImGui::EndTable();
      }
      ImGui::BeginDisabled(!editable);
      ImGui::TextUnformatted("変数名");
      ImGui::SameLine();
      editField("##name", "変数名", state.nameField, 120);
      ImGui::SameLine();
      if (pressed(ImGui::RadioButton("文字列変数", state.stringKind), "文字列変数")) {
        state.stringKind = true;
        state.numberKind = false;
      }
      ImGui::SameLine();
      if (pressed(ImGui::RadioButton("数値変数", state.numberKind), "数値変数")) {
        state.numberKind = true;
        state.stringKind = false;
      }
      ImGui::TextUnformatted("値");
      ImGui::SameLine();
      editField("##value", "値", state.valueField, 200);
      ImGui::SameLine();
      if (pressed(ImGui::Button("代入"), "代入")) state.assignRequested = true;
      ImGui::EndDisabled();
    }
    ImGui::End();
  }

  void drawStatus() {
    if (beginPane(StatusPane)) {
      if (pressed(ImGui::Button("ﾌｧｲﾙへ保存"), "ﾌｧｲﾙへ保存")) state.saveRequested = true;
      ImGui::BeginChild("lines", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
      // Only the rows in view are converted and drawn, which keeps a long list cheap. The clipper
      // measures one row and takes the others to be as high, so it relies on rows of equal height.
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(state.traceLines.size()));
      while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const DebugWindowState::TraceRow& row = state.traceLines[static_cast<size_t>(i)];
          levelIcon(row.level);
          ImGui::TextUnformatted(sjisToUtf8(row.text).c_str());
        }
      }
      // A new line is scrolled into view.
      if (state.traceLines.size() != shownTraceLines) ImGui::SetScrollHereY(1.0f);
      // Only a changed count scrolls, so between new lines the user can read further up. A
      // collapsed pane does not get here, and lines added meanwhile scroll into view when it opens
      // again.
      shownTraceLines = state.traceLines.size();
      ImGui::EndChild();
    }
    ImGui::End();
  }

  void drawTrace() {
    if (beginPane(TracePane)) {
      const std::string& text = state.scenarioText;
      // Offsets count CP932 bytes of the text and are cut to its size: with 100 bytes, a start of
      // 90 and a length of 30 give 90 to 100, shown as a length of 10.
      size_t spanStart = std::min(state.spanStart, text.size());
      size_t spanEnd = std::min(spanStart + state.spanLength, text.size());
      ImGui::TextUnformatted("コールスタック");
      ImGui::SameLine();
      ImGui::SetNextItemWidth(-1);
      std::string top = state.callStack.empty() ? std::string() : sjisToUtf8(state.callStack.front());
      if (ImGui::BeginCombo("##callstack", top.c_str())) {
        for (const std::string& entry : state.callStack) ImGui::Selectable(sjisToUtf8(entry).c_str(), false);
        ImGui::EndCombo();
      }
      // The span as the trace window's title gives it: file, start, length, end, text length.
      ImGui::Text("ﾄﾚｰｽ:%s/%5zu+%3zu～%5zu/%5zu", sjisToUtf8(state.scenarioFile).c_str(), spanStart,
                  spanEnd - spanStart, spanEnd, text.size());
      ImGui::BeginChild("text", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
      drawScenarioText(text, spanStart, spanEnd);
      ImGui::EndChild();
    }
    ImGui::End();
  }

  // The text line by line; the part of the executing span on each line is drawn highlighted.
  void drawScenarioText(const std::string& text, size_t spanStart, size_t spanEnd) {
    ImU32 highlight = IM_COL32(160, 200, 255, 255);
    size_t line = 0, spanLine = 0;
    float spanX = 0, spanWidth = 0;  // where the span starts on its line, and its width
    float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    // The <= gives an empty text, or one that ends in a newline, its last empty line, so a span at
    // the very end has a line to belong to. In "ab\r\ncd" the lines start at 0 and 4; the next
    // start, 7, is past the size of 6 and ends the loop.
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      size_t shownEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
      // `end` is included, so a span that starts on the newline belongs to the line before it; the
      // next line begins at end + 1, so no two lines claim it. The widths are measured only for a
      // new span.
      if (spanStart >= start && spanStart <= end) {
        spanLine = line;
        if (spanStart != shownSpanStart) {
          size_t a = std::min(spanStart, shownEnd), b = std::clamp(spanEnd, a, shownEnd);
          spanX = ImGui::CalcTextSize(sjisToUtf8(std::string_view(text).substr(start, a - start)).c_str()).x;
          spanWidth = ImGui::CalcTextSize(sjisToUtf8(std::string_view(text).substr(a, b - a)).c_str()).x;
        }
      }
      float y = ImGui::GetCursorPosY();
      bool visible = y + lineHeight >= ImGui::GetScrollY() && y <= ImGui::GetScrollY() + ImGui::GetWindowHeight();
      if (!visible) {
        // An unseen line skips the conversion from CP932 but takes up the same height, so the
        // vertical scroll range and the positions of later lines stay right.
        ImGui::Dummy(ImVec2(1, ImGui::GetTextLineHeight()));
      } else {
        // Both ends are clamped to this line, so a line outside the span gets an empty `inside`.
        // For a span from 1 to 5 in "ab\r\ncd", the first line highlights "b" (1 to 2) and the
        // second "c" (4 to 5).
        size_t a = std::clamp(spanStart, start, shownEnd), b = std::clamp(spanEnd, start, shownEnd);
        std::string before = sjisToUtf8(std::string_view(text).substr(start, a - start));
        std::string inside = sjisToUtf8(std::string_view(text).substr(a, b - a));
        std::string after = sjisToUtf8(std::string_view(text).substr(b, shownEnd - b));
        ImGui::TextUnformatted(before.c_str());
        if (!inside.empty()) {
          ImGui::SameLine(0, 0);
          ImVec2 at = ImGui::GetCursorScreenPos(), size = ImGui::CalcTextSize(inside.c_str());
          ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), highlight);
          ImGui::TextUnformatted(inside.c_str());
        }
        if (!after.empty()) {
          ImGui::SameLine(0, 0);
          ImGui::TextUnformatted(after.c_str());
        }
      }
      ++line;
      start = end + 1;
    }
    // A new span is scrolled into view, down to its line and across to it on a long line.
    if (spanStart != shownSpanStart) {
      ImGui::SetScrollY(std::max(0.0f, static_cast<float>(spanLine) * lineHeight - ImGui::GetWindowHeight() / 2));
      float width = ImGui::GetWindowWidth(), left = ImGui::GetScrollX();
      if (spanX < left || spanX + spanWidth > left + width) ImGui::SetScrollX(std::max(0.0f, spanX - width / 4));
      shownSpanStart = spanStart;
    }
  }

  void drawCharacters() {
    if (beginPane(CharacterPane)) {
      ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
      if (ImGui::BeginTable("characters", 4, flags)) {
        ImGui::TableSetupColumn("順");
        ImGui::TableSetupColumn("位置");
        ImGui::TableSetupColumn("ｴｲﾘｱｽ");
        ImGui::TableSetupColumn("ﾌｧｲﾙ");
        ImGui::TableHeadersRow();
        for (size_t i = 0; i < state.characters.size(); ++i) {
          const DebugWindowState::CharacterRow& row = state.characters[i];
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          ImGui::Text("%zu", i);
          ImGui::TableNextColumn();
          ImGui::Text("%d", row.x);
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(sjisToUtf8(row.alias).c_str());
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(sjisToUtf8(row.imageName).c_str());
        }
        ImGui::EndTable();
      }
    }
    ImGui::End();
  }

  // Reads the frame just drawn, at the renderer's size in pixels. A failure is not reported, and
  // draw clears the path all the same, so a request is tried once.
  void writeSnapshot() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!surface) return;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, surface->pixels, surface->pitch) == 0)
      SDL_SaveBMP(surface, snapshotPath.c_str());
    SDL_FreeSurface(surface);
  }
};

DebugWindow::DebugWindow(DebugWindowState& state) : impl_(std::make_unique<Impl>(state)) {}

// Takes down what open made, and copes with an open that stopped halfway. The backends shut down
// with their context current; the scope then ends and restores the earlier context before this one
// is destroyed. The renderer goes before its window.
DebugWindow::~DebugWindow() {
  if (impl_->context) {
    Impl::ContextScope scope(impl_->context);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  if (impl_->context) ImGui::DestroyContext(impl_->context);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}

bool DebugWindow::open(const std::string& titleUtf8, int x, int y, int width, int height) {
  Impl& im = *impl_;
  im.window = SDL_CreateWindow(titleUtf8.c_str(), x, y, width, height, SDL_WINDOW_RESIZABLE);
  if (!im.window) return false;
  im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
  // A failure up to here leaves context null, which turns takeEvent and draw into no-ops; the
  // destructor still frees the window.
  if (!im.renderer) return false;
  im.windowId = SDL_GetWindowID(im.window);
  for (int pane = 0; pane < DebugPaneCount; ++pane)
    if (im.state.panes[pane].width <= 0 || im.state.panes[pane].height <= 0)
      im.state.panes[pane] = defaultPlacement(pane, width, height);

  ImGuiContext* before = ImGui::GetCurrentContext();
  im.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(im.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the placements go to the settings store instead
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  // One-pixel lines on whole pixels, as in the game window's menus.
  ImGui::GetStyle().AntiAliasedLines = false;
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  std::string fontFile = uiFontFile();
  if (fontFile.empty() ||
      !io.Fonts->AddFontFromFileTTF(fontFile.c_str(), kFontPixels, nullptr, io.Fonts->GetGlyphRangesJapanese()))
    io.Fonts->AddFontDefault();
  ImGui_ImplSDL2_InitForSDLRenderer(im.window);
  ImGui_ImplSDLRenderer_Init(im.renderer);
  ImGui::SetCurrentContext(before);
  return true;
}

bool DebugWindow::takeEvent(const SDL_Event& event) {
  Impl& im = *impl_;
  if (!im.context) return false;
  uint32_t id = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    case SDL_KEYDOWN: case SDL_KEYUP: id = event.key.windowID; break;
    case SDL_TEXTINPUT: id = event.text.windowID; break;
    case SDL_TEXTEDITING: id = event.edit.windowID; break;
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
    default: return false;
  }
  if (id != im.windowId) return false;
  // Its close button does nothing: the tools close with the game.
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
  Impl::ContextScope scope(im.context);
  ImGui_ImplSDL2_ProcessEvent(&event);
  return true;
}

void DebugWindow::draw() {
  Impl& im = *impl_;
  if (!im.context) return;
  Impl::ContextScope scope(im.context);
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The order matters: the backend sets the real mouse first and the driven step replaces it,
  // before NewFrame turns the input into clicks. controls is emptied only now, so that drive can
  // look up the last frame's places between two frames.
  im.applyDrivenStep();
  im.controls.clear();
  ImGui::NewFrame();
  im.drawControl();
  im.drawStatus();
  im.drawTrace();
  im.drawCharacters();
  ImGui::Render();
  SDL_SetRenderDrawColor(im.renderer, 200, 200, 200, 255);
  SDL_RenderClear(im.renderer);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  // Read back before presenting: afterwards the back buffer's content is undefined.
  if (!im.snapshotPath.empty()) {
    im.writeSnapshot();
    im.snapshotPath.clear();
  }
  SDL_RenderPresent(im.renderer);
}

void DebugWindow::snapshotNextFrame(const std::string& bmpPath) { impl_->snapshotPath = bmpPath; }

// ImGui sees a click as a press in one frame and a release in a later one, so they are separate
// steps and typing comes a frame after: three draws in all with text. A control from (10, 20) to
// (110, 40) is pressed at (60, 30). A control that the last frame did not draw, such as one in a
// collapsed pane, is not found and gives false.
bool DebugWindow::drive(const std::string& labelUtf8, const std::string& textUtf8) {
  Impl& im = *impl_;
  auto control = im.controls.find(labelUtf8);
  if (control == im.controls.end()) return false;
  const auto& [from, to] = control->second;
  ImVec2 centre((from.x + to.x) / 2, (from.y + to.y) / 2);
  im.driven.push_back({Impl::DrivenStep::Down, centre, ""});
  im.driven.push_back({Impl::DrivenStep::Up, centre, ""});
  if (!textUtf8.empty()) im.driven.push_back({Impl::DrivenStep::Type, centre, textUtf8});
  return true;
}

bool DebugWindow::driving() const { return !impl_->driven.empty(); }

}  // namespace platform
