// The menus and dialogs in a real window: a run under a display server (Xvfb when it is
// installed) takes a screenshot of the menu bar, an open menu and each dialog into the test's
// output folder, and checks that each shows where it belongs. Skipped without a display server.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>
#include <thread>
#include <chrono>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/x_server.h"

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

// SYSTEM VIEWRECT= over the top-left quarter: a white background reaches the window only there,
// also when the window is drawn again under an open menu.
TEST(WindowScreenshots, AViewRectOverAQuarterLetsOnlyThatQuarterReachTheWindow) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  GameFixture::simple(game, "<SYSTEM VIEWRECT=0,0,320,240><BACKGROUND SRC=\"#FFFFFF\"><WAIT CLICK>");
  game.extensionSettings("TITLE=\"試験\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  game.file("input.txt", bytesOf("wait 200\nscreen " + (out / "view_quarter.png").string() + "\nmenu 表示\nscreen " +
                                 (out / "view_quarter_menu.png").string() + "\nquit\n"));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  constexpr int kBar = 24;
  for (const char* file : {"view_quarter.png", "view_quarter_menu.png"}) {
    SCOPED_TRACE(file);
    Image shot;
    ASSERT_TRUE(readPng(out / file, shot));
    EXPECT_GT(shot.brightness(300, kBar + 220), 150) << "inside the view";
    for (auto [x, y] : {std::pair{500, 120}, std::pair{160, 300}, std::pair{600, 450}})
      EXPECT_LT(shot.brightness(x, kBar + y), 60) << "outside the view at " << x << "," << y;
  }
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

// A game in debug mode: its initialisation file holds the debug check value.
bool debugGame(GameFixture& game, const std::string& scenario) {
  GameFixture::simple(game, scenario);
  game.extensionSettings("TITLE=\"デバッグ\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  ProgramRun check = runProgram(builtProgram("nvq"), {"--debug-check", game.dir().string()});
  if (check.out.rfind("Debug=", 0) != 0) return false;
  game.textFile("nvq.ini", "[GameData]\nStart=START.TXT\n[Debug]\nFilePack=0\n" + check.out);
  return true;
}

// In debug mode the tools window shows its four panes beside the game: the scenario text with the
// executing tag highlighted, the trace lines with their icons, the variables and the characters;
// their placements are kept in the settings store at the end.
TEST(WindowScreenshots, DebugModeShowsTheToolsWindowWithItsFourPanes) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  ASSERT_TRUE(debugGame(game, "<SET A=1><SET NAME=\"花子\"><A HREF=\"#L\"><A NAME=\"L\">一ページ目<P>二ページ目<P>"));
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

// In debug mode an error that would close the game (a sprite whose picture is missing) is shown,
// and closing its box leaves the game and its tools open: the writer starts another scenario.
TEST(WindowScreenshots, InDebugModeAnErrorThatClosesTheGameLeavesTheToolsOpen) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  GameFixture game;
  ASSERT_TRUE(debugGame(game, "<MSGOPEN>一ページ目<P>\n<CHAR SRC=\"AOI.GRD\" ALIGN=LEFT>\nnever<P>\n"));
  game.scenario("OTHER.TXT", "<SET DONE=1>other<P>\n");
  game.file("input.txt", bytesOf("click\nbutton OK\ntools ﾌｧｲﾙへ保存\ntools 一時停止\ntools ファイル OTHER.TXT\n"
                                 "tools スタート\nwait 100\nquit\n"));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"));
  EXPECT_EQ(run.exitCode, 1) << run.err;  // an error that closes the game was reported
  std::string log = readText(game.path("run.log"));
  EXPECT_NE(log.find("E\tﾌｧｲﾙ[START.TXT]の2行目で指定された画像[AOI.GRD]が見つかりません"), std::string::npos) << log;
  EXPECT_EQ(log.find("W\t"), std::string::npos) << log;
  EXPECT_EQ(log.find("T\tnever"), std::string::npos) << log;
  EXPECT_NE(log.find("T\tother"), std::string::npos) << log;
  EXPECT_EQ(varValue(run, "DONE"), "num\t1");
  // The status pane, as saved: the trace and the reported error, each with its place.
  std::string status = utf8(readText(game.path("NVQInfoReport.txt")));
  EXPECT_NE(status.find("ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[AOI.GRD]が見つかりません (START.TXT:2:1)\r\n"), std::string::npos)
      << status;
  EXPECT_NE(status.find("ﾌｧｲﾙ[START.TXT]の2行目で指定された画像[AOI.GRD]が見つかりません (START.TXT:2:1)\r\n"),
            std::string::npos)
      << status;
}

