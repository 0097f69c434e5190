// Saving and loading a game through the slot files: what is kept, what a load puts back, what a
// broken slot leaves, and the slot menu's labels.
#include "engine/saved_games.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/script/registration.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/language/language_test_support.h"

namespace {

class SavedGames : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    engine().config.installFolder = game.dir();
    engine().config.packageNotes = {"GAME ONE", "", "", ""};
    registerScriptTags();
    engine().reports.sinks.error = [this](int code, const std::string& text) { errors.emplace_back(code, text); };
  }
  void TearDown() override { engine().reports.sinks.error = nullptr; }

  void fillGame() {
    setNumericVariable("_X", 5);
    setNumericVariable("LOCAL", 1);
    setStringVariable("NAME", "Taro");
    engine().system.setSceneTitle("Chapter");
    std::snprintf(engine().state.openFileName.data(), engine().state.openFileName.size(), "%s",
                  "abcdefghijklmnopqrstuvwxyz01");
    auto text = std::make_unique<ResourceBlock>();
    std::string script = "<P>first page<P>second page";
    text->bytes.assign(script.begin(), script.end());
    text->bytes.push_back(0);
    text->size = script.size();
    engine().state.scenarioText = std::move(text);
    engine().state.resumeOffset = 15;
    engine().state.conditionState = 3;
    appendHistory(1, 2, 3, 4, 1, "old page", "V1.WAV");
    appendHistory(5, 6, 7, 8, 0, "new page", "");
    engine().sprites.addCharacter({"back", 10, 100, "BACK.BMP"}, 1);
    engine().sprites.addCharacter({"front", 20, 50, "FRONT.BMP"}, 0);
  }

  GameFixture game;
  std::vector<std::pair<int, std::string>> errors;
};

TEST_F(SavedGames, ASavedSlotHoldsTheGameAndLoadsItBack) {
  fillGame();
  ASSERT_EQ(saveGame(engine(), 3), 1);
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE03.DAT")));
  EXPECT_FALSE(std::filesystem::exists(game.path("NVQSAVE.TMP")));
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE00.DAT"))) << "the system values follow the save";

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE03.DAT"), bytes));
  SaveSlot slot;
  ASSERT_TRUE(readSlot(bytes.data(), bytes.size(), slot));
  EXPECT_EQ(slot.title, "Chapter");
  EXPECT_EQ(slot.identity, "GAME ONE");
  EXPECT_EQ(slot.resumeOffset, 15u);
  ASSERT_EQ(slot.characters.size(), 2u);
  EXPECT_EQ(slot.characters[0].alias, "back") << "the list is kept from its last entry to its first";

  // The game goes on and changes, then the slot comes back.
  setNumericVariable("_X", 9);
  setNumericVariable("LOCAL", 2);
  setNumericVariable("LATER", 1);
  clearHistory();
  engine().sprites.removeCharacter(nullptr);
  engine().system.setSceneTitle("Elsewhere");
  engine().buttons.count = 2;
  engine().buttons.hover = 1;
  loadGame(engine(), 3);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(engine().buttons.count, 0) << "the buttons of the game left behind are gone";
  EXPECT_EQ(engine().buttons.hover, -1);
  EXPECT_EQ(number("LOCAL"), 1);
  EXPECT_EQ(text("NAME"), "Taro");
  EXPECT_FALSE(hasNumber("LATER"));
  EXPECT_EQ(number("_X"), 9) << "system variables come from the system values, not from the slot";
  EXPECT_EQ(engine().system.sceneTitle(), "Chapter");
  EXPECT_EQ(std::string(engine().state.openFileName.data()), "abcdefghijklmnopqrstuvwxyz01");
  EXPECT_EQ(std::string(engine().state.scenarioText->text()), "<P>first page<P>second page");
  EXPECT_EQ(engine().state.readPos, 15u);
  EXPECT_EQ(engine().state.resumeOffset, 0u);
  EXPECT_EQ(engine().state.conditionState, 3);
  ASSERT_EQ(historyCount(), 2u);
  EXPECT_EQ(historyEntry(0)->text, "old page");
  EXPECT_EQ(std::string(historyEntry(0)->voice.data()), "V1.WAV");
  EXPECT_EQ(historyEntry(1)->x, 5);
  EXPECT_EQ(historyEntry(1)->h, 8);
  ASSERT_EQ(engine().sprites.characterCount(), 2);
  EXPECT_EQ(engine().sprites.characterAt(0)->alias, "front") << "the order on screen is restored";
  EXPECT_EQ(engine().sprites.characterAt(1)->imageName, "BACK.BMP");
  EXPECT_EQ(engine().history.viewEnabled.load(), 1);
}

