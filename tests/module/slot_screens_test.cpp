// The module's save and load screens, driven turn by turn as the game thread runs them: pages,
// slots, the newest slot's colour, confirmations, and the slot files they write and read.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/engine.h"
#include "engine/saved_games.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/shell/module_links.h"
#include "engine/shell/module_loader.h"
#include "engine/storage/save_file.h"
#include "module/slot_table.h"
#include "platform/files.h"
#include "tests/support/script_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kInputStep = 5002;

std::vector<uint8_t> windowsLibrary() {
  std::vector<uint8_t> bytes(256, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  return bytes;
}

class SlotScreens : public testing::Test {
 protected:
  SlotScreens() {
    game_.ini("START.TXT").file("MES/GAME.DLL", windowsLibrary()).scenario("START.TXT", "ページです。<P>\n");
    harness_ = std::make_unique<ScriptHarness>(game_, registerScriptTags);
    engine().config.headless = true;
    engine().extension.resource = "GAME.DLL";
    EXPECT_TRUE(loadExtensionModule({NVQ_OWN_MODULE, false}));
    Picture& screen = engine().pictures.ScreenPicture;
    screen.create(640, 480, 0);
    engine().pictures.ScenePicture.create(640, 480, 0);
    engine().pictures.ScenePicture.fill(nullptr, 0x404040);
  }

  // Opens a screen the way the mode switch does and runs it until it waits for the player.
  void open(uint16_t screenMode) {
    setState(code::ParkedForScreen, screenMode);
    sendScreenTextSurface();  // the shell's mode switch sends it on entering a screen
    settle();
  }
  void settle() {
    for (int i = 0; i < 50; ++i) {
      gameThreadTurn();
      InputFlags f = engine().input.flags();
      if (getCommandCode() == kInputStep && !f.click && !f.cancel && !f.down && !f.up) return;
    }
  }
  void click(int32_t x, int32_t y) {
    engine().input.setPointerPosition(x, y);
    engine().input.change([](InputFlags& f, void*) { f.click = 1; }, nullptr);
    settle();
  }
  // Pixels in the date label of row i of the page that pass `colour` (blue, green, red).
  int pixelsAtDate(int i, bool (*colour)(const uint8_t*)) {
    const Picture& screen = engine().pictures.ScreenPicture;
    int count = 0;
    for (int y = 64 * (i % 5) + 109; y < 64 * (i % 5) + 135; ++y)
      for (int x = 300 * (i / 5) + 213; x < 300 * (i / 5) + 320; ++x) count += colour(screen.pixelAt(x, y)) ? 1 : 0;
    return count;
  }
  // Red marks the newest slot's date.
  int redPixelsAtDate(int i) {
    return pixelsAtDate(i, [](const uint8_t* p) { return p[2] >= 200 && p[1] <= 60 && p[0] <= 60; });
  }
  int whitePixelsAtDate(int i) {
    return pixelsAtDate(i, [](const uint8_t* p) { return p[2] >= 200 && p[1] >= 200 && p[0] >= 200; });
  }
  std::vector<std::string> questions() const {
    std::vector<std::string> out;
    for (const std::string& line : harness_->tracesAt(TraceLevel::Info))
      if (line.find("確認: ") != std::string::npos) out.push_back(line);
    return out;
  }
  int redPixelsOnPage() {
    int red = 0;
    for (int i = 0; i < 10; ++i) red += redPixelsAtDate(i);
    return red;
  }

  GameFixture game_;
  std::unique_ptr<ScriptHarness> harness_;
};

TEST_F(SlotScreens, WithoutSlotFilesTheFirstPageShowsNoDataAndNoRedDate) {
  open(mode::LoadScreen);
  EXPECT_TRUE(harness_->traced(TraceLevel::Info, "ロード画面モード"));
  EXPECT_EQ(getMode(), mode::LoadScreen);
  EXPECT_EQ(redPixelsOnPage(), 0);
  for (int i = 0; i < 10; ++i) EXPECT_GT(whitePixelsAtDate(i), 0) << "データ無し in row " << i;
  // An empty slot on the load screen, and the gap between the columns, do nothing.
  click(200, 130);
  click(390, 130);
  EXPECT_EQ(getMode(), mode::LoadScreen);
  EXPECT_TRUE(questions().empty());
  // Cancel leaves for the script.
  engine().input.change([](InputFlags& f, void*) { f.cancel = 1; }, nullptr);
  gameThreadTurn();
  EXPECT_EQ(getMode(), mode::Script);
}

TEST_F(SlotScreens, SavingIntoSlot37ShowsItsPageWithItsDateInRed) {
  harness_->start("START.TXT");
  for (int i = 0; i < 1000 && getCommandCode() != code::P; ++i) gameThreadTurn();
  open(mode::SaveScreen);
  EXPECT_TRUE(harness_->traced(TraceLevel::Info, "セーブ画面モード"));
  click(51 + 148 * 3 + 20, 460);  // the fourth page tab: slots 31-40
  click(431 + 60, 168 + 20);      // right column, second row: slot 37
  const fs::path file = game_.path("SAVE37.DAT");
  ASSERT_TRUE(fs::exists(file));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(file, bytes));
  SaveSlot slot;
  EXPECT_TRUE(readSlot(bytes.data(), bytes.size(), slot)) << "the slot file reads as a slot file";
  EXPECT_EQ(slot.scenarioName, "START.TXT");
  EXPECT_GT(redPixelsAtDate(6), 0) << "slot 37 is the newest";
  EXPECT_EQ(redPixelsAtDate(5), 0);
  EXPECT_EQ(getMode(), mode::SaveScreen) << "the screen stays open";

  // Saving over a slot asks first; unanswered is no, and the file stays as it was.
  const auto written = fs::last_write_time(file);
  click(431 + 60, 168 + 20);
  EXPECT_TRUE(harness_->traced(TraceLevel::Info, "セーブ確認: 上書きセーブしますか？ -> No"));
  EXPECT_EQ(fs::last_write_time(file), written);
}

