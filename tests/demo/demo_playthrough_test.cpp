// Plays the demo game the build lays out, headless and fast, from its title menu through every
// chapter and out again, in folder mode and from its package: the run must end by itself through
// the script's end request, with no error, no missing file and no trace line of level 2,
// with the variables that the chapters' choices, input, loops and subroutines leave behind, and
// with what the extension module's screens did in the fourth chapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/settings_store.h"
#include "tests/support/game_fixture.h"
#include "tests/support/png_pixels.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// The built-in window's text rectangle starts 126 pixels above the bottom of the 800 x 600
// screen, with the default margin of 10; a choice row is as high as the window's font.
constexpr int kTextTop = 600 - 126, kMargin = 10;

std::string pages(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "click\n";
  return out;
}

// Points at the row first, so that the choice highlights it, then clicks it.
std::string choose(int row, int lineHeight) {
  std::string y = std::to_string(kTextTop + kMargin + row * lineHeight + lineHeight / 2);
  return "move 400 " + y + "\nwait 200\nclick 400 " + y + "\n";
}

constexpr int kMenuLine = 18, kTextLine = 26;

// The two plates of the button page (sun and moon): the pointer rests on one, so that it lights
// up, then presses it.
constexpr int kSunPlate = 240;
std::string pushPlate(int x) {
  std::string at = std::to_string(x) + " 250";
  return "move " + at + "\nwait 200\nclick " + at + "\n";
}

// The name field starts with the scenario's name of three characters: each Backspace takes one
// two-byte character away. Then the new name, typed as on a keyboard without an input method, and
// the Return that ends the input.
std::string typeName(const std::string& name) {
  return "key Backspace\nkey Backspace\nkey Backspace\ntext \"" + name + "\"\nwait 200\nkey Return\n";
}

// Chooses a row with the keys, wherever the window puts its rows and wherever the pointer was
// left: Up as often as the longest choice (the title menu) has rows takes the highlight to the
// first row, also from below the last one.
constexpr int kLongestChoice = 5;
std::string chooseWithKeys(int row, int) {
  std::string keys;
  for (int i = 0; i < kLongestChoice; ++i) keys += "key Up\n";
  for (int i = 0; i < row; ++i) keys += "key Down\n";
  return keys + "key Return\n";
}

// The fourth chapter opens the extension module's screens; it is walked with the mouse in the
// folder game and with the keys in the packed one. Each screen waits for the player like the
// script's waits, so the actions reach them one by one.
struct ScreensWalk {
  std::string actions;
  int savedSlot;              // the slot the save screen writes
  int messageSpeed;           // the message speed the settings screen chooses
  const char* place;          // the scene the map's icon opens, its caption
  const char* placeText;      // and its text
};

// The mouse: the selection screen's save plate; the first slot; a right click back to the story;
// the hill's icon on the map; on the settings screen the second speed button (25 ms per
// character) and the back plate; on the load screen the saved slot, confirmed.
const ScreensWalk kScreensByMouse{
    pages(2) + "click 400 195\nclick 240 130\nrclick\n" + pages(1) + "move 231 116\nclick 231 116\n" + pages(1) +
        pages(1) + "click 169 161\nmove 400 550\nclick 400 550\n" + pages(2) + "click 240 130\nbutton はい\n" +
        pages(2),
    1, 25, "第四章　丘の上", "あおい「丘の上へようこそ。ここからは町がよく見えます。」"};

// The keys: Down and Return take the selection screen's first plate and, on the save screen, the
// second slot; Escape goes back. On the map Down moves from the first icon (the hill) to the next
// (the shore). On the settings screen Down and Return take the first speed button (no wait per
// character), Escape leaves. The load screen's cursor is still on the second slot: Up and Down
// bring the pointer to it.
const ScreensWalk kScreensByKeys{
    pages(2) + "key Down\nkey Return\nkey Down\nkey Down\nkey Return\nkey Escape\n" + pages(1) +
        "key Down\nkey Return\n" + pages(1) + pages(1) + "key Down\nkey Return\nkey Escape\n" + pages(2) +
        "key Up\nkey Down\nkey Return\nbutton はい\n" + pages(2),
    2, 0, "第四章　海辺", "みどり「海辺へようこそ。波の音が聞こえるでしょう。」"};

// The opening page, then each chapter from the title menu, then the way out.
std::string everyChapter(std::string (*choose)(int row, int lineHeight), const ScreensWalk& screens) {
  std::string walk = pages(1) + choose(0, kMenuLine) + pages(11);  // backgrounds and transitions
  walk += choose(1, kMenuLine) + pages(12);                        // sprites, effects, the stopwatch
  walk += "click 20 20\n" + pushPlate(kSunPlate) + pages(1);       // ... a page end outside the plates, then the sun
  // The page that turns by itself gets no click: the automation waits well past its two seconds
  // (on the same engine clock), so that its turn and the next click cannot race.
  walk += choose(2, kMenuLine) + pages(5) + "wait 10000\n" + pages(4);  // text and choices ...
  walk += choose(1, kTextLine) + pages(2);                         // ... the second drink
  walk += typeName("ななみ") + pages(7);                           // ... a name of the player's
  walk += "click\n" + pages(1);                                    // ... the click interrupt
  walk += choose(3, kMenuLine) + screens.actions;                  // the module's screens
  walk += choose(4, kMenuLine) + pages(1);                         // leave
  return walk;
}

