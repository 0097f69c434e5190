// The page wait: how a page ends (click, Ctrl, skip mode on read text, SPEED=), what it leaves
// behind (history, read-text registry, a cleared window) and that waiting does not spin.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/waits.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"
#include "tests/message/message_test_support.h"
#include "engine/engine.h"

namespace {

// Runs the P tag through the interpreter one step at a time and checks what ends the wait and what
// the ended page changes. The tests open the window with MSGOPEN, start the wait with P, set input
// flags through raise where needed, and step until the command code leaves code::P for code::Next.
// They all meet in the state behind engine(): input flags, readPos, the waits and the message
// window. A click has to be raised after P, because an earlier one does not end the wait.
class PageTest : public MessageTest {};

TEST_F(PageTest, SpeedEndsThePageByItselfAfterItsTimeAndCtrlEndsItAtOnce) {
  tag("MSGOPEN");
  uint32_t t0 = platform::nowMs();
  tag("P SPEED=2000");
  // The 1 counts the step that tag ran itself. With 20 frames of 100 ms, that first step and the
  // last one make 22, so the limit of 23 below leaves one spare.
  int steps = 1 + runWhile(code::P);
  uint32_t waited = platform::nowMs() - t0;
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_GE(waited, 2000u);
  EXPECT_LT(waited, 2100u);
  // Waiting sleeps until the next click-mark frame (100 ms) or the end, never in 1 ms polls: one
  // step per frame, plus the first step that shows the page and the last that ends it.
  EXPECT_LE(steps, 2000 / 100 + 3);

  raise([](InputFlags& f) { f.skipKey = 1; });
  t0 = platform::nowMs();
  tag("P SPEED=2000");
  EXPECT_EQ(getCommandCode(), code::Next) << "Ctrl held: the first step ends the page";
  EXPECT_EQ(platform::nowMs(), t0);
}

TEST_F(PageTest, AClickEndsThePageAndLeavesHistoryReadMarkAndAnEmptyWindow) {
  tag("MSGOPEN");
  type("こんにちは");
  std::string page = engine().messageWindow->pageText();
  engine().state.resumeOffset = 1234;
  EXPECT_FALSE(engine().waits.positionWasRead(1234));
  raise([](InputFlags& f) { f.click = 1; });  // a click from before the page wait is not for it
  tag("P");
  runWhile(code::P, 5);
  EXPECT_EQ(getCommandCode(), code::P) << "still waiting";
  engine().state.textSkipFlag = 1;
  raise([](InputFlags& f) { f.click = 1; });
  dispatchStep();
  EXPECT_EQ(getCommandCode(), code::Next);
  ASSERT_EQ(historyCount(), 1u);
  EXPECT_EQ(historyEntry(0)->text, page);
  EXPECT_EQ(historyEntry(0)->windowOpen, 1);
  EXPECT_EQ(historyEntry(0)->y, 354);
  EXPECT_TRUE(engine().waits.positionWasRead(1234));
  EXPECT_EQ(engine().messageWindow->pageText(), engine().messageWindow->defaultMarkup());
  EXPECT_EQ(engine().messageWindow->cursor().x, 0);
  EXPECT_EQ(engine().state.textSkipFlag.load(), 0);
  InputSnapshot left;
  engine().input.read(left);
  EXPECT_EQ(left.click, 0) << "the click that ended the page is used up";
  EXPECT_EQ(left.advance, 0) << "so the next page is typed at its pace";
}

// The voice of a page: stored always, played unless the player skips or the voice is silent,
// stopped when the page ends.
TEST_F(PageTest, TalkStoresThePagesVoiceAndPlaysItUnlessSkippingOrSilent) {
  struct Voices : NullSoundControl {
    void playVoice(const char* name, const char* playId) override { played.push_back(std::string(name) + "|" + playId); }
    void stopVoice(const char* playId) override { stopped.push_back(playId); }
    std::vector<std::string> played, stopped;
  } voices;
  // Declared after voices and so destroyed before it: the recorder outlives its installation.
  ScopedInstall installed(engine().soundControl, voices);
  struct Case {
    const char* label;
    void (*set)();
    bool plays;
  } cases[] = {
      {"plain", [] {}, true},
      {"Ctrl held", [] { raise([](InputFlags& f) { f.skipKey = 1; }); }, false},
      {"skip mode", [] { raise([](InputFlags& f) { f.skipMode = 1; }); }, false},
      {"text skip", [] { engine().state.textSkipFlag = 1; }, false},
      {"voice off", [] { engine().sound.voiceVolume = 0; }, false},
  };
  tag("MSGOPEN");
  for (const Case& c : cases) {
    voices.played.clear();
    c.set();
    tag("TALK SRC=\"V001.WAV\"");
    // Undone before the checks, so that a case does not inherit what the one before it switched.
    engine().state.textSkipFlag = 0;
    engine().sound.voiceVolume = 100;
    raise([](InputFlags& f) {
      f.skipKey = 0;
      f.skipMode = 0;
    });
    EXPECT_EQ(getCommandCode(), code::Next) << c.label;
    EXPECT_EQ(engine().messageWindow->voiceName(), "V001.WAV") << c.label;
    std::vector<std::string> expected;
    if (c.plays) expected.push_back("V001.WAV|" + engine().messageWindow->playId());
    EXPECT_EQ(voices.played, expected) << c.label;
  }
  std::string lastId = engine().messageWindow->playId();
  // The last case had the volume at 0, so this voice was stored but not played; its stop is
  // expected all the same.
  voices.stopped.clear();
  tag("P");
  raise([](InputFlags& f) { f.click = 1; });
  runWhile(code::P);
  EXPECT_EQ(voices.stopped, std::vector<std::string>{lastId}) << "the page end stops its voice";
  EXPECT_EQ(engine().messageWindow->voiceName(), "");
}

TEST_F(PageTest, SkipModePassesOnlyPagesAlreadyRead) {
  engine().waits.msgSkip = 0;
  tag("MSGOPEN");
  engine().state.resumeOffset = 77;
  raise([](InputFlags& f) { f.skipMode = 1; });
  tag("P");
  runWhile(code::P, 5);
  EXPECT_EQ(getCommandCode(), code::P) << "an unread page waits even in skip mode";
  raise([](InputFlags& f) { f.click = 1; });
  runWhile(code::P, 5);
  ASSERT_EQ(getCommandCode(), code::Next);

  raise([](InputFlags& f) { f.skipMode = 1; });
  tag("P");
  EXPECT_EQ(getCommandCode(), code::Next) << "the same page, now read, passes at once";
}

TEST_F(PageTest, TheClickMarkAnimatesWhileThePageWaits) {
  paintScene(0x000000);
  tag("MSGOPEN");
  tag("P");
  BlitRect mark = engine().messageWindow->clickMarkRect();
  // The mark starts 20 pixels in from the right and bottom of the text rectangle: x = 589, y =
  // 437.
  EXPECT_EQ(mark.x, 26 + 583 - 20);
  EXPECT_EQ(mark.y, 354 + 103 - 20);
  auto square = [&] {
    std::vector<uint32_t> px;
    for (int32_t y = mark.y; y < mark.y + mark.h; ++y)
      for (int32_t x = mark.x; x < mark.x + mark.w; ++x) px.push_back(pixel(engine().pictures.ScreenPicture, x, y));
    return px;
  };
  // Holds whole pixel blocks and compares them by value, so a frame that comes round again counts
  // once.
  std::set<std::vector<uint32_t>> seen;
  for (int i = 0; i < 12; ++i) {
    dispatchStep();
    seen.insert(square());
  }
  EXPECT_GE(seen.size(), 3u) << "several different frames were drawn";
  EXPECT_EQ(getCommandCode(), code::P);
}

// The read-text registry knows a page by the offset at which its text began, the first text run
// after the last page end, as the system-values files of earlier installations hold it.
class PageRegistryTest : public PageTest {
 protected:
  // "<MSGOPEN>" and CR LF take 11 bytes; the first page's text "first page", its "<P>" and CR LF
  // 15 more.
  static constexpr uint32_t kFirstPage = 11, kSecondPage = 26;

