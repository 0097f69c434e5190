// Saving and loading a game through the slot files: what is kept, what a load puts back, what a
// broken slot leaves, and the slot menu's labels.
#include "engine/saved_games.h"
#include "engine/screen_capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/engine.h"
#include "engine/graphics/image_loader.h"
#include "engine/script/reader.h"
#include "engine/storage/little_endian.h"
#include "engine/script/registration.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/language/language_test_support.h"

namespace {

// Gives each test a game folder of its own and collects the errors the engine reports, so that a
// test can check both the files and the messages.
class SavedGames : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    engine().config.installFolder = game.dir();
    // The first note is the game's identity: it is written into each slot, and a load refuses a
    // slot that carries another one.
    engine().config.packageNotes = {"GAME ONE", "", "", ""};
    registerScriptTags();
    // The sink holds a pointer to this fixture, so TearDown has to remove it before the fixture is
    // destroyed; an error reported later would otherwise call into a dead object.
    engine().reports.sinks.error = [this](int code, const std::string& text) {
      errors.emplace_back(code, text);
      captions.push_back(currentReportCaption());
    };
  }
  void TearDown() override { engine().reports.sinks.error = nullptr; }

  // Puts a recognisable value into each part of the game that a slot keeps. _X begins with an
  // underscore and is therefore a system variable, which a slot does not bring back; LOCAL and
  // NAME are ordinary ones.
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
    // The text ends in a zero byte, because it is read back as a C string, but size counts only
    // the script itself.
    text->bytes.push_back(0);
    text->size = script.size();
    setScenarioText(std::move(text));
    // Offset 15 is the ">" that closes the second <P>: the first tag takes 0 to 2, "first page" 3
    // to 12 and the second tag 13 to 15.
    engine().state.resumeOffset = 15;
    engine().state.firstTextFlag = 1;  // saved while a page shows
    engine().state.conditionState = 3;
    appendHistory(1, 2, 3, 4, 1, "old page", "V1.WAV");
    appendHistory(5, 6, 7, 8, 0, "new page", "");
    engine().sprites.addCharacter({"back", 10, 100, "BACK.BMP"}, 1);
    engine().sprites.addCharacter({"front", 20, 50, "FRONT.BMP"}, 0);
  }

  // Slots of changing sizes, so that a kill can fall into a longer or a shorter write.
  void saveRound(int round) {
    // The round is stored in the slot it is saved to, 1 + round % 3. Round 4 goes to slot 2, so a
    // whole slot can be recognised by ROUND % 3 being one less than its number.
    setNumericVariable("ROUND", round);
    // The text is 1 to 181 characters long, and its letter changes with the round.
    setStringVariable("PAD", std::string(static_cast<size_t>(round % 7) * 30 + 1, static_cast<char>('a' + round % 26)).c_str());
    // Emptying the history every fifth round lets the file shrink again; otherwise it would mostly
    // grow, as each round adds a page of 1 to 901 characters.
    if (round % 5 == 0) clearHistory();
    appendHistory(1, 2, 3, 4, 0, std::string(static_cast<size_t>(round % 11) * 90 + 1, 'x').c_str(), "");
    saveGame(engine(), static_cast<uint16_t>(1 + round % kSlots));
  }

  // Few slots, so that each is soon overwritten and a kill falls on a slot that already holds a
  // game.
  static constexpr int kSlots = 3;
  GameFixture game;
  std::vector<std::pair<int, std::string>> errors;
  std::vector<std::string> captions;  // each error's box caption; empty for the game title
};