// Copies what the build laid out for a game into the fixture's folder: the initialisation file,
// packages and resource folders, but no saved values from someone having played it there.
void copyGame(const fs::path& from, GameFixture& to) {
  ASSERT_TRUE(fs::exists(from / "nvq.ini")) << from << " was not built";
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    std::string name = entry.path().filename().string();
    bool laidOut = entry.is_directory() || name == "nvq.ini" || entry.path().extension() == ".PAK";
    if (laidOut) fs::copy(entry.path(), to.dir() / name, fs::copy_options::recursive);
  }
}

// `exitOnStop` false: only the script's own end request (SYSTEM GMPH=7 after the farewell) ends
// the run; the time-out turns a run that stops instead into exit code 3.
ProgramRun play(GameFixture& game, const std::string& input, bool exitOnStop = true) {
  game.file("walkthrough.txt", bytesOf(input));  // the player's actions are read as UTF-8
  std::vector<std::string> args{"--autoclick", "--speed", "20", "--input", game.path("walkthrough.txt").string()};
  if (exitOnStop) args.push_back("--exit-on-stop");
  else args.insert(args.end(), {"--timeout", std::to_string(240000 * NVQ_TEST_SLOWDOWN)});
  return runGame(game.dir(), args);
}

// The run ended by itself, and nothing went wrong on the way.
void expectCleanEnd(const ProgramRun& run) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{}) << "errors shown to the player";
  EXPECT_EQ(logLines(run, "1"), std::vector<std::string>{}) << "warnings: missing files, unknown tags or variables";
  // The end request comes before the file's end: the script never reaches it and stops.
  EXPECT_EQ(logLines(run, "2"), std::vector<std::string>{}) << "errors of the script";
  EXPECT_EQ(varValue(run, "ENDED"), "num\t1") << "the farewell at the end of the title scenario";
}