  void SetUp() override {
    PageTest::SetUp();
    game.scenario("READ.TXT", "<MSGOPEN>\nfirst page<P>\nsecond<BR>page<P>\n");
    script->start("READ.TXT");
  }
  // Runs loop turns until the script waits for the player or stops; true when it waits.
  static bool runToWait() {
    for (int i = 0; i < 10000; ++i) {
      if (engine().input.playerIsWaiting()) return true;
      if (gameThreadTurn() != TurnResult::Continue) return false;
    }
    return false;
  }
};

TEST_F(PageRegistryTest, APageIsRecordedAtTheStartOfItsText) {
  while (runToWait()) raise([](InputFlags& f) { f.click = 1; });
  auto entries = engine().readTexts.entries();
  EXPECT_EQ(entries["READ.TXT"], (std::set<uint32_t>{kFirstPage, kSecondPage}));
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(PageRegistryTest, SkipModePassesThePagesThatAnEarlierRegistryHolds) {
  engine().waits.msgSkip = 0;
  engine().readTexts.markRead("READ.TXT", kFirstPage);
  raise([](InputFlags& f) { f.skipMode = 1; });
  ASSERT_TRUE(runToWait());
  EXPECT_EQ(getCommandCode(), code::P);
  EXPECT_EQ(historyCount(), 2u) << "the first page passed by itself; the second, unread, waits";
  EXPECT_NE(engine().messageWindow->pageText().find("second<BR>page"), std::string::npos);
}

}  // namespace