TEST_F(SavedGames, ASavedSlotHoldsTheGameAndLoadsItBack) {
  fillGame();
  engine().sound.cdTrack = 5;  // a looping CD track
  engine().sound.cdMidiLoop = true;
  // The save returns 1 on success. The file name carries the slot number in two digits, and the
  // temporary file must be gone afterwards.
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
  // The low bits hold the track number and the top bit the loop: 0x80 + 5.
  EXPECT_EQ(slot.cdState, 0x85) << "track 5, looping";
  ASSERT_EQ(slot.characters.size(), 2u);
  EXPECT_EQ(slot.characters[0].alias, "back") << "the list is kept from its last entry to its first";

  // The game goes on and changes, then the slot comes back.
  setNumericVariable("_X", 9);
  setNumericVariable("LOCAL", 2);
  setNumericVariable("LATER", 1);
  clearHistory();
  // A null alias removes all characters.
  engine().sprites.removeCharacter(nullptr);
  engine().system.setSceneTitle("Elsewhere");
  engine().buttons.count = 2;
  engine().buttons.hover = 1;
  // Each value is set to something other than what was saved, so a part the load forgot would
  // show.
  engine().sound.cdTrack = 2;
  engine().sound.cdMidiLoop = false;
  loadGame(engine(), 3);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(engine().buttons.count, 0) << "the buttons of the game left behind are gone";
  EXPECT_EQ(engine().buttons.hover, -1);
  EXPECT_EQ(number("LOCAL"), 1);
  EXPECT_EQ(text("NAME"), "Taro");
  EXPECT_FALSE(hasNumber("LATER"));
  // The slot was written while _X was 5, yet the later 9 stays.
  EXPECT_EQ(number("_X"), 9) << "system variables come from the system values, not from the slot";
  EXPECT_EQ(engine().system.sceneTitle(), "Chapter");
  EXPECT_EQ(std::string(engine().state.openFileName.data()), "abcdefghijklmnopqrstuvwxyz01");
  EXPECT_EQ(std::string(engine().state.scenarioText->text()), "<P>first page<P>second page");
  // The load turns the saved resume offset into the reading position and sets the offset itself to
  // 0, until a page is read again.
  EXPECT_EQ(engine().state.readPos, 15u);
  EXPECT_EQ(engine().state.resumeOffset, 0u);
  EXPECT_EQ(engine().state.conditionState, 3);
  EXPECT_EQ(engine().sound.cdTrack, 5);
  EXPECT_TRUE(engine().sound.cdMidiLoop);
  ASSERT_EQ(historyCount(), 2u);
  EXPECT_EQ(historyEntry(0)->text, "old page");
  EXPECT_EQ(std::string(historyEntry(0)->voice.data()), "V1.WAV");
  EXPECT_EQ(historyEntry(1)->x, 5);
  EXPECT_EQ(historyEntry(1)->h, 8);
  ASSERT_EQ(engine().sprites.characterCount(), 2);
  EXPECT_EQ(engine().sprites.characterAt(0)->alias, "front") << "the order on screen is restored";
  EXPECT_EQ(engine().sprites.characterAt(1)->imageName, "BACK.BMP");
  EXPECT_EQ(engine().history.viewEnabled.load(), 1);

  // The page shown is read again from the resume offset, and a save from it resumes there too.
  readerNext();
  // Reading the page sets the offset to 15 again. Without this, a save made straight after a load
  // would lose the place of the page.
  readerReadText();
  EXPECT_EQ(engine().state.resumeOffset, 15u);
}

TEST_F(SavedGames, ABrokenOrForeignSlotShowsTheMessageAndRestoresNothing) {
  fillGame();
  ASSERT_EQ(saveGame(engine(), 5), 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE05.DAT"), bytes));
  // One slot that must not load. An empty file means that nothing is written first: slot 5 is the
  // good save read by a game with other notes, and slot 6 does not exist.
  struct Case {
    const char* what;
    uint16_t slot;
    std::string notes;
    std::vector<uint8_t> file;
  };
  // The last five bytes are missing while the beginning is intact, so the reader has to notice the
  // end of the data.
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
    // 7 differs from the 1 in the saved slot, so a load that restored something before it failed
    // would be seen.
    setNumericVariable("LOCAL", 7);
    engine().buttons.count = 1;
    loadGame(engine(), c.slot);
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(utf8(errors[0].second), "セーブファイルが壊れています") << c.what;
    // The captions are not cleared between the cases, unlike the errors, so the last one belongs
    // to this case.
    EXPECT_EQ(utf8(captions.back()), "ロード") << c.what;
    EXPECT_EQ(number("LOCAL"), 7) << c.what << ": the game's variables are kept";
    EXPECT_EQ(engine().sprites.characterCount(), 0) << c.what;
    EXPECT_EQ(engine().system.sceneTitle(), "Now") << c.what;
    EXPECT_EQ(engine().buttons.count, 1) << c.what << ": the buttons stay";
  }
}

