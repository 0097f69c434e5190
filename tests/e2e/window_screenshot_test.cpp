// The menus and dialogs in a real window: a run under a display server (Xvfb when it is
// installed) takes a screenshot of the menu bar, an open menu and each dialog into the test's
// output folder, and checks that each shows where it belongs. Skipped without a display server.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The brightness of a pixel (0 to 255): the mean of its channels.
  int brightness(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (p[0] + p[1] + p[2]) / 3;
  }
  double lightShare() const {
    size_t light = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) light += brightness(x, y) > 150;
    return static_cast<double>(light) / (static_cast<double>(width) * height);
  }
};

bool readPng(const fs::path& path, Image& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) longjmp(png_jmpbuf(png), 1);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) png_read_row(png, &out.rgb[static_cast<size_t>(y) * out.width * 3], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// The program's full path on the search path; empty when it is not there.
fs::path onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string list = path;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    fs::path candidate = fs::path(list.substr(start, end - start)) / program;
    if (!candidate.parent_path().empty() && fs::exists(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs nvq in a window (not headless) on the game, under xvfb-run when it is installed, else on the
// display already there.
ProgramRun runInWindow(const fs::path& game, const fs::path& input, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {builtProgram("nvq").string(), "--log", (game / "run.log").string(), "--vars",
                                   (game / "run.vars").string(), "--timeout", "60000", "--input", input.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(game.string());
  std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + (game / "settings").string(), "SDL_AUDIODRIVER=dummy"};
  ProgramRun run;
  if (fs::path xvfb = onPath("xvfb-run"); !xvfb.empty()) {
    // A screen too small for twice the game: the window opens at the game's own size.
    args.insert(args.begin(), {"-a", "-s", "-screen 0 1024x768x24"});
    run = runProgram(xvfb, args, environment);
  } else {
    std::string program = args.front();
    args.erase(args.begin());
    run = runProgram(program, args, environment);
  }
  run.vars = readText(game / "run.vars");
  return run;
}

TEST(WindowScreenshots, TheMenuBarTheMenusAndEveryDialogShowInTheWindow) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  game.ini("START.TXT", false, "Select=START.TXT");
  game.extensionSettings("TITLE=\"画面の試験\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  game.scenario("START.TXT", "<VALCHGDLG ALT1=\"姓\" VAL1=A ALT2=\"名\" VAL2=B INPUTMAX=10>一ページ目<P>二ページ目<P>");
  auto shot = [&](const char* name) { return "screen " + (out / name).string() + "\n"; };
  std::string actions = shot("rename.png") + "text 山田\ntext 花子\nbutton OK\n" + "wait 200\n" + shot("menu_bar.png") +
                        "menu システム\n" + shot("menu_open.png") + "menu ゲームの終了\n" + shot("exit.png") +
                        "button いいえ\n" + "menu バージョン情報\n" + shot("version.png") + "button 閉じる\n" +
                        "menu 画面保存\ntext capture\n" + shot("capture.png") + "button キャンセル\n" +
                        "menu タイトルに戻る\n" + shot("title.png") + "button いいえ\n" + "menu 操作方法\n" +
                        shot("keys.png") + "button 閉じる\n" + "menu セーブ\n" + shot("slots.png") +
                        "menu スロット02\n" + "quit\n";
  game.file("input.txt", bytesOf(actions));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(varValue(run, "A"), "str\t山田");
  EXPECT_EQ(varValue(run, "B"), "str\t花子");

  // The window is the picture with the menu bar above it.
  constexpr int kWidth = 640, kBar = 24, kHeight = 480 + kBar;
  struct Expect {
    const char* file;
    int x, y;
    bool light;  // a menu or dialog is drawn there (else the black game picture shows)
  } expects[] = {
      {"menu_bar.png", 4, 4, true},       {"menu_bar.png", 320, kBar + 240, false},
      {"menu_open.png", 40, kBar + 30, true}, {"menu_bar.png", 40, kBar + 30, false},
      {"exit.png", 320, kBar + 240, true}, {"version.png", 320, kBar + 240, true},
      {"capture.png", 320, kBar + 240, true}, {"title.png", 320, kBar + 240, true},
      {"keys.png", 320, kBar + 240, true}, {"rename.png", 320, kBar + 240, true},
  };
  // The slot menu opens at the pointer, wherever that is: it covers much of the picture.
  Image slots;
  ASSERT_TRUE(readPng(out / "slots.png", slots));
  EXPECT_GT(slots.lightShare(), 0.15);
  EXPECT_TRUE(fs::exists(game.path("SAVE02.DAT")));
  for (const Expect& e : expects) {
    Image image;
    ASSERT_TRUE(readPng(out / e.file, image)) << e.file;
    ASSERT_EQ(image.width, kWidth) << e.file;
    ASSERT_EQ(image.height, kHeight) << e.file;
    if (e.light) EXPECT_GT(image.brightness(e.x, e.y), 150) << e.file << " at " << e.x << "," << e.y;
    else EXPECT_LT(image.brightness(e.x, e.y), 60) << e.file << " at " << e.x << "," << e.y;
  }
}

}  // namespace

namespace {

// In full screen the menu comes as a strip over the top edge of the screen, with the picture
// below it keeping its place.
TEST(WindowScreenshots, FullScreenShowsTheMenuStripOverTheTopEdge) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  GameFixture::simple(game, "一ページ目<P>二ページ目<P>");  // no FULLSCREENMODE=: full screen
  std::string actions = "wait 200\nscreen " + (out / "full_plain.png").string() + "\nmenu システム\nscreen " +
                        (out / "full_strip.png").string() + "\nquit\n";
  game.file("input.txt", bytesOf(actions));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Image plain, strip;
  ASSERT_TRUE(readPng(out / "full_plain.png", plain));
  ASSERT_TRUE(readPng(out / "full_strip.png", strip));
  EXPECT_GT(strip.width, 640);  // the whole screen
  EXPECT_LT(plain.brightness(4, 4), 60);  // no strip until it is asked for
  EXPECT_GT(strip.brightness(4, 4), 150);
  EXPECT_GT(strip.brightness(40, 40), 150);  // the open system menu
}

}  // namespace

