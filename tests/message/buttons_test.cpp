// Buttons: what BUTTON puts in the table, the looks the poll draws as the pointer moves, and the
// links a click follows out of a page wait or a click wait.
#include <string>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/buttons.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"
#include "tests/message/message_test_support.h"

namespace {

// Flat colours that all differ, so a single pixel read back from the screen tells which look was
// drawn last, or that nothing was drawn at all.
constexpr uint32_t kScreen = 0x000000, kNormal = 0x204060, kOver = 0xE0C040, kClick = 0xFF4020, kKey = 0x00FF00;

// The tests read the result of a tag or a poll in two places: the button table for what was
// recorded, and the screen pixels for what was drawn.
class Buttons : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    // The base SetUp registers the message tags, and tag() looks names up with at(), which throws
    // on an unknown one. These two calls must therefore come before a test runs further tags.
    registerScriptTags();
    registerSceneTags();
    // Buffer 1: the normal looks, laid out as the screen. Buffers 2 and 3: strips with the over
    // and the click looks; their top-left pixel is the key colour of the keyed modes.
    makeBuffer(1, 640, 480, kNormal);
    makeBuffer(2, 200, 40, kOver);
    // The moving test takes its second over look from (100, 0) of buffer 2, so that look needs a
    // key pixel at its own top-left as well.
    BlitRect secondCorner{100, 0, 1, 1};  // the second over look's corner too
    externalBuffer(2)->fill(&secondCorner, kKey);
    makeBuffer(3, 200, 40, kClick);
    paintScene(kScreen);
  }
  // The corner is filled after the whole picture, since the other order would paint over the key
  // pixel. Tests that expect a look's own colour have to sample away from that corner.
  static void makeBuffer(int32_t number, int32_t w, int32_t h, uint32_t colour) {
    Picture& p = *externalBuffer(number);
    p.create(w, h, 0);
    p.fill(nullptr, colour);
    BlitRect corner{0, 0, 1, 1};
    p.fill(&corner, kKey);
  }
  static void point(int32_t x, int32_t y) { engine().input.setPointerPosition(x, y); }
  static uint32_t screenAt(int32_t x, int32_t y) { return pixel(engine().pictures.ScreenPicture, x, y); }
  static const ButtonTable& table() { return engine().buttons; }
  // Runs loop turns until the script waits with `c`; false when it stops or never gets there.
  static bool runUntilCode(uint16_t c, int maxTurns = 10000) {
    // The state is checked before a turn is run, so a script already waiting with the code is not
    // moved on. The turn limit makes a script that never gets there fail instead of hang.
    for (int i = 0; i < maxTurns; ++i) {
      if (getCommandCode() == c && getMode() == mode::Script) return true;
      if (gameThreadTurn() != TurnResult::Continue) return false;
    }
    return false;
  }
  // Gives -1 for a variable that was never set, which tells a script line that was jumped over
  // from one that ran and stored 1.
  static int32_t number(const char* name) { return engine().variables.numbers.count(name) ? engine().variables.numbers.at(name) : -1; }
};