TEST_F(SavedGames, ABrokenOrForeignSlotShowsTheMessageAndRestoresNothing) {
  fillGame();
  ASSERT_EQ(saveGame(engine(), 5), 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE05.DAT"), bytes));
  struct Case {
    const char* what;
    uint16_t slot;
    std::string notes;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
  std::vector<Case> cases = {{"another game's slot", 5, "GAME TWO", {}},
                             {"a missing slot", 6, "GAME ONE", {}},
                             {"a cut slot", 7, "GAME ONE", cut}};
  for (const Case& c : cases) {
    if (!c.file.empty()) {
      ASSERT_TRUE(platform::writeFileSafely(game.path(slotFileName(c.slot)), c.file.data(), c.file.size(), "T.TMP"));
    }
    engine().config.packageNotes[0] = c.notes;
    errors.clear();
    engine().sprites.removeCharacter(nullptr);
    engine().system.setSceneTitle("Now");
    setNumericVariable("LOCAL", 7);
    engine().buttons.count = 1;
    loadGame(engine(), c.slot);
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(utf8(errors[0].second), "セーブファイルが壊れています") << c.what;
    EXPECT_EQ(number("LOCAL"), 7) << c.what << ": the game's variables are kept";
    EXPECT_EQ(engine().sprites.characterCount(), 0) << c.what;
    EXPECT_EQ(engine().system.sceneTitle(), "Now") << c.what;
    EXPECT_EQ(engine().buttons.count, 1) << c.what << ": the buttons stay";
  }
}

TEST_F(SavedGames, AFullHistoryIsSavedWholeAndTheLoadIsReported) {
  fillGame();
  for (int i = 0; i < 150; ++i) appendHistory(0, 0, 640, 100, 1, ("page " + std::to_string(i)).c_str(), "");
  ASSERT_EQ(historyCount(), 99u);
  ASSERT_EQ(saveGame(engine(), 8), 1);
  std::vector<std::string> traces;
  engine().reports.sinks.traceLine = [&](TraceLevel, const std::string& line) { traces.push_back(line); };
  loadGame(engine(), 8);
  engine().reports.sinks.traceLine = nullptr;
  ASSERT_EQ(historyCount(), 99u);
  EXPECT_EQ(historyEntry(0)->text, "page 51");
  EXPECT_EQ(historyEntry(98)->text, "page 149");
  std::vector<std::string> expected = {std::string(30, '-'), sjis("ロード"), "abcdefghijklmnopqrstuvwxyz01"};
  ASSERT_GE(traces.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(traces.end() - 3, traces.end()), expected);
}

TEST_F(SavedGames, AFailedWriteShowsTheDiskMessageAndKeepsTheOldSlot) {
  fillGame();
  ASSERT_EQ(saveGame(engine(), 1), 1);
  std::vector<uint8_t> before;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE01.DAT"), before));
  engine().config.installFolder = game.path("no/such/folder");
  setNumericVariable("LOCAL", 99);
  EXPECT_EQ(saveGame(engine(), 1), 0);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().first, 13);
  std::vector<uint8_t> after;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE01.DAT"), after));
  EXPECT_EQ(after, before);
}

TEST_F(SavedGames, TheSlotMenuLabelsSavedAndEmptySlots) {
  fillGame();
  ASSERT_EQ(saveGame(engine(), 2), 1);
  engine().system.setSceneTitle("");
  ASSERT_EQ(saveGame(engine(), 4), 1);
  // A slot whose notice was edited is labelled empty, though it would still load.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE02.DAT"), bytes));
  bytes[0] ^= 1;
  ASSERT_TRUE(platform::writeFileSafely(game.path("SAVE06.DAT"), bytes.data(), bytes.size(), "T.TMP"));

  auto written = platform::lastWriteSeconds(game.path("SAVE02.DAT"));
  ASSERT_TRUE(written);
  platform::LocalTime at = platform::localTimeAt(*written);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " %02d/%02d(%02d:%02d)  ", at.month, at.day, at.hour, at.minute);
  const std::string empty = sjis(" 00/00(00:00)  －－－－－－－－－－");

  std::vector<SlotMenuItem> load = buildSlotMenu(engine(), true, true);
  ASSERT_EQ(load.size(), 25u);
  EXPECT_EQ(load[0].id, 40449u);
  EXPECT_EQ(load[0].label, empty);
  EXPECT_FALSE(load[0].enabled);
  EXPECT_EQ(load[1].label, std::string(stamp) + "Chapter");
  EXPECT_TRUE(load[1].enabled);
  EXPECT_EQ(load[3].label.substr(0, 15), std::string(stamp).substr(0, 15));
  EXPECT_EQ(load[3].label.size(), 15u) << "an empty title ends the label after the time";
  EXPECT_EQ(load[5].label, empty);
  EXPECT_TRUE(load[5].enabled) << "the file is there";
  EXPECT_EQ(load[24].id, 0u);
  EXPECT_EQ(utf8(load[24].label), "キャンセル");

  std::vector<SlotMenuItem> save = buildSlotMenu(engine(), false, false);
  ASSERT_EQ(save.size(), 24u);
  EXPECT_EQ(save[0].id, 40193u);
  EXPECT_TRUE(save[0].enabled) << "an empty slot can be saved into";
}

}  // namespace