TEST_F(SavedGames, AFullHistoryIsSavedWholeAndTheLoadIsReported) {
  fillGame();
  // fillGame adds two pages and this loop 150, but only the newest 99 are kept: pages 51 to 149.
  for (int i = 0; i < 150; ++i) appendHistory(0, 0, 640, 100, 1, ("page " + std::to_string(i)).c_str(), "");
  ASSERT_EQ(historyCount(), 99u);
  ASSERT_EQ(saveGame(engine(), 8), 1);
  std::vector<std::string> traces;
  engine().reports.sinks.traceLine = [&](TraceLevel, const std::string& line) { traces.push_back(line); };
  loadGame(engine(), 8);
  // The sink refers to the local list of traces and is taken out once the load is done.
  engine().reports.sinks.traceLine = nullptr;
  ASSERT_EQ(historyCount(), 99u);
  EXPECT_EQ(historyEntry(0)->text, "page 51");
  EXPECT_EQ(historyEntry(98)->text, "page 149");
  std::vector<std::string> expected = {std::string(30, '-'), sjis("ロード"), "abcdefghijklmnopqrstuvwxyz01"};
  ASSERT_GE(traces.size(), 3u);
  // Only the last three lines are compared; the load may trace other lines before them.
  EXPECT_EQ(std::vector<std::string>(traces.end() - 3, traces.end()), expected);
}

TEST_F(SavedGames, AFailedWriteShowsTheDiskMessageAndKeepsTheOldSlot) {
  fillGame();
  ASSERT_EQ(saveGame(engine(), 1), 1);
  std::vector<uint8_t> before;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE01.DAT"), before));
  // The folder does not exist, so the write must fail, while the good slot stays readable at its
  // old path.
  engine().config.installFolder = game.path("no/such/folder");
  setNumericVariable("LOCAL", 99);
  EXPECT_EQ(saveGame(engine(), 1), 0);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().first, 13);
  std::vector<uint8_t> after;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE01.DAT"), after));
  // The file is compared byte for byte: a failed save must leave it untouched, not merely
  // loadable.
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
  // The stamp is 15 characters long: a space, five for the date, seven for the time in brackets
  // and two spaces. The title follows directly, which is why the checks below cut at 15.
  std::snprintf(stamp, sizeof stamp, " %02d/%02d(%02d:%02d)  ", at.month, at.day, at.hour, at.minute);
  const std::string empty = sjis(" 00/00(00:00)  －－－－－－－－－－");

  std::vector<SlotMenuItem> load = buildSlotMenu(engine(), true, true);
  // 24 slots and the cancel entry at the end. Items count from 0 and slots from 1, so load[1] is
  // slot 2, load[3] slot 4 and load[5] slot 6.
  ASSERT_EQ(load.size(), 25u);
  EXPECT_EQ(load[0].id, 40449u);
  EXPECT_EQ(load[0].label, empty);
  // With no file there is nothing to load, so the entry cannot be chosen.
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
  // The save menu built here has no cancel entry, and its numbers start from another base than
  // those of the load menu, so an id tells which menu it came from.
  ASSERT_EQ(save.size(), 24u);
  EXPECT_EQ(save[0].id, 40193u);
  EXPECT_TRUE(save[0].enabled) << "an empty slot can be saved into";
}

}  // namespace