// The cases cover the fallbacks: a missing OVER= takes the normal look, and a missing CLICK= takes
// the over look, which in the first case is itself the normal one. So the third case expects {2,
// 5, 6} for the click.
TEST_F(Buttons, TheTagFillsARecordWithItsDefaultsOnlyWhenItHasADrawRectangle) {
  struct Case {
    const char* tag;
    ButtonLook over, click;
    uint32_t overMode, clickMode;
    const char* link;
  } cases[] = {
      {"BUTTON NORMAL=1,10,20 DRAW=100,50,80,30", {1, 10, 20}, {1, 10, 20}, 256, 256, ""},
      {"BUTTON NORMAL=1,10,20 OVER=2,5,6 CLICK=3,7,8 OVERFADE=3 OVERSTEP=64 CLICKFADE=3 DRAW=100,50,80,30",
       {2, 5, 6}, {3, 7, 8}, 0xF140, 0xF180, ""},
      {"BUTTON NORMAL=1,10,20 OVER=2,5,6 CLICKFADE=0 HREF=\"#THERE\" DRAW=100,50,80,30", {2, 5, 6}, {2, 5, 6}, 256, 0,
       "#THERE"},
  };
  for (const Case& c : cases) {
    // Without the clear the second case would land in record 1, and the checks below read record
    // 0.
    engine().buttons.clear();
    tag(c.tag);
    EXPECT_EQ(getCommandCode(), code::Next) << c.tag;
    ASSERT_EQ(table().count, 1) << c.tag;
    const ButtonRecord& b = table().records[0];
    EXPECT_EQ(b.draw.x, 100);
    EXPECT_EQ(b.draw.h, 30);
    EXPECT_EQ(b.normal.buffer, 1);
    EXPECT_EQ(b.normal.y, 20);
    EXPECT_EQ(b.over.buffer, c.over.buffer) << c.tag;
    EXPECT_EQ(b.over.x, c.over.x) << c.tag;
    EXPECT_EQ(b.click.buffer, c.click.buffer) << c.tag;
    EXPECT_EQ(b.click.y, c.click.y) << c.tag;
    EXPECT_EQ(b.overMode, c.overMode) << c.tag;
    EXPECT_EQ(b.clickMode, c.clickMode) << c.tag;
    EXPECT_EQ(std::string(b.link.data()), c.link) << c.tag;
  }
  // The coordinates belong to the last case, where Over and Click are both (5, 6); the trace shows
  // looks after the fallback, not the attributes as written.
  EXPECT_TRUE(script->traced(TraceLevel::Info,
                             "ﾎﾞﾀﾝ  0:位置(100, 50- 80, 30)/Normal( 10, 20)/Over(  5,  6)/Click(  5,  6)"));
  tag("BUTTON NORMAL=1,0,0 OVER=2,0,0");
  // The count of 1 is the record left by the last case of the loop.
  EXPECT_EQ(table().count, 1) << "without DRAW= nothing is added";
  EXPECT_EQ(screenAt(120, 60), kScreen) << "the tag itself draws nothing";
}

TEST_F(Buttons, MovingStraightFromOneButtonToAnotherRedrawsBothInOnePoll) {
  tag("BUTTON NORMAL=1,100,100 OVER=2,0,0 OVERFADE=0 DRAW=100,100,100,40");
  tag("BUTTON NORMAL=1,300,100 OVER=2,100,0 DRAW=300,100,100,40");  // the keyed default mode
  tag("BUTTON NORMAL=1,0,0 DRAW=100,300,100,40");                   // no OVER=: the normal look
  point(10, 10);
  EXPECT_EQ(pollButtons(engine()), 0);
  EXPECT_EQ(screenAt(150, 120), kScreen) << "nothing is hovered: nothing drawn";

  point(150, 120);
  EXPECT_EQ(pollButtons(engine()), 0);
  EXPECT_EQ(screenAt(150, 120), kOver);
  EXPECT_EQ(table().hover, 0);

  // No poll happens between the buttons, so this one has to restore the old button and draw the
  // new one together.
  point(350, 120);  // straight onto the second button
  EXPECT_EQ(pollButtons(engine()), 0);
  EXPECT_EQ(screenAt(150, 120), kNormal) << "the first is back in its normal look";
  EXPECT_EQ(screenAt(350, 120), kOver) << "the second shows its over look";
  EXPECT_EQ(table().hover, 1);
  // Screen (300, 100) is the button's top-left and maps to (100, 0) in buffer 2, the second key
  // pixel. The normal look comes from (300, 100) in buffer 1, which is plain kNormal.
  EXPECT_EQ(screenAt(300, 100), kNormal) << "the key colour shows the normal look underneath";

  point(150, 320);
  pollButtons(engine());
  EXPECT_EQ(screenAt(350, 120), kNormal);
  EXPECT_EQ(screenAt(150, 320), kNormal) << "without OVER= the over look is the normal one";
  EXPECT_EQ(table().hover, 2);

  // The pointer resting where it was: nothing is drawn again.
  engine().pictures.ScreenPicture.fill(nullptr, kScreen);
  // The screen was blanked behind the table's back while hover stayed at 2. A redraw would bring
  // kNormal back at this spot, so black proves the poll drew nothing.
  pollButtons(engine());
  EXPECT_EQ(screenAt(150, 320), kScreen);
}

