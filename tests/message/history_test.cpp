// The message history: its capacity, the sizes saves use, and the history view paging through it
// from a page wait and back.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/history_view.h"
#include "engine/scene/message_window.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/storage/message_history.h"
#include "tests/message/message_test_support.h"

namespace {

class HistoryTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    registerScriptTags();  // SYSTEM HISTMSGMODE=
  }
  // One page through the page wait: its text, then a click.
  void page(const std::string& text, const char* voice = "") {
    engine().messageWindow->setPageText(text);
    if (*voice) engine().messageWindow->setVoiceName(voice);
    tag("P");
    raise([](InputFlags& f) { f.click = 1; });
    runWhile(code::P);
  }
  std::string shownText() { return engine().messageWindow->pageText(); }
};

TEST_F(HistoryTest, AfterOneHundredFiftyPagesTheLastNinetyNineRemain) {
  tag("MSGOPEN");
  size_t bytes = 0;
  for (int i = 1; i <= 150; ++i) {
    std::string text = "page " + std::to_string(i);
    page(text);
    // An entry counts 49 bytes plus its text, so "page 52" takes 56. Pages 1 to 51 are left out
    // because 150 pages less the 99 kept are dropped from the old end.
    if (i > 51) bytes += 49 + text.size();
  }
  ASSERT_EQ(historyCount(), 99u);
  EXPECT_EQ(historyEntry(0)->text, "page 52");
  EXPECT_EQ(historyEntry(98)->text, "page 150");
  EXPECT_EQ(historyBytes(99), bytes);
  // The count starts from the newest entry: the last two pages give 2 × 49 + 16 = 114 bytes.
  EXPECT_EQ(historyBytes(2), 2 * 49 + std::string("page 149page 150").size());
  // Index 0 is the oldest entry and 98 the newest, so 99 is the first index past the end and
  // yields null.
  EXPECT_EQ(historyEntry(99), nullptr);
}

TEST_F(HistoryTest, AnEmptyPageIsKeptWithoutRectangleOrWindowFlag) {
  // Passes a real rectangle and an open window on purpose: the empty text must zero them while the
  // voice name is kept.
  appendHistory(1, 2, 3, 4, 1, "", "KOE.WAV");
  ASSERT_EQ(historyCount(), 1u);
  const HistoryEntry* e = historyEntry(0);
  EXPECT_EQ(e->w, 0);
  EXPECT_EQ(e->windowOpen, 0);
  EXPECT_TRUE(e->text.empty());
  EXPECT_STREQ(e->voice.data(), "KOE.WAV");
}

TEST_F(HistoryTest, TheViewPagesBackAndForwardAndReturnsToThePageWait) {
  struct Voices : NullSoundControl {
    void playVoice(const char* name, const char*) override { played.emplace_back(name); }
    std::vector<std::string> played;
  } voices;
  ScopedInstall installed(engine().soundControl, voices);
  tag("SYSTEM HISTMSGMODE=1");
  tag("MSGOPEN");
  page("one", "V1.WAV");
  page("two");
  page("three", "V3.WAV");
  engine().messageWindow->setPageText("four");
  tag("P");
  raise([](InputFlags& f) { f.historyBack = 1; });
  dispatchStep();
  ASSERT_EQ(getMode(), mode::History);

  auto tick = [](void (*input)(InputFlags&)) {
    if (input) raise(input);
    return historyTick();
  };
  tick(nullptr);  // enters on the newest page, the one that waits
  EXPECT_TRUE(historyViewActive());
  EXPECT_EQ(shownText(), "four");
  tick(nullptr);  // the request that opened the view pages back
  EXPECT_EQ(shownText(), "three");
  EXPECT_EQ(tick([](InputFlags& f) { f.historyBack = 1; }), 0);
  EXPECT_EQ(tick([](InputFlags& f) { f.historyBack = 1; }), 0);
  EXPECT_EQ(shownText(), "one");
  tick([](InputFlags& f) { f.historyBack = 1; });
  EXPECT_EQ(shownText(), "one") << "the oldest page stays";
  EXPECT_TRUE(voices.played.empty()) << "paging plays no voice";
  tick([](InputFlags& f) { f.click = 1; });
  EXPECT_EQ(voices.played, std::vector<std::string>{"V1.WAV"});
  tick([](InputFlags& f) { f.historyForward = 1; });
  tick([](InputFlags& f) { f.historyForward = 1; });
  EXPECT_EQ(shownText(), "three");
  EXPECT_EQ(getMode(), mode::History);
  EXPECT_EQ(tick([](InputFlags& f) { f.historyForward = 1; }), 1) << "forward onto the newest page ends the view";
  EXPECT_FALSE(historyViewActive());
  EXPECT_EQ(getMode(), mode::Script);
  EXPECT_EQ(getCommandCode(), code::P);
  EXPECT_EQ(shownText(), "four");

  raise([](InputFlags& f) { f.click = 1; });
  runWhile(code::P);
  EXPECT_EQ(historyCount(), 4u) << "the page that waited was recorded once";
}

// A history request at a page end opens the view only while the script has it switched on: off
// from the start, so that a game which never asks for it has none, until a load turns it on.
TEST_F(HistoryTest, AHistoryRequestOpensTheViewOnlyWhileTheScriptSwitchesItOn) {
  tag("MSGOPEN");
  page("one");
  struct Case {
    const char* tag;  // run before the page waits; empty: none
    bool opens;
  } cases[] = {{"", false}, {"SYSTEM HISTMSGMODE=1", true}, {"SYSTEM HISTMSGMODE=0", false}, {"SYSTEM HISTMSGMODE=2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.tag ? c.tag : "at the start");
    if (*c.tag) tag(c.tag);
    engine().messageWindow->setPageText("waiting");
    tag("P");
    raise([](InputFlags& f) { f.historyBack = 1; });
    dispatchStep();
    EXPECT_EQ(getMode(), c.opens ? mode::History : mode::Script);
    if (c.opens) {
      historyTick();  // enters
      historyTick();  // the request that opened it pages back
      EXPECT_TRUE(historyViewActive());
      raise([](InputFlags& f) { f.cancel = 1; });
      EXPECT_EQ(historyTick(), 1);
    }
    EXPECT_EQ(getCommandCode(), code::P) << "the page still waits";
    raise([](InputFlags& f) { f.click = 1; });
    runWhile(code::P);
  }
}

TEST_F(HistoryTest, ACancelLeavesTheViewAndAClosedWindowOpensForIt) {
  tag("MSGOPEN");
  page("seen");
  tag("MSGCLOSE");
  // Enters the view without a page wait and with the window closed. The first tick has to open the
  // window, and leaving has to close it again.
  setMode(mode::History);
  historyTick();
  EXPECT_TRUE(engine().messageWindow->isOpen()) << "the view shows its pages in an open window";
  raise([](InputFlags& f) { f.cancel = 1; });
  EXPECT_EQ(historyTick(), 1);
  EXPECT_FALSE(engine().messageWindow->isOpen());
  EXPECT_EQ(getMode(), mode::Script);
}

}  // namespace
