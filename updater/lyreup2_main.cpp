// lyreup2: makes sure the installed game has its movie file "lyre.mpg" in the install folder,
// copying it from the game disc when it is missing. The patch tool starts it after an update; it
// also runs by itself.
//   lyreup2 [--install-dir DIR] [--key KEY] [--disc FOLDER] [--label LABEL] [--yes]
// The install folder comes from the engine's settings (the value "InstallFolder" of KEY, by default
// "Software\Halv\lyre"). The disc is the mounted disc file system labelled "Lyre" (any case), or
// the folder given by --disc or by the settings value "DiscFolder" (a copy of the disc or a mounted
// image). The file is copied through a temporary file and never over an existing one. --yes: no
// boxes, the messages go to the terminal and a missing disc ends the program.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/mounted_discs.h"
#include "platform/replacement_file.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMovieName[] = "lyre.mpg";
constexpr char kMovieOnDisc[] = "GAMEDATA\\lyre.mpg";
constexpr char kTempName[] = "NVQMOVIE.TMP";

struct Options {
  std::string installDir, key = "Software\\Halv\\lyre", disc, label = "Lyre", mounts = "/proc/self/mounts";
  bool batch = false;
};

std::string sjis(const char* utf8) { return platform::utf8ToSjis(utf8); }

platform::MessageAnswer tell(const Options& options, const char* caption, const std::string& text,
                             platform::MessageIcon icon,
                             platform::MessageButtons buttons = platform::MessageButtons::ok) {
  if (options.batch) {
    std::fprintf(icon == platform::MessageIcon::information ? stdout : stderr, "lyreup2: %s\n",
                 platform::sjisToUtf8(text).c_str());
    return buttons == platform::MessageButtons::ok ? platform::MessageAnswer::ok : platform::MessageAnswer::cancel;
  }
  return platform::showMessageBox(sjis(caption), text, icon, buttons);
}

// The folder that holds the disc's files: the one given, else the mounted disc of the label.
fs::path findDisc(const Options& options, const std::string& discSetting) {
  std::error_code ec;
  std::string given = !options.disc.empty() ? options.disc : discSetting;
  if (!given.empty()) return fs::is_directory(given, ec) ? fs::path(given) : fs::path();
  return platform::findDiscByLabel(options.label, options.mounts);
}

int usage() {
  std::fprintf(stderr, "usage: lyreup2 [--install-dir DIR] [--key KEY] [--disc FOLDER] [--label LABEL] [--yes]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--yes") {
      options.batch = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (key == "--install-dir") options.installDir = value;
    else if (key == "--key") options.key = platform::utf8ToSjis(value);
    else if (key == "--disc") options.disc = value;
    else if (key == "--label") options.label = value;
    else if (key == "--mounts") options.mounts = value;  // tests: another mounts table
    else return usage();
  }

  fs::path install = options.installDir;
  if (install.empty()) {
    if (auto folder = platform::installFolderSetting(options.key)) install = *folder;
  }
  std::error_code ec;
  if (install.empty() || !fs::is_directory(install, ec)) {
    tell(options, "エラー", sjis("ゲームがインストールされていません"), platform::MessageIcon::error);
    return 1;
  }

  if (!platform::findEntryNoCase(install, kMovieName)) {
    std::string discSetting;
    if (auto value = platform::SettingsStore(options.key).getString("DiscFolder")) discSetting = platform::sjisToUtf8(*value);
    fs::path disc;
    for (;;) {
      disc = findDisc(options, discSetting);
      if (!disc.empty()) break;
      platform::MessageAnswer answer =
          tell(options, "ディスクの確認", sjis("LyreのCD-ROMディスクを、ドライブにセットしてください"),
               platform::MessageIcon::warning, platform::MessageButtons::retryCancel);
      if (answer != platform::MessageAnswer::retry) return 1;
    }
    // A copy that fails is told, never followed by the completion message: the player would
    // otherwise go on without the movie and without a word. A movie that appeared meanwhile is
    // left as it is and counts as done.
    std::optional<fs::path> source = platform::resolveGamePath(disc, kMovieOnDisc);
    platform::CopyResult copied = source ? platform::copyFileNoOverwrite(*source, install / kMovieName, install / kTempName)
                                         : platform::CopyResult::cannotRead;
    if (copied == platform::CopyResult::cannotRead || copied == platform::CopyResult::cannotWrite) {
      tell(options, "エラー",
           sjis(copied == platform::CopyResult::cannotRead ? "ディスクのムービーファイルを読めませんでした"
                                                           : "ムービーファイルをゲームのフォルダに書けませんでした"),
           platform::MessageIcon::error);
      return 1;
    }
  }
  tell(options, "情報", sjis("アップデート完了"), platform::MessageIcon::information);
  return 0;
}