// The tools window worked with the pointer and the keyboard while the game waits: pause, a
// string assigned over the scenario's own value, go on; the script's condition then takes the
// other branch. The character list shows the sprite on screen.
TEST(WindowScreenshots, AVariableAssignedInTheToolsWindowChangesTheBranchTheScriptTakes) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  GameFixture game;
  ASSERT_TRUE(debugGame(game, "<MSGOPEN><SET WHO=\"BOB\"><CHAR SRC=\"CH_AOI.GRD\" ALIGN=LEFT>一ページ目<P>\n"
                              "<IF WHO==\"ALICE\"><SET R=\"alice\"><ELSE><SET R=\"bob\"><ENDIF>二ページ目<P>\n"));
  game.file("GRD/CH_AOI.GRD", bytesOf(readText(fs::path(NVQ_BINARY_DIR) / "demo" / "game" / "GRD" / "CH_AOI.GRD")));
  game.file("input.txt", bytesOf("wait 300\ntools 一時停止\ntools 変数名 WHO\ntools 文字列変数\ntools 値 ALICE\n"
                                 "tools 代入\ntools 一時停止\nclick\nwait 300\nquit\n"));
  fs::path shot = game.path("tools.bmp");
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"), {"--tools-shot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& line : run.log) EXPECT_NE(line.rfind("W\t", 0), 0u) << line;
  EXPECT_EQ(varValue(run, "WHO"), "str\tALICE");
  EXPECT_EQ(varValue(run, "R"), "str\talice");

  Image image;
  ASSERT_TRUE(readBmp(shot, image));
  auto dark = [](const uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; };
  // The character list's first row, below its header, holds the sprite's place and file.
  EXPECT_GT(countPixels(image, 480, 434, 480, 24, dark), 20) << "the character list shows the sprite";
  // The last tag run stands at the end of a line longer than the trace pane: the pane has
  // scrolled across to show it highlighted.
  auto highlight = [](const uint8_t* p) { return p[0] == 160 && p[1] == 200 && p[2] == 255; };
  EXPECT_GT(countPixels(image, 0, 0, 480, 384, highlight), 50) << "the executing tag is highlighted";
}

}  // namespace