TEST_F(SlotScreens, OfTwoSlotsWrittenAtTheSameTimeTheLowerIsNewest) {
  harness_->start("START.TXT");
  for (int i = 0; i < 1000 && getCommandCode() != code::P; ++i) gameThreadTurn();
  ASSERT_EQ(saveGame(engine(), 3), 1);
  ASSERT_EQ(saveGame(engine(), 5), 1);
  const auto when = fs::last_write_time(game_.path("SAVE05.DAT"));
  fs::last_write_time(game_.path("SAVE03.DAT"), when);
  open(mode::LoadScreen);
  EXPECT_GT(redPixelsAtDate(2), 0);
  EXPECT_EQ(redPixelsAtDate(4), 0);
  // A saved slot asks before loading; unanswered is no, and the screen stays. Slot 1 is empty.
  click(131 + 60, 104 + 20);
  EXPECT_TRUE(questions().empty());
  click(131 + 60, 232 + 20);
  EXPECT_EQ(questions(), std::vector<std::string>{"ロード確認: No.3「」をロードしますか？ -> No"});
  EXPECT_EQ(getMode(), mode::LoadScreen);
}

// The rows of the left column hold the titles of slots 1-5 at (142, 134 + 64 * row).
TEST_F(SlotScreens, ATitleIsCutAfterItsEighteenthByte) {
  harness_->start("START.TXT");
  for (int i = 0; i < 1000 && getCommandCode() != code::P; ++i) gameThreadTurn();
  const std::string titles[] = {std::string(18, 'A') + "BBB", std::string(18, 'A'), std::string(17, 'A')};
  for (int slot = 1; slot <= 3; ++slot) {
    engine().system.setSceneTitle(titles[slot - 1]);
    ASSERT_EQ(saveGame(engine(), static_cast<uint16_t>(slot)), 1);
  }
  open(mode::LoadScreen);
  auto titleRow = [](int row) {
    const Picture& screen = engine().pictures.ScreenPicture;
    std::vector<uint8_t> pixels;
    for (int y = 134 + 64 * row; y < 162 + 64 * row; ++y)
      pixels.insert(pixels.end(), screen.pixelAt(142, y), screen.pixelAt(420, y));
    return pixels;
  };
  EXPECT_EQ(titleRow(0), titleRow(1)) << "what follows the 18th byte is not shown";
  EXPECT_NE(titleRow(1), titleRow(2)) << "the 18th byte is shown";
}

TEST(SlotTable, TheTitleLiesBetweenTheFirstTwoPairsOfTheHeader) {
  struct Case {
    std::string bytes;
    std::string title;
  } cases[] = {
      {std::string("notice\xFF\xFF" "Title\xFF\xFF" "rest", 20), "Title"},
      {std::string("notice without pairs"), ""},
      {std::string("n\xFF\xFF" "cut off", 10), "cut off"},
      {std::string(300, 'x') + "\xFF\xFF" "late\xFF\xFF", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lyre::slotTitle(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.title) << c.bytes;
}

TEST(SlotTable, TheKeyboardCursorMovesByItsTable) {
  struct Case {
    int from;
    char direction;  // d, u, l, r
    int to;
  } cases[] = {
      {0, 'd', 1},   {3, 'd', 4},   {8, 'd', 9},   {5, 'd', 11},  {10, 'd', 14}, {13, 'd', 16}, {16, 'd', 16},
      {0, 'u', 1},   {1, 'u', 1},   {4, 'u', 3},   {9, 'u', 8},   {6, 'u', 6},   {12, 'u', 5},  {15, 'u', 10},
      {16, 'u', 11}, {0, 'l', 1},   {7, 'l', 2},   {13, 'l', 12}, {11, 'l', 11}, {3, 'l', 3},   {0, 'r', 1},
      {4, 'r', 9},   {12, 'r', 13}, {15, 'r', 15}, {8, 'r', 8},   {16, 'l', 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lyre::moveCursor(c.from, c.direction == 'd', c.direction == 'u', c.direction == 'l', c.direction == 'r'),
              c.to)
        << c.from << c.direction;
  EXPECT_EQ(lyre::moveCursor(1, true, true, false, false), 2) << "down is taken before up";
  EXPECT_EQ(lyre::cursorTarget(7).x, 640);
  EXPECT_EQ(lyre::cursorTarget(7).y, 217);
  EXPECT_EQ(lyre::cursorTarget(13).x, 444);
  EXPECT_EQ(lyre::cursorTarget(16).y, 565);
}

}  // namespace