// The capture is a plain bottom-up 24-bit bitmap of the displayed frame; the engine's own BMP
// reader, written for the game's images, reads it back pixel for pixel.
TEST_F(SavedGames, TheScreenCaptureIsABitmapOfTheDisplayedFrame) {
  Picture& screen = engine().pictures.ScreenPicture;
  // Five pixels of three bytes make 15, which a bitmap row pads to 16.
  ASSERT_GT(screen.create(5, 3, 0), 0) << "an odd width shows the row padding";
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      uint8_t* p = screen.pixelAt(x, y);
      // Blue follows x and green follows y, so swapped channels, a mirrored row or a wrong row
      // order would each give other bytes.
      p[0] = static_cast<uint8_t>(x * 40);
      p[1] = static_cast<uint8_t>(y * 80);
      p[2] = static_cast<uint8_t>(x + y);
    }
  ASSERT_EQ(captureScreen(engine(), game.path("shot.bmp")), 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(game.path("shot.bmp"), bytes));
  // 14 bytes of file header and 40 of info header, then three rows of 16 bytes: 102 in all.
  ASSERT_EQ(bytes.size(), 54u + 16u * 3u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // The header fields in turn: the file size, the start of the pixels, the length of the info
  // header, the bits per pixel and the size of the pixel data.
  EXPECT_EQ(getU32(bytes.data() + 2), bytes.size());
  EXPECT_EQ(getU32(bytes.data() + 10), 54u);
  EXPECT_EQ(getU32(bytes.data() + 14), 40u);
  EXPECT_EQ(getU16(bytes.data() + 28), 24u);
  EXPECT_EQ(getU32(bytes.data() + 34), 48u);
  // Rows are stored from the bottom, so row 0 of the screen is the third one in the file. The blue
  // byte of its last pixel lies at 54 + 32 + 12 = 98.
  EXPECT_EQ(bytes[54 + 2 * 16 + 3 * 4], screen.pixelAt(4, 0)[0]) << "the top row comes last";

  Picture back;
  ASSERT_EQ(decodeBmp(back, bytes.data(), bytes.size()), 1);
  int32_t w = 0, h = 0;
  back.getSize(w, h);
  ASSERT_EQ(w, 5);
  ASSERT_EQ(h, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(std::memcmp(back.pixelAt(x, y), screen.pixelAt(x, y), 3), 0) << x << "," << y;

  // A capture that cannot be written returns 0 and reports an error, and it does not create the
  // missing folders.
  EXPECT_EQ(captureScreen(engine(), game.path("no/such/folder/shot.bmp")), 0);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().first, 13);
  EXPECT_FALSE(std::filesystem::exists(game.path("no/such/folder")));
}

namespace {

// A save killed at any moment: the process doing it is killed outright while it writes slot
// after slot, and every slot on disk must still be a whole slot file that loads.
TEST_F(SavedGames, EverySlotStillLoadsAfterTheSaverIsKilledMidWrite) {
  // Fills each slot once before the first kill; otherwise a slot the child had not reached yet
  // would count as lost.
  for (int round = 0; round < kSlots; ++round) saveRound(round);
  // The fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // the machine.
  std::mt19937 random(12345);
  // The counter hides the function of the same name, so the call below has to be written ::kill.
  for (int kill = 0; kill < 30; ++kill) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child works on its own copy of the engine and shares only the files with the parent.
      // The loop has no end, so the child never returns into the test framework and stops only
      // when it is killed.
      for (int round = 0;; ++round) saveRound(round);
    }
    // Between 0.2 and 15 milliseconds, so that the kills fall at different points of the saving.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 15000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that nothing writes to the slots while they are
    // checked.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died from the signal; one that ended by itself would prove nothing about
    // interrupted writes.
    ASSERT_TRUE(WIFSIGNALED(status));

    for (int slot = 1; slot <= kSlots; ++slot) {
      std::vector<uint8_t> bytes;
      // Even in the middle of replacing a slot, a file must exist under its name, either the old
      // one or the new one.
      ASSERT_TRUE(platform::readWholeFile(game.path(slotFileName(static_cast<uint16_t>(slot))), bytes))
          << "kill " << kill << " lost slot " << slot;
      SaveSlot read;
      ASSERT_TRUE(readSlot(bytes.data(), bytes.size(), read)) << "kill " << kill << " broke slot " << slot;
      errors.clear();
      loadGame(engine(), static_cast<uint16_t>(slot));
      EXPECT_TRUE(errors.empty()) << "kill " << kill << ", slot " << slot;
      // The slot must hold a round that belongs to it: slot 2 may hold round 1, 4 or 7, but never
      // round 3.
      EXPECT_EQ(number("ROUND") % kSlots, slot - 1);
    }
  }
}

}  // namespace