namespace {

// A reported error in the window is one of its dialogs, with the game's title as its caption.
TEST(WindowScreenshots, AnErrorShowsAsAMessageBoxInTheWindow) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  GameFixture::simple(game, "一<P><A HREF=\"NOWHERE.TXT\">");
  game.extensionSettings("TITLE=\"試験\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  game.file("input.txt", bytesOf("click\nscreen " + (out / "error_box.png").string() + "\nbutton OK\n"));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"), {"--exit-on-stop"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Image box;
  ASSERT_TRUE(readPng(out / "error_box.png", box));
  EXPECT_GT(box.brightness(320, 24 + 240), 150);
}

}  // namespace

namespace {

// A 24- or 32-bit BMP as SDL writes it, as packed RGB rows top to bottom; false when it is not one.
bool readBmp(const fs::path& path, Image& out) {
  std::string bytes = readText(path);
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  size_t pixelBytes = static_cast<uint8_t>(bytes[28]) / 8;
  if (pixelBytes != 3 && pixelBytes != 4) return false;
  size_t offset = u32(10);
  int32_t height = static_cast<int32_t>(u32(22));
  out.width = static_cast<int>(u32(18));
  out.height = height < 0 ? -height : height;
  size_t stride = (static_cast<size_t>(out.width) * pixelBytes + 3) / 4 * 4;
  if (out.width <= 0 || out.height <= 0 || offset + stride * out.height > bytes.size()) return false;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    int row = height < 0 ? y : out.height - 1 - y;
    for (int x = 0; x < out.width; ++x) {
      const char* p = &bytes[offset + static_cast<size_t>(row) * stride + x * pixelBytes];
      uint8_t* q = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      q[0] = static_cast<uint8_t>(p[2]);
      q[1] = static_cast<uint8_t>(p[1]);
      q[2] = static_cast<uint8_t>(p[0]);
    }
  }
  return true;
}

// Pixels of the box (x, y, w, h) that `match` accepts.
template <typename Match>
int countPixels(const Image& image, int x0, int y0, int w, int h, Match match) {
  int count = 0;
  for (int y = y0; y < y0 + h && y < image.height; ++y)
    for (int x = x0; x < x0 + w && x < image.width; ++x) count += match(&image.rgb[(static_cast<size_t>(y) * image.width + x) * 3]);
  return count;
}

