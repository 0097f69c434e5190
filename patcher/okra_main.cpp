// okra: the patch tool. It carries its patch data behind its own image, finds the installation
// through the engine's settings, and rebuilds the game's package file and whole files from it.
//   okra [--install-dir DIR]               the window: shows the patch, updates on "続ける"
//   okra --yes [--install-dir DIR]         the batch form: updates at once, progress on the terminal
// Without --install-dir the installation is the one the engine wrote into its settings.
// It refuses to run while the engine runs for any game, and only one copy runs at a time.
#include <cstdio>
#include <cstring>
#include <string>

#include "patcher/okra_update.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  bool batch = false;
  std::string installDir, snapshot, pressKey;
};

int usage() {
  std::fprintf(stderr, "usage: okra [--yes] [--install-dir DIR]\n");
  return 2;
}

// A message of the tool: a box with the caption "エラー" in the window form, a line on the
// terminal in the batch form.
void tell(bool batch, const std::string& sjisText, platform::MessageIcon icon = platform::MessageIcon::error) {
  if (batch) {
    std::fprintf(stderr, "okra: %s\n", platform::sjisToUtf8(sjisText).c_str());
    return;
  }
  const char* caption = icon == platform::MessageIcon::error ? "エラー" : "情報";
  platform::showMessageBox(platform::utf8ToSjis(caption), sjisText, icon);
}

std::string sjis(const char* utf8) { return platform::utf8ToSjis(utf8); }

int runBatch(const OkraSession& session) {
  std::printf("%s\n%s: %s\n%s: %s\n", platform::sjisToUtf8(sjis("下記のゲームデータのバージョンアップを行います。")).c_str(),
              "対象データ", platform::sjisToUtf8(session.patch.description).c_str(), "インストールフォルダ",
              session.installFolder.c_str());
  int lastPhase = 0, lastPercent = -1;
  PatchOutcome outcome = runUpdate(session, [&](const PatchProgress& progress) {
    int percent = static_cast<int>(progress.done * 100.0);
    if (progress.phase == lastPhase && percent / 10 == lastPercent / 10) return;
    if (progress.phase != lastPhase) std::printf("%s\n", platform::sjisToUtf8(patchPhaseText(progress.phase)).c_str());
    lastPhase = progress.phase;
    lastPercent = percent;
    std::printf("  %3d%%\n", percent);
    std::fflush(stdout);
  });
  if (outcome.kind == PatchOutcomeKind::failed) {
    tell(true, outcome.message);
    return 1;
  }
  std::printf("%s\n", outcome.message.empty() ? "更新完了" : platform::sjisToUtf8(outcome.message).c_str());
  std::fflush(stdout);
  runCompanion(session);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--yes") == 0) {
      options.batch = true;
    } else if (std::strcmp(argv[i], "--install-dir") == 0 && i + 1 < argc) {
      options.installDir = argv[++i];
    } else if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
      options.snapshot = argv[++i];  // tests: draw the window once into this BMP file and end
    } else if (std::strcmp(argv[i], "--press") == 0 && i + 1 < argc) {
      options.pressKey = argv[++i];  // tests: press this key ("Return", "Escape") in the window
    } else {
      return usage();
    }
  }
  if (options.batch && (!options.snapshot.empty() || !options.pressKey.empty())) return usage();

  platform::InstanceLock onlyCopy("Okra");
  if (!onlyCopy.acquired()) return 0;

  OkraSession session;
  session.batch = options.batch;
  session.snapshot = options.snapshot;
  session.pressKey = options.pressKey;
  session.toolPath = platform::executablePath();
  uint64_t size = 0;
  auto tool = platform::openInputStream(session.toolPath, size);
  std::string problem;
  PatchReadStatus status = tool ? readPatchData(*tool, size, session.patch, problem) : PatchReadStatus::noPatch;
  tool.reset();
  if (status == PatchReadStatus::noPatch) {
    tell(options.batch, sjis("パッチデータが含まれていません"));
    return 1;
  }
  if (status == PatchReadStatus::broken) {
    tell(options.batch, sjis("パッチデータが壊れています\n") + problem);
    return 1;
  }

  std::error_code ec;
  if (!options.installDir.empty()) {
    // Absolute: the companion runs in the install folder, where a relative name means another.
    session.installFolder = fs::absolute(options.installDir, ec);
  } else if (auto folder = platform::installFolderSetting("Software" + session.patch.registrySubkey)) {
    session.installFolder = *folder;
  }
  if (session.installFolder.empty() || !fs::is_directory(session.installFolder, ec)) {
    tell(options.batch, sjis("ゲームがインストールされていません"));
    return 1;
  }
  // Holding the engine's own lock for this game keeps the engine from starting on it while the
  // package is rebuilt.
  platform::InstanceLock engineRunning(platform::gameLockName(session.installFolder));
  if (!engineRunning.acquired()) {
    tell(options.batch, sjis("修正ファイルはゲームを終了させた状態で適用してください"));
    return 1;
  }
  return options.batch ? runBatch(session) : runOkraDialog(session);
}
