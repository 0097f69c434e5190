// The patch tool's window: what will be updated and where, the phase of a running update with its
// progress bar, "続ける" and "やめる", and a link to the maker's page. The update runs on a worker
// thread that only hands its phase and progress over; the window draws them.
#include <imgui.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "patcher/okra_update.h"
#include "platform/message_box.h"
#include "platform/sjis.h"
#include "platform/tool_window.h"

#ifndef NVQ_MAKER_PAGE
#define NVQ_MAKER_PAGE "https://example.com/"
#endif

namespace {

// What the worker hands the window.
struct WorkerState {
  std::mutex lock;
  int phase = 0;
  double done = 0.0;
  std::atomic<bool> finished{false};
  PatchOutcome outcome;
};

void drawLink(const char* address) {
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 255, 255));
  ImGui::TextUnformatted(address);
  ImGui::PopStyleColor();
  ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, IM_COL32(0, 0, 255, 255));
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::IsItemClicked()) platform::openWithDesktop(address);
}

}  // namespace

int runOkraDialog(const OkraSession& session) {
  platform::ToolWindow window;
  constexpr int kWidth = 460, kHeight = 250;
  if (!window.open(platform::sjisToUtf8(platform::utf8ToSjis("データ修正差分")), kWidth, kHeight, true)) {
    platform::showMessageBox(platform::utf8ToSjis("エラー"),
                             platform::utf8ToSjis("画面を開けません。--yes を付けて端末から実行してください"),
                             platform::MessageIcon::error);
    return 1;
  }
  const std::string description = platform::sjisToUtf8(session.patch.description);
  const std::string folder = session.installFolder.string();
  WorkerState state;
  std::thread worker;
  bool running = false, companionRunning = false, quit = false;
  int exitCode = 0, contentHeight = 0;

  auto draw = [&] {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->Pos);
    ImGui::SetNextWindowSize(view->Size);
    ImGui::Begin("okra", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("下記のゲームデータのバージョンアップを行います。");
    ImGui::Spacing();
    // A long description or folder is folded to the window's width.
    ImGui::TextUnformatted("対象データ");
    ImGui::Indent();
    ImGui::TextWrapped("%s", description.c_str());
    ImGui::Unindent();
    ImGui::TextUnformatted("インストールフォルダ");
    ImGui::Indent();
    ImGui::TextWrapped("%s", folder.c_str());
    ImGui::Unindent();
    ImGui::Spacing();
    int phase = 0;
    double done = 0.0;
    {
      std::lock_guard guard(state.lock);
      phase = state.phase;
      done = state.done;
    }
    ImGui::TextUnformatted(platform::sjisToUtf8(patchPhaseText(phase)).c_str());
    // The bar's row is kept while nothing runs, so that the window keeps its height.
    if (running || companionRunning) ImGui::ProgressBar(static_cast<float>(done), ImVec2(-1.0f, 0.0f));
    else ImGui::Dummy(ImVec2(1.0f, ImGui::GetFrameHeight()));
    ImGui::Spacing();
    bool busy = running || companionRunning;
    ImGui::BeginDisabled(busy);
    bool start = ImGui::Button("続ける", ImVec2(100, 0));
    ImGui::SameLine();
    if (ImGui::Button("やめる", ImVec2(100, 0))) quit = true;
    ImGui::EndDisabled();
    // As in a dialog box, Return presses the first button and Escape the second.
    if (!busy && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) start = true;
    if (!busy && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) quit = true;
    if (start && !quit) {
      running = true;
      worker = std::thread([&] {
        // The companion runs after the window has shown the outcome.
        PatchOutcome outcome = runUpdate(session, [&](const PatchProgress& progress) {
          std::lock_guard guard(state.lock);
          state.phase = progress.phase;
          state.done = progress.done;
        });
        state.outcome = outcome;
        state.finished = true;
        platform::ToolWindow::wake();
      });
    }
    ImGui::Spacing();
    ImGui::TextUnformatted("ホームページ:");
    ImGui::SameLine();
    drawLink(NVQ_MAKER_PAGE);
    contentHeight = static_cast<int>(ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y);
    ImGui::End();
  };
  // The first frame lays the texts out; the window then grows to hold them all.
  window.frame(draw, 0);
  if (contentHeight > kHeight) window.resize(kWidth, contentHeight);

  window.show();
  if (!session.snapshot.empty()) {
    // ImGui lays a window out in its first frame and shows it from the second.
    window.frame(draw, 0);
    window.snapshotNextFrame(session.snapshot);
    window.frame(draw, 0);
    return window.snapshotWritten() ? 0 : 1;
  }
  if (!session.pressKey.empty()) window.pressKey(session.pressKey);
  while (!quit) {
    bool open = window.frame(draw, running || companionRunning ? 50 : 500);
    if (!open && !running && !companionRunning) break;
    if (running && state.finished) {
      worker.join();
      running = false;
      state.finished = false;
      const PatchOutcome& outcome = state.outcome;
      if (!outcome.message.empty())
        platform::showMessageBox(platform::utf8ToSjis("エラー"), outcome.message, platform::MessageIcon::error);
      exitCode = outcome.kind == PatchOutcomeKind::failed ? 1 : 0;
      if (!outcome.runCompanion()) break;
      companionRunning = true;
      worker = std::thread([&] {
        runCompanion(session);
        state.finished = true;
        platform::ToolWindow::wake();
      });
    } else if (companionRunning && state.finished) {
      worker.join();
      break;
    }
  }
  if (worker.joinable()) worker.join();
  return exitCode;
}