// In debug mode the tools window shows its four panes beside the game: the scenario text with the
// executing tag highlighted, the trace lines with their icons, the variables and the characters;
// their placements are kept in the settings store at the end.
TEST(WindowScreenshots, DebugModeShowsTheToolsWindowWithItsFourPanes) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  GameFixture::simple(game, "<SET A=1><SET NAME=\"花子\"><A HREF=\"#L\"><A NAME=\"L\">一ページ目<P>二ページ目<P>");
  game.extensionSettings("TITLE=\"デバッグ\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  ProgramRun check = runProgram(builtProgram("nvq"), {"--debug-check", game.dir().string()});
  ASSERT_EQ(check.out.rfind("Debug=", 0), 0u) << check.out;
  game.textFile("nvq.ini", "[GameData]\nStart=START.TXT\n[Debug]\nFilePack=0\n" + check.out);
  game.file("input.txt", bytesOf("wait 500\nquit\n"));
  fs::path shot = out / "debug_tools.bmp";
  fs::remove(shot);
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"), {"--tools-shot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(varValue(run, "A"), "num\t1");

  Image image;
  ASSERT_TRUE(readBmp(shot, image)) << "the tools window was not written";
  ASSERT_EQ(image.width, 960);
  ASSERT_EQ(image.height, 640);
  auto dark = [](const uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; };
  // The panes at their first places: trace top left, control top right, status bottom left,
  // characters bottom right; each shows its title and its text.
  const int panes[4][4] = {{0, 0, 480, 384}, {480, 0, 480, 384}, {0, 384, 480, 256}, {480, 384, 480, 256}};
  for (const auto& p : panes) EXPECT_GT(countPixels(image, p[0], p[1], p[2], p[3], dark), 200) << p[0] << "," << p[1];
  auto highlight = [](const uint8_t* p) { return p[0] == 160 && p[1] == 200 && p[2] == 255; };
  EXPECT_GT(countPixels(image, 0, 0, 480, 384, highlight), 50) << "the executing tag is highlighted";
  auto infoIcon = [](const uint8_t* p) { return p[2] > 150 && p[0] < 90 && p[1] < 120; };
  EXPECT_GT(countPixels(image, 0, 384, 480, 256, infoIcon), 20) << "the trace lines have their icons";

  std::string kept;
  for (const auto& entry : fs::recursive_directory_iterator(game.path("settings")))
    if (entry.is_regular_file()) kept += readText(entry.path());
  for (const char* name : {"ctrl_left", "info_top", "trace_width", "char_height", "char_show"})
    EXPECT_NE(kept.find(name), std::string::npos) << name;
}

}  // namespace

namespace {

// The module's load screen asks before it loads: in a window with the engine's own yes/no dialog
// (readable in the game's fonts), which the automation answers like every dialog. Yes loads the
// slot, whose page then opens the load screen again; a right click leaves it.
TEST(WindowScreenshots, TheLoadScreensQuestionIsTheEnginesDialog) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  game.ini("START.TXT");
  game.extensionSettings("TITLE=\"試験\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\nRESOURCE=\"MODULE.DLL\"\n");
  game.textFile("MES/MODULE.DLL", "no code: the engine's own module takes its place\n");
  game.scenario("START.TXT", "<MSGOPEN>一ページ目<P><SYSTEM LOADMENU>二ページ目<P>\n");
  fs::path question = out / "load_question.png";
  fs::remove(question);
  game.file("input.txt", bytesOf("save 1\nclick\nclick 240 130\nscreen " + question.string() +
                                 "\nbutton はい\nclick\nrclick\nclick\n"));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"), {"--exit-on-stop"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> typed;
  std::istringstream log(readText(game.path("run.log")));
  for (std::string line; std::getline(log, line);)
    if (line.rfind("T\t", 0) == 0) typed.push_back(line.substr(2));
  EXPECT_EQ(typed, (std::vector<std::string>{"一ページ目", "一ページ目", "二ページ目"}));
  Image box;
  ASSERT_TRUE(readPng(question, box));
  EXPECT_GT(box.brightness(320, 24 + 240), 150) << "no dialog over the load screen";
}

}  // namespace