bool typed(const ProgramRun& run, const std::string& text) {
  std::vector<std::string> lines = logLines(run, "T");
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool logged(const ProgramRun& run, const std::string& line) {
  return std::find(run.log.begin(), run.log.end(), line) != run.log.end();
}

size_t timesTyped(const ProgramRun& run, const std::string& text) {
  std::vector<std::string> lines = logLines(run, "T");
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// What the module's screens did: the save screen wrote its slot, the map's icon opened its
// scenario, the settings screen's choice became the stored setting, and the load from the load
// screen went back to the saved page (typed again) and on to the chapter's end from there.
void expectScreensPlayed(const ProgramRun& run, const GameFixture& game, const ScreensWalk& screens) {
  for (const char* screen : {"選択画面", "セーブ画面モード", "移動画面モード", "環境設定", "ロード画面モード"})
    EXPECT_TRUE(logged(run, std::string("0\t") + screen)) << screen << " was not opened";
  char slotFile[16];
  std::snprintf(slotFile, sizeof slotFile, "SAVE%02d.DAT", screens.savedSlot);
  EXPECT_TRUE(fs::exists(game.path(slotFile))) << slotFile << " was not written by the save screen";
  EXPECT_TRUE(typed(run, screens.placeText)) << "the map's icon did not open its scenario";
  platform::SettingsStore store("Software\\nvq\\demo", game.dir() / "settings" / "nvq");
  EXPECT_EQ(store.getNumber("MsgSpeed").value_or(9999), static_cast<uint32_t>(screens.messageSpeed));
  EXPECT_EQ(timesTyped(run, "セーブ画面の空いている枠を選んでください。"), 2u) << "the load did not show the saved page";
  EXPECT_TRUE(typed(run, "ロードで、セーブした頁に戻ってきました。"));
  EXPECT_FALSE(typed(run, "ロードはしませんでした。"));
  EXPECT_EQ(varValue(run, "_LOADED"), "num\t0") << "the mark for the loaded page is left set";
}

// What playing every chapter leaves behind: a clean end (a page that overflows its window is an
// error line), the choices, the input, the loops and subroutines, the module's screens, and the
// captions.
void expectEveryChapterPlayed(const ProgramRun& run, const GameFixture& game, const ScreensWalk& screens) {
  expectCleanEnd(run);
  EXPECT_EQ(varValue(run, "VISITS"), "num\t4");
  EXPECT_EQ(varValue(run, "MENU"), "num\t5");
  for (const char* name : {"M1", "M2", "M3", "M4"})
    EXPECT_NE(varValue(run, name).find("（済）"), std::string::npos) << name << " was not marked as seen";
  EXPECT_EQ(varValue(run, "PLATE"), "num\t1") << "the sun button jumps to its label";
  EXPECT_TRUE(typed(run, "太陽のボタンが押されました。ラベル SUN へ飛んできました。"));
  EXPECT_FALSE(typed(run, "月のボタンが押されました。ラベル MOON へ飛んできました。"));
  // The stopwatch counts tenths of a second over the one-second wait, on the engine's clock.
  std::string tenths = varValue(run, "TENTHS");
  ASSERT_EQ(tenths.rfind("num\t", 0), 0u) << tenths;
  EXPECT_GE(std::stoi(tenths.substr(4)), 10);
  EXPECT_LE(std::stoi(tenths.substr(4)), 13);
  EXPECT_EQ(varValue(run, "DRINK"), "num\t2");
  EXPECT_TRUE(typed(run, "ジュースですね。冷たいのをどうぞ。"));
  EXPECT_FALSE(typed(run, "お茶ですね。温かいのを入れましょう。"));
  EXPECT_EQ(varValue(run, "NAME"), "str\tななみ");
  EXPECT_EQ(varValue(run, "X"), "num\t20");
  EXPECT_EQ(varValue(run, "S"), "str\tnvqのデモ");
  EXPECT_EQ(varValue(run, "COUNT"), "num\t3");
  EXPECT_FALSE(typed(run, "この文は出ません。"));
  // The caption follows each scenario's title: the game title, an ideographic space, the scene.
  std::vector<std::string> captions = logLines(run, "C");
  ASSERT_FALSE(captions.empty());
  const std::string gameTitle = "nvq デモ";
  std::vector<std::string> expected;
  for (const char* scene : {"タイトル", "第一章　背景と切り替え", "タイトル", "第二章　立ち絵と演出", "タイトル",
                            "第三章　文章と選択", "タイトル", "第四章　画面", screens.place, "第四章　画面", "第四章　画面",
                            "タイトル"})
    expected.push_back(gameTitle + "　" + scene);
  EXPECT_EQ(captions, expected);
  // Both subroutines came back, and the interrupt jumped over its page.
  EXPECT_TRUE(typed(run, "同じファイルのサブルーチンに来ました。"));
  EXPECT_TRUE(typed(run, "別のファイルのサブルーチンです。今日は晴れ。"));
  EXPECT_TRUE(typed(run, "サブルーチンから二度戻りました。"));
  EXPECT_FALSE(typed(run, "この文は、割り込みで飛ばされるので出ません。"));
  EXPECT_TRUE(typed(run, "割り込みで、ここへ飛んできました。"));
  expectScreensPlayed(run, game, screens);
}

TEST(DemoGame, EveryChapterPlaysThroughAndTheTitleMenuLeavesTheGame) {
  GameFixture game;
  copyGame(fs::path(NVQ_BINARY_DIR) / "demo" / "game", game);
  // The script's own end request ends the run: no --exit-on-stop to end it at a stop instead.
  expectEveryChapterPlayed(play(game, everyChapter(choose, kScreensByMouse), false), game, kScreensByMouse);
}

TEST(DemoGame, ThePackedGameFindsEverythingInItsPackage) {
  GameFixture game;
  copyGame(fs::path(NVQ_BINARY_DIR) / "demo" / "game-packed", game);
  ASSERT_FALSE(fs::exists(game.path("MES"))) << "the packed game must not have loose scenarios";
  // Its settings ask for the skinned window, whose rows lie elsewhere: the keys choose.
  ProgramRun run = play(game, everyChapter(chooseWithKeys, kScreensByKeys), false);
  EXPECT_TRUE(typed(run, "ようこそ、nvq のデモへ。"));
  expectEveryChapterPlayed(run, game, kScreensByKeys);
}

}  // namespace

namespace {

// A save in the middle of a chapter, pages played on, then the load: the screen shows the saved
// page again as it was when the slot was written, background, window and text, pixel for pixel;
// only the click mark's animation in the window's corner may stand at another phase.
TEST(DemoGame, ALoadShowsTheSavedPageAsItWasSaved) {
  GameFixture game;
  copyGame(fs::path(NVQ_BINARY_DIR) / "demo" / "game", game);
  const std::string saved = game.path("saved.png").string(), loaded = game.path("loaded.png").string();
  std::string walk = pages(1) + choose(0, kMenuLine) + pages(4) + "wait 3000\nshot " + saved + "\nsave 5\n";
  walk += pages(3) + "load 5\nwait 3000\nshot " + loaded + "\nquit\n";
  game.file("walk.txt", bytesOf(walk));
  ProgramRun run = runGame(game.dir(), {"--speed", "20", "--input", game.path("walk.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  EXPECT_EQ(logLines(run, "2"), std::vector<std::string>{}) << "the loaded page must fit its window as before";
  int w = 0, h = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> before = pngPixels(saved, w, h), after = pngPixels(loaded, w2, h2);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  constexpr int kClickMarkCorner = 64;
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x >= w - kClickMarkCorner && y >= h - kClickMarkCorner) continue;
      size_t at = (static_cast<size_t>(y) * w + x) * 3;
      if (std::memcmp(&before[at], &after[at], 3) != 0) ++differing;
    }
  EXPECT_EQ(differing, 0) << "pixels of the loaded page differ from the saved one";
}

}  // namespace