// Six rounds, two waits with three links. Each way out sets its own variable: THERE at the label,
// OTHER in the second file, AFTER when the script simply goes on past the wait.
TEST_F(Buttons, AClickInAWaitFollowsTheButtonsLink) {
  game.scenario("OTHER.TXT", "<SET OTHER=1><TEST>");
  const char* waits[] = {"P", "WAIT CLICK"};
  for (const char* wait : waits) {
    for (const char* link : {"#THERE", "OTHER.TXT", ""}) {
      SCOPED_TRACE(std::string(wait) + " " + link);
      // Variables outlive a round, so a THERE or AFTER from the round before would spoil the -1
      // checks.
      engine().variables.numbers.clear();
      game.scenario("START.TXT", std::string("<MSGOPEN><BUTTON CLEAR>"
                                             "<BUTTON NORMAL=1,100,100 CLICK=3,0,0 CLICKFADE=0 DRAW=100,100,100,40 HREF=\"") +
                                     link + "\">選んでください<" + wait +
                                     "><SET AFTER=1><TEST><A NAME=\"THERE\"><SET THERE=1><TEST>");
      paintScene(kScreen);
      point(150, 120);
      script->start("START.TXT");
      ASSERT_TRUE(runUntilCode(wait[0] == 'P' ? code::P : code::Wait));
      // Lets the hover look be drawn before the click is raised, so that the change to kClick
      // further down comes from the click.
      for (int i = 0; i < 3; ++i) gameThreadTurn();
      EXPECT_EQ(screenAt(150, 120), kNormal) << "no OVER=: the over look is the normal one";
      raise([](InputFlags& f) { f.click = 1; });
      if (wait[0] == 'P') {
        // The refusal must also leave the click in place, because the same click has to end the
        // wait and follow the link below.
        EXPECT_FALSE(engine().sceneControl->runClickedButton(true)) << "a click the page has not seen is the page's first";
      }
      ASSERT_TRUE(script->runUntilParked());
      EXPECT_EQ(screenAt(150, 120), kClick);
      if (link[0] == '#') {
        EXPECT_EQ(number("THERE"), 1);
        EXPECT_EQ(number("AFTER"), -1) << "the text after the wait is jumped over";
        EXPECT_TRUE(script->traced(TraceLevel::Info, "割り込み→ﾗﾍﾞﾙ"));
      } else if (link[0] != 0) {
        EXPECT_EQ(number("OTHER"), 1) << "the file is opened";
        EXPECT_EQ(number("AFTER"), -1);
        EXPECT_TRUE(script->traced(TraceLevel::Info, "割り込み→ﾌｧｲﾙ"));
      } else {
        EXPECT_EQ(number("AFTER"), 1) << "no link: the click ends the wait as any click does";
        // The TEST after AFTER stops the script before it runs into the THERE label, so THERE
        // stays unset here.
        EXPECT_EQ(number("THERE"), -1);
        // The click look stays while the pointer rests, and the normal look comes back when it leaves.
        pollButtons(engine());
        EXPECT_EQ(screenAt(150, 120), kClick);
        point(20, 20);
        pollButtons(engine());
        EXPECT_EQ(screenAt(150, 120), kNormal);
      }
      InputSnapshot left;
      engine().input.read(left);
      EXPECT_EQ(left.click, 0) << "the click is used once";
    }
  }
}

// The buttons that fill the table share one rectangle at the origin, while the refused one lies at
// (20, 20).
TEST_F(Buttons, TheTableHoldsItsFullCountAndClearEmptiesIt) {
  for (int i = 0; i < ButtonTable::kCapacity; ++i) tag("BUTTON NORMAL=1,0,0 DRAW=0,0,10,10");
  EXPECT_EQ(table().count, ButtonTable::kCapacity);
  EXPECT_TRUE(script->tracesAt(TraceLevel::Warning).empty());
  tag("BUTTON NORMAL=1,0,0 DRAW=20,20,10,10");
  EXPECT_EQ(table().count, ButtonTable::kCapacity) << "a button over the table's size is refused";
  // Compares the whole list of warnings, so one refused button must give exactly one message.
  EXPECT_EQ(script->tracesAt(TraceLevel::Warning), std::vector<std::string>{"ﾎﾞﾀﾝは129個までです。これ以上は置けません"});

  point(5, 5);
  pollButtons(engine());
  EXPECT_EQ(screenAt(5, 5), kNormal);
  tag("BUTTON CLEAR");
  EXPECT_EQ(table().count, 0);
  // A hover index kept after the clear would point at a record that is gone.
  EXPECT_EQ(table().hover, -1);
  EXPECT_TRUE(script->traced(TraceLevel::Info, "ﾎﾞﾀﾝｸﾘｱ"));
  EXPECT_EQ(screenAt(5, 5), kNormal) << "the looks on the screen stay until it is redrawn";
  point(50, 50);
  raise([](InputFlags& f) { f.click = 1; });
  EXPECT_EQ(pollButtons(engine()), 0);
}

}  // namespace
