#include "platform/message_box.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/sjis.h"
#include "platform/tool_window.h"

namespace platform {
namespace {

constexpr float kMargin = 16.0f, kIconSize = 32.0f, kGap = 12.0f, kButtonWidth = 96.0f;
constexpr float kTextMaxWidth = 600.0f;  // longer lines (a long file name) are folded

struct Button {
  const char* label;
  MessageAnswer answer;
};

// The sign beside the text: a red cross, a yellow exclamation mark or a blue "i".
void drawIcon(MessageIcon icon, ImVec2 at) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImVec2 centre(at.x + kIconSize / 2, at.y + kIconSize / 2);
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  const char* mark = icon == MessageIcon::error ? "×" : icon == MessageIcon::warning ? "!" : "i";
  if (icon == MessageIcon::warning) {
    draw->AddTriangleFilled(ImVec2(centre.x, at.y), ImVec2(at.x + kIconSize, at.y + kIconSize),
                            ImVec2(at.x, at.y + kIconSize), IM_COL32(240, 190, 0, 255));
  } else {
    draw->AddCircleFilled(centre, kIconSize / 2,
                          icon == MessageIcon::error ? IM_COL32(210, 40, 40, 255) : IM_COL32(40, 100, 210, 255));
  }
  ImVec2 size = ImGui::CalcTextSize(mark);
  float dy = icon == MessageIcon::warning ? 4.0f : 0.0f;
  draw->AddText(ImVec2(centre.x - size.x / 2, centre.y - size.y / 2 + dy),
                icon == MessageIcon::warning ? IM_COL32(0, 0, 0, 255) : white, mark);
}

MessageAnswer answerToStderr(const std::string& caption, const std::string& text, bool question) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return question ? MessageAnswer::cancel : MessageAnswer::ok;
}

}  // namespace

MessageAnswer showMessageBox(const std::string& captionSjis, const std::string& textSjis, MessageIcon icon,
                             MessageButtons buttons) {
  return showMessageBox(captionSjis, textSjis, icon, buttons, MessageBoxRehearsal{});
}

// Drawn by the tool itself in its Japanese font: the system's boxes on X11 draw with the core
// fonts, which lack Japanese glyphs on most desktops.
MessageAnswer showMessageBox(const std::string& captionSjis, const std::string& textSjis, MessageIcon icon,
                             MessageButtons buttons, const MessageBoxRehearsal& rehearsal) {
  const std::string caption = sjisToUtf8(captionSjis);
  const std::string text = sjisToUtf8(textSjis);
  const bool question = buttons == MessageButtons::retryCancel;
  const std::vector<Button> row = question ? std::vector<Button>{{"再試行", MessageAnswer::retry},
                                                                 {"キャンセル", MessageAnswer::cancel}}
                                           : std::vector<Button>{{"OK", MessageAnswer::ok}};
  // Return takes the first button, Escape and closing the window the last.
  const MessageAnswer onReturn = row.front().answer, onEscape = row.back().answer;

  ToolWindow window;
  if (!window.open(caption, 320, 140, true)) return answerToStderr(caption, text, question);

  bool answered = false;
  MessageAnswer answer = onEscape;
  int wantWidth = 320, wantHeight = 140, width = 320, height = 140;
  auto draw = [&] {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->Pos);
    ImGui::SetNextWindowSize(view->Size);
    ImGui::Begin("message", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImVec2 textSize = ImGui::CalcTextSize(text.c_str(), nullptr, false, kTextMaxWidth);
    float buttonHeight = ImGui::GetFrameHeight();
    float rowWidth = kButtonWidth * static_cast<float>(row.size()) + style.ItemSpacing.x * static_cast<float>(row.size() - 1);
    float body = std::max(kIconSize, textSize.y);
    wantWidth = static_cast<int>(std::max(kMargin + kIconSize + kGap + textSize.x, rowWidth) + 2 * kMargin);
    wantHeight = static_cast<int>(kMargin + body + kMargin + buttonHeight + kMargin);

    ImVec2 origin = view->Pos;
    drawIcon(icon, ImVec2(origin.x + kMargin, origin.y + kMargin + (body - kIconSize) / 2));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + kMargin + kIconSize + kGap, origin.y + kMargin + (body - textSize.y) / 2));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kTextMaxWidth);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::SetCursorScreenPos(
        ImVec2(origin.x + (view->Size.x - rowWidth) / 2, origin.y + view->Size.y - kMargin - buttonHeight));
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      if (ImGui::Button(row[i].label, ImVec2(kButtonWidth, 0))) {
        answer = row[i].answer;
        answered = true;
      }
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter))) {
      answer = onReturn;
      answered = true;
    } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
      answer = onEscape;
      answered = true;
    }
    ImGui::End();
  };

  // The first frame measures the text; the box then takes the size that fits it, and ImGui shows
  // a new layout from its second frame.
  const bool rehearsing = !rehearsal.key.empty();
  for (int settled = 0; !answered;) {
    if (!window.frame(draw, rehearsing || settled < 2 ? 0 : 500)) {
      answer = onEscape;
      break;
    }
    if (wantWidth != width || wantHeight != height) {
      width = wantWidth;
      height = wantHeight;
      window.resize(width, height);
      settled = 0;
      continue;
    }
    if (++settled == 1) window.show();  // at the size that fits the text
    if (!rehearsing) continue;
    if (settled == 2) {
      // The next frame is the one written, and it takes the key.
      if (!rehearsal.snapshotBmp.empty()) window.snapshotNextFrame(rehearsal.snapshotBmp);
      window.pressKey(rehearsal.key);
    } else if (settled > 8) {
      break;  // a key the box does not answer: as if it were closed
    }
  }
  return answer;
}

}  // namespace platform