namespace {

// The pixel of the image at (x, y) as 0xRRGGBB.
uint32_t rgbAt(const Image& image, int x, int y) {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// The white cores of the glyphs in the box: where the text was laid out.
std::vector<int> whitePixels(const Image& image, int x0, int y0, int w, int h) {
  std::vector<int> at;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (rgbAt(image, x, y) == 0xFFFFFF) at.push_back(y * image.width + x);
  return at;
}

// The readable window: off, the window shows exactly the composed frame; on (by the option or
// the menu), the composed frame keeps its layout with the window solid, and the window shows the
// message window's area magnified twice along the bottom of the picture, the rest unchanged.
TEST(WindowScreenshots, TheReadableWindowIsSolidAndMagnifiedOnlyInThePresentation) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  auto runWith = [&](const std::string& name, const std::string& moreActions, const std::vector<std::string>& extra,
                     std::string& log, std::string& kept) {
    GameFixture game;
    game.ini("START.TXT");
    game.extensionSettings("TITLE=\"読みやすい窓\"\nKEY=\"\\NVQ\\Readable\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
    game.scenario("START.TXT", "<BACKGROUND SRC=\"#E0E0FF\"><MSGOPEN>一行目の文章です。読みやすい窓の試験をしています。"
                               "<BR>二行目<P>二ページ目<P>");
    std::string actions = "move 0 100\nwait 300\nshot " + (out / (name + "_frame.png")).string() + "\nscreen " +
                          (out / (name + ".png")).string() + "\n" + moreActions + "quit\n";
    game.file("input.txt", bytesOf(actions));
    ProgramRun run = runInWindow(game.dir(), game.path("input.txt"), extra);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& line : [&] {
           std::vector<std::string> lines;
           std::string all = readText(game.path("run.log"));
           for (size_t at = 0, end; at < all.size(); at = end + 1) {
             end = all.find('\n', at);
             if (end == std::string::npos) end = all.size();
             lines.push_back(all.substr(at, end - at));
           }
           return lines;
         }())
      if (line.rfind("T\t", 0) == 0) log += line + "\n";
    if (fs::exists(game.path("settings")))
      for (const auto& entry : fs::recursive_directory_iterator(game.path("settings")))
        if (entry.is_regular_file()) kept += readText(entry.path());
  };
  std::string offLog, onLog, offKept, onKept;
  runWith("readable_off", "menu 読みやすい窓 (大きな文字)\nwait 300\nscreen " + (out / "readable_menu.png").string() + "\n", {},
          offLog, offKept);
  runWith("readable_on", "", {"--readable-window", "2"}, onLog, onKept);
  EXPECT_FALSE(offLog.empty());
  EXPECT_EQ(offLog, onLog) << "the page's text runs are the same";
  EXPECT_NE(offKept.find("\"ReadableWindow\" = number 2"), std::string::npos) << "the menu's choice is kept: " << offKept;
  EXPECT_NE(onKept.find("\"ReadableWindow\" = number 0"), std::string::npos) << "the option is for its run only";

  Image offFrame, off, onFrame, on, menu;
  ASSERT_TRUE(readPng(out / "readable_off_frame.png", offFrame));
  ASSERT_TRUE(readPng(out / "readable_off.png", off));
  ASSERT_TRUE(readPng(out / "readable_on_frame.png", onFrame));
  ASSERT_TRUE(readPng(out / "readable_on.png", on));
  ASSERT_TRUE(readPng(out / "readable_menu.png", menu));
  constexpr int kBar = 24;
  ASSERT_EQ(off.width, 640);
  ASSERT_EQ(off.height, 480 + kBar);
  ASSERT_EQ(on.width, 640);
  ASSERT_EQ(on.height, 480 + kBar);

  // Off: the window shows the composed frame as it is, translucent window and all.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(rgbAt(off, x, y + kBar), rgbAt(offFrame, x, y)) << x << "," << y;
  EXPECT_EQ(rgbAt(offFrame, 600, 450), 0x8C624F) << "the light scene tinted by the window colour";

  // On: the composed frame has the window solid in its own colour, the text laid out as before.
  EXPECT_EQ(rgbAt(onFrame, 600, 450), 0xA07050);
  EXPECT_EQ(whitePixels(onFrame, 22, 350, 591, 111), whitePixels(offFrame, 22, 350, 591, 111));
  EXPECT_FALSE(whitePixels(onFrame, 22, 350, 591, 111).empty());

  // The window's text is shown with 2 × 2 pixels along the bottom of the picture; above it the
  // picture is unchanged. Its lines start at (46, 364), 26 high, with characters 24 wide: at
  // twice the size the 640-pixel window holds 320 game columns, so each line is folded after 12
  // characters, at 334, into the pieces 34..334 and 334..601 (12 columns of margin each side), and
  // the three whole lines make six pieces, stacked from the top in reading order and centred
  // (columns 20..620). Each piece holds its line's 26 rows and the rows below them that its
  // glyphs' shadows reach (the face reaches no higher than its cells). A shorter piece's row ends
  // in the margin's ground (column 45).
  constexpr int kLines = 3, kLine = 26, kTextY = 364, kLeft = 20, kPanelW = 600;
  constexpr uint32_t kGround = 0xA07050;
  int kTop = kBar + 480;
  while (kTop > kBar && rgbAt(on, kLeft, kTop - 1) == kGround) --kTop;
  const int panelRows = kBar + 480 - kTop, step = panelRows / (kLines * 2 * 2);
  ASSERT_EQ(panelRows % (kLines * 2 * 2), 0) << panelRows;
  ASSERT_GT(step, kLine) << "the shadows below a line are shown with it";
  ASSERT_LE(step, kLine + 4);
  const int cuts[] = {34, 334, 601};
  for (int y = kBar; y < kTop; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(rgbAt(on, x, y), rgbAt(onFrame, x, y - kBar)) << x << "," << y;
  for (int y = kTop; y < kBar + 480; ++y) {
    const int piece = (y - kTop) / (2 * step), line = piece / 2, part = piece % 2, row = (y - kTop) % (2 * step) / 2;
    const int gy = kTextY + line * kLine + row;
    for (int x = 0; x < 640; ++x) {
      uint32_t expected = rgbAt(onFrame, x, y - kBar);  // beside the panel: the picture
      if (x >= kLeft && x < kLeft + kPanelW) {
        int gx = cuts[part] + (x - kLeft) / 2;
        expected = rgbAt(onFrame, gx < cuts[part + 1] ? gx : 45, gy);
      }
      const uint32_t got = rgbAt(on, x, y);
      if (got == expected) continue;
      // Only the glyphs of the neighbouring lines, where they reach into the piece's rows (the
      // line above's shadows into its first rows, the line below into the rows under its own),
      // give way to the ground.
      ASSERT_EQ(got, kGround) << x << "," << y;
      ASSERT_TRUE(row < step - kLine || row >= kLine) << x << "," << y;
    }
  }

  // Turned on from the menu in a run without the option, the same panel comes.
  for (int y = kTop; y < kBar + 480; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(rgbAt(menu, x, y), rgbAt(on, x, y)) << x << "," << y;
}

// At a small font the glyphs and their shadows reach past their lines' bands. Each piece of the
// readable window shows its own line's glyphs whole and nothing of its neighbours': with the
// first and third lines' text at the left and the second line's at the right, the pieces with no
// text of their own are plain ground, and each piece with text shows a run of the frame's rows
// holding all that its line inked.
TEST(WindowScreenshots, TheReadableWindowsPiecesShowOnlyTheirOwnLineAtASmallFont) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  game.ini("START.TXT");
  game.extensionSettings("TITLE=\"小さな文字\"\nKEY=\"\\NVQ\\Small\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  std::string indent;
  for (int i = 0; i < 35; ++i) indent += "　";
  game.scenario("START.TXT", "<BACKGROUND SRC=\"#E0E0FF\"><MSGOPEN><FONT SIZE=12>一行目gjpqyの文章<BR>" + indent +
                                 "二行目gjpqyです<BR>三行目Йgjpqy漢字<P>");
  const fs::path framePng = out / "readable_small_frame.png", screenPng = out / "readable_small.png";
  game.file("input.txt", bytesOf("move 0 100\nwait 300\nshot " + framePng.string() + "\nscreen " + screenPng.string() +
                                 "\nquit\n"));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"), {"--readable-window", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Image frame, on;
  ASSERT_TRUE(readPng(framePng, frame));
  ASSERT_TRUE(readPng(screenPng, on));
  constexpr int kBar = 24;
  ASSERT_EQ(on.height, 480 + kBar);

  // Lines 12 high from (46, 364), characters 10 wide: the text area holds seven lines, each cut
  // after 31 characters at 356 into the pieces 41..356 and 356..; the panel is 630 wide (columns
  // 5..635).
  constexpr int kLines = 7, kLine = 12, kTextY = 364, kLeft = 5, kCols = 200;
  constexpr uint32_t kGround = 0xA07050;
  const int cuts[] = {41, 356};
  int top = kBar + 480;
  while (top > kBar && rgbAt(on, kLeft, top - 1) == kGround) --top;
  const int panelRows = kBar + 480 - top, step = panelRows / (kLines * 2 * 2);
  ASSERT_EQ(panelRows % (kLines * 2 * 2), 0) << panelRows;
  EXPECT_GT(step, kLine) << "the shadows below a line are shown with it";
  // The game pixel a piece shows at its column and row.
  auto shown = [&](int piece, int column, int row) { return rgbAt(on, kLeft + 2 * column, top + (piece * step + row) * 2); };

  for (int piece = 0; piece < kLines * 2; ++piece) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    const int line = piece / 2, part = piece % 2;
    const bool hasText = (line == 0 || line == 2) ? part == 0 : line == 1 && part == 1;
    if (!hasText) {
      for (int row = 0; row < step; ++row)
        for (int column = 0; column < 315; ++column) ASSERT_EQ(shown(piece, column, row), kGround) << column << "," << row;
      continue;
    }
    // The frame's rows around the line hold only its own glyphs in these columns.
    const int band = kTextY + line * kLine;
    auto inked = [&](int gy) {
      for (int column = 0; column < kCols; ++column)
        if (rgbAt(frame, cuts[part] + column, gy) != kGround) return true;
      return false;
    };
    int first = band, last = band;
    for (int gy = band - kLine / 2; gy < band + kLine + kLine / 2; ++gy)
      if (inked(gy)) first = std::min(first, gy), last = std::max(last, gy);
    ASSERT_GT(last, band + kLine - 1) << "the glyphs reach below their band";
    bool matches = false;
    for (int above = 0; above <= step - kLine && !matches; ++above) {
      matches = band - above <= first && last < band - above + step;
      for (int row = 0; row < step && matches; ++row)
        for (int column = 0; column < kCols && matches; ++column)
          matches = shown(piece, column, row) == rgbAt(frame, cuts[part] + column, band - above + row);
    }
    EXPECT_TRUE(matches) << "the piece shows the rows " << first << ".." << last << " that its line inked, as they are";
  }
}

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

namespace {

// An 800 x 600 bitmap, white left of x = 400 and dark grey (0x404040) from there on.
std::vector<uint8_t> halfWhiteBitmap() {
  constexpr int kW = 800, kH = 600;
  std::vector<uint8_t> bmp(54 + kW * kH * 3, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kW);
  put32(22, kH);
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) bmp[54 + (static_cast<size_t>(y) * kW + x) * 3 + c] = x < kW / 2 ? 255 : 0x40;
  return bmp;
}

// A game left in a 1920 x 1080 window (its menu bar 24 pixels of it) opens there again; its 800 x
// 600 picture fills the height below the bar with black bars at the sides, its pixels sharp (the
// edge between a white and a grey game pixel is not blurred), and a real click of the X server's
// pointer on a choice row chooses that row. The pointer is moved onto the row once the choice is
// offered (its screenshot is written), then clicked until the game has chosen and ended (a click that comes with the move,
// before the row is highlighted, is not a choice).
TEST(WindowScreenshots, InA1920x1080WindowAClickOnAChoiceRowChoosesThatRow) {
  if (onPath("xvfb-run").empty() || onPath("xdotool").empty()) GTEST_SKIP() << "needs xvfb-run and xdotool";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  const char* script =
      "shot=$1; shift; x=$1; shift; y=$1; shift\n"
      "\"$@\" & pid=$!\n"
      "n=0; while ! [ -s \"$shot\" ] && kill -0 $pid 2>/dev/null && [ $n -lt 3000 ]; do\n"
      "  sleep 0.02; n=$((n+1)); done\n"
      "xdotool mousemove $x $y\n"
      "n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 600 ]; do xdotool click 1; sleep 0.1; n=$((n+1)); done\n"
      "wait $pid\n";
  // The picture is 1408 x 1056 at (256, 24): game pixel (100, y) lies at window pixel
  // 256 + 1.76 x 100.5, 24 + 1.76 x (y + 0.5).
  constexpr int kLeft = 256, kTop = 24, kRight = 256 + 1408;
  struct Case {
    int windowY;
    const char* result;
  } rows[] = {{945, "num\t2"}, {991, "num\t3"}};
  for (const Case& row : rows) {
    GameFixture game;
    game.ini("START.TXT");
    game.extensionSettings("TITLE=\"大画面\"\nKEY=\"\\NVQ\\Big\"\nSCREENSIZE=800,600\nMSGWND=0\nFULLSCREENMODE=0\n");
    game.file("settings/nvq/Software/NVQ/Big.conf",
              bytesOf("\"WindowX\" = number 0\n\"WindowY\" = number 0\n\"WindowWidth\" = number 1920\n"
                      "\"WindowHeight\" = number 1056\n"));
    game.file("GRD/HALF.BMP", halfWhiteBitmap());
    game.scenario("START.TXT", "<BACKGROUND SRC=\"HALF.BMP\">\n<MSGOPEN>\n<SELECT ALT1=\"one\" ALT2=\"two\" ALT3=\"three\" RES=R>\n");
    fs::path shot = out / "choice_1920.png";
    fs::remove(shot);
    game.file("input.txt", bytesOf("screen " + shot.string() + "\n"));
    std::vector<std::string> args = {"-a", "-s", "-screen 0 1920x1080x24", "sh", "-c", script, "sh", shot.string(),
                                     "433", std::to_string(row.windowY), builtProgram("nvq").string(), "--log",
                                     game.path("run.log").string(), "--vars", game.path("run.vars").string(),
                                     "--exit-on-stop", "--timeout", "60000",
                                     "--input", game.path("input.txt").string(), game.dir().string()};
    ProgramRun run = runProgram(onPath("xvfb-run"), args,
                                {"XDG_CONFIG_HOME=" + game.path("settings").string(), "SDL_AUDIODRIVER=dummy"});
    run.vars = readText(game.path("run.vars"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(varValue(run, "R"), row.result) << row.windowY;

    Image image;
    ASSERT_TRUE(readPng(shot, image));
    ASSERT_EQ(image.width, 1920) << "the window opens as it was left";
    ASSERT_EQ(image.height, 1080) << "the window opens as it was left";
    for (int y : {kTop, 300, 1079}) {
      EXPECT_EQ(rgbAt(image, kLeft - 1, y), 0x000000u) << "the bar left of the picture, row " << y;
      EXPECT_EQ(rgbAt(image, kLeft, y), 0xFFFFFFu) << "the picture's first column, row " << y;
      EXPECT_EQ(rgbAt(image, kRight - 1, y), 0x404040u) << "the picture's last column, row " << y;
      EXPECT_EQ(rgbAt(image, kRight, y), 0x000000u) << "the bar right of the picture, row " << y;
    }
    // Game column 399 ends at window column 960 exactly: nothing of it runs into 960.
    for (int x = 950; x < 960; ++x) EXPECT_EQ(rgbAt(image, x, 300), 0xFFFFFFu) << x;
    for (int x = 960; x < 970; ++x) EXPECT_EQ(rgbAt(image, x, 300), 0x404040u) << x;
  }
}

}  // namespace

namespace {

// The menu's other commands in the window: auto-forward shows its mark, quick save and the quick
// load's question, the display switch to full screen and back to the window with its menu bar,
// and the slot menu for loading.
TEST(WindowScreenshots, TheOtherMenuCommandsWorkInTheWindow) {
  if (onPath("xvfb-run").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display server and no xvfb-run";
  fs::path out = fs::path(NVQ_BINARY_DIR) / "tests" / "e2e" / "screenshots";
  fs::create_directories(out);
  GameFixture game;
  game.ini("START.TXT");
  game.extensionSettings("TITLE=\"メニューの試験\"\nSCREENSIZE=640,480\nMSGWND=0\nFULLSCREENMODE=0\n");
  game.scenario("START.TXT", "<SET N=1>一ページ目<P><SET N=2>二ページ目<P><SET N=3>三ページ目<P>四ページ目<P>");
  auto shot = [&](const char* name) { return "screen " + (out / name).string() + "\n"; };
  // The mark first, on its own: the page may turn by itself meanwhile.
  game.file("input.txt", bytesOf("wait 200\nmenu 自動送り\n" + shot("auto_mark.png") + "quit\n"));
  ASSERT_EQ(runInWindow(game.dir(), game.path("input.txt")).exitCode, 0);
  std::string actions = "wait 200\nmenu クイックセーブ\nmenu クイックロード\n" + shot("quick_load.png") + "button いいえ\n" +
                        "menu セーブ\nmenu スロット01\nclick\nclick\n" +
                        "menu 画面切り替え\nwait 300\n" + shot("switch_full.png") + "menu 画面切り替え\nwait 300\n" +
                        shot("switch_back.png") + "menu ロード\n" + shot("load_slots.png") + "menu スロット01\nquit\n";
  game.file("input.txt", bytesOf(actions));
  ProgramRun run = runInWindow(game.dir(), game.path("input.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(game.path("SAVE99.DAT")));
  EXPECT_TRUE(fs::exists(game.path("SAVE01.DAT")));
  EXPECT_EQ(varValue(run, "N"), "num\t1") << "slot 1 was saved on the first page";
  std::vector<std::string> displays;
  std::istringstream log(readText(game.path("run.log")));
  for (std::string line; std::getline(log, line);)
    if (line.rfind("D\t", 0) == 0) displays.push_back(line.substr(2));
  EXPECT_EQ(displays, (std::vector<std::string>{"full screen", "window 640x504 centred"}));

  auto brightIn = [](const Image& image, int x, int y, int w, int h) {
    return countPixels(image, x, y, w, h, [](const uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; });
  };
  Image mark, question, full, back, slots;
  ASSERT_TRUE(readPng(out / "auto_mark.png", mark));
  EXPECT_GT(brightIn(mark, 520, 28, 116, 26), 10) << "the AUTO mark at the top right, below the menu bar";
  ASSERT_TRUE(readPng(out / "quick_load.png", question));
  EXPECT_GT(question.brightness(320, 24 + 240), 150) << "the quick load's question";
  ASSERT_TRUE(readPng(out / "switch_full.png", full));
  EXPECT_EQ(full.width, 1024);
  EXPECT_EQ(full.height, 768);
  ASSERT_TRUE(readPng(out / "switch_back.png", back));
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 504);
  EXPECT_GT(back.brightness(4, 4), 150) << "the menu bar is back";
  ASSERT_TRUE(readPng(out / "load_slots.png", slots));
  EXPECT_GT(slots.lightShare(), 0.15);
}

}  // namespace

namespace {

// A termination signal (the desktop session ends) ends the game even while a message box is
// open in its window: here the box of a start scenario that is missing.
TEST(WindowScreenshots, ATerminationSignalEndsTheGameWhileAMessageBoxIsOpen) {
  XServer server;
  if (!server.ready()) GTEST_SKIP() << "no X server and no Xvfb";
  GameFixture game;
  game.ini("START.TXT").extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\n");
  const fs::path log = game.path("run.log");
  std::vector<std::string> args{builtProgram("nvq").string(), "--log", log.string(), game.dir().string()};
  std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (game.dir() / "settings").string(), "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
      environment.push_back(*e);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : environment) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  auto exited = [&](int& status, int tenthsOfASecond) {
    for (int i = 0; i < tenthsOfASecond; ++i) {
      if (waitpid(child, &status, WNOHANG) == child) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  bool boxShown = false;
  for (int i = 0; i < 600 * NVQ_TEST_SLOWDOWN && !boxShown; ++i) {
    const std::string text = "\n" + readText(log);
    boxShown = text.find("\nE\t") != std::string::npos;
    if (!boxShown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(boxShown) << readText(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the box is up in the window
  kill(child, SIGTERM);
  int status = 0;
  const bool ended = exited(status, 300 * NVQ_TEST_SLOWDOWN);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the game was still running 30 s after the signal";
}

}  // namespace
