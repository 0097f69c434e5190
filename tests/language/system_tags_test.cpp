// SYSTEM, CHGMODE, FILECHK, the stopwatch and DEBUG, run through the interpreter on small games.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/engine.h"
#include "engine/script/registration.h"
#include "engine/script/system_tags.h"
#include "engine/storage/message_history.h"
#include "engine/storage/resources.h"
#include "tests/language/language_test_support.h"

namespace {

// A one-script game: the ini names START.TXT and the scenario of that name holds the given text.
// Tests declare it before the ScriptHarness built on its files, so it outlives the harness.
struct Game {
  GameFixture files;
  explicit Game(const std::string& start) { files.ini("START.TXT").extensionSettings().scenario("START.TXT", start); }
};

// The main window as the tags see it: records what they ask of it.
struct RecordingHost : NullWindowHost {
  // Keeps only the message number and drops both parameters, so tests can check which messages
  // were sent and in what order, not what they carried.
  bool post(uint32_t message, uintptr_t, intptr_t) override {
    posts.push_back(message);
    return true;
  }
  bool fullScreen() override { return full; }
  // Counts calls rather than changes: a request that sets the state already in force would still
  // raise the counter.
  void setFullScreen(bool on) override {
    full = on;
    ++fullScreenSwitches;
  }
  // Reads the caption from the engine at the moment of the call, so the recorded text shows
  // whether the scene title was already in place when the window was told.
  void captionChanged() override { captions.push_back(engine().system.caption("GAME")); }
  bool setMenuItemsEnabled(bool enabled) override {
    menuItems.push_back(enabled);
    return true;
  }
  void setSystemItemsEnabled(bool enabled) override { systemItems.push_back(enabled); }
  int menuMode() override { return mode; }
  void setMenuMode(int m) override { mode = m; }
  void showCursor(bool shown) override { cursor.push_back(shown); }
  void warpPointer(int32_t, int32_t) override { ++warps; }

  std::vector<uint32_t> posts;
  std::vector<std::string> captions;  // Shift-JIS
  std::vector<bool> menuItems, systemItems, cursor;
  // These start in the same state SetUp gives the engine: windowed, menu mode 1. Tests count
  // switches and warps from zero because each test builds a new host.
  bool full = false;
  int fullScreenSwitches = 0, mode = 1, warps = 0;
};

class SystemTags : public LanguageTest {
 protected:
  // The engine's state outlives a single test, so the fields that the tags change and the tests
  // compare are put back here. A tag such as SHOWMOUSE acts on the difference from the stored
  // state, which makes these starting values part of the expected results.
  void SetUp() override {
    LanguageTest::SetUp();
    SystemSettings& system = engine().system;
    system.setSceneTitle("");
    system.menuMode = 1;
    system.cursorShown = true;
    system.systemMenuRequests = 0;
    system.stopwatch = {};
    engine().transitions.settings.scenario = 0;
  }
  // Runs turns until the game thread ends; false when it parks or keeps running.
  static bool runUntilEnded(int maxTurns = 10000) {
    // The limit turns a script that never ends into a failed assertion instead of a hung test run.
    for (int i = 0; i < maxTurns; ++i) {
      TurnResult turn = gameThreadTurn();
      if (turn == TurnResult::Ended) return true;
      if (turn == TurnResult::Paused) return false;
    }
    return false;
  }
  // Must stay declared above `installed`: members are built in order and destroyed in reverse, so
  // the host exists when it is installed and goes away only after the install does.
  RecordingHost host;
  ScopedInstall<WindowHost, NullWindowHost> installed{engine().windowHost, host};
};

TEST_F(SystemTags, GmphSevenEndsTheScriptThroughTheEndRequest) {
  // SET A=1 is a probe: the variable exists only if the interpreter gets past the SYSTEM tag. Most
  // tests here use the same probe, usually to show the opposite, that the script went on.
  Game game("<SYSTEM GMPH=7><SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  // The game thread itself finishes here, so the turns are run by the fixture's own loop; a script
  // that parks at TEST would make it return false.
  ASSERT_TRUE(runUntilEnded());
  EXPECT_FALSE(hasNumber("A")) << "nothing after the tag runs";
  ASSERT_FALSE(host.posts.empty());
  EXPECT_EQ(host.posts.front(), 32777u) << "the main window is asked to end";
  EXPECT_EQ(getMode(), mode::End);
}

TEST_F(SystemTags, TitleRebuildsTheCaptionAtOnce) {
  Game game("<SYSTEM TITLE=\"第一章\"><SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(utf8(engine().system.sceneTitle()), "第一章");
  // One caption for one TITLE tag: the window is told once, and nothing later in the script makes
  // it rebuild the caption.
  ASSERT_EQ(host.captions.size(), 1u);
  EXPECT_EQ(utf8(host.captions[0]), "GAME　第一章");
}

TEST_F(SystemTags, InterpreterAndPresentationAttributes) {
  // Puts one entry in the history so that HISTMSGCLEAR has something to remove; the assertion
  // below keeps the later check for zero from passing on a history that was empty all along.
  appendHistory(0, 0, 10, 10, 1, "\x82\xa0", "");
  ASSERT_GT(historyCount(), 0u);
  // Set to the opposite of what HISTMSGMODE=0 asks for, so the later 0 can only come from the tag.
  engine().history.viewEnabled = 1;
  Game game(
      "<SYSTEM VIEWRECT=0,0,320,240 HISTMSGMODE=0 HISTMSGCLEAR GRDCHGMODE=1 SELECTBARCOLOR=4 SHOWMOUSE=0>"
      "<SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  const CornerRect& region = engine().state.screenRegion;
  EXPECT_EQ(region.left, 0);
  EXPECT_EQ(region.top, 0);
  EXPECT_EQ(region.right, 320);
  EXPECT_EQ(region.bottom, 240);
  EXPECT_EQ(engine().history.viewEnabled.load(), 0);
  EXPECT_EQ(historyCount(), 0u);
  EXPECT_EQ(engine().transitions.settings.scenario, 1);
  EXPECT_EQ(engine().choice.highlightMask.load(), 4u);
  EXPECT_EQ(host.cursor, std::vector<bool>{false});
  EXPECT_EQ(host.warps, 1) << "the pointer is moved where it is so that the change shows";
  // SetUp does not reset these two, so the test sets them itself before it leaves the shared
  // engine to the tests after it.
  engine().choice.highlightMask = 7;
  engine().history.viewEnabled = 1;
}

TEST_F(SystemTags, ViewRectLetsOnlyItsPartReachTheWindow) {
  // Stands in for the scene and keeps the corners of each box presented, which is all the test
  // needs to see what would reach the window.
  struct Presented : NullSceneControl {
    void present(int32_t left, int32_t top, int32_t right, int32_t bottom) override { boxes.push_back({left, top, right, bottom}); }
    std::vector<CornerRect> boxes;
  } scene;
  ScopedInstall installed(engine().sceneControl, scene);
  // WAIT CLICK holds the script in a wait with nobody to click, so the run stops at a known point
  // after SYSTEM has taken its step.
  Game game("<SYSTEM VIEWRECT=0,0,400,300 ><WAIT CLICK>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  markDirty(nullptr);  // the whole screen changed; the step of SYSTEM presents it
  ASSERT_TRUE(runUntilWaiting(script));
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(scene.boxes.empty());
  // Each box has to be exactly the view rectangle: a single present of the whole screen, before or
  // after the clipped one, fails the test.
  for (const CornerRect& box : scene.boxes) {
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 400);
    EXPECT_EQ(box.bottom, 300);
  }
}

TEST_F(SystemTags, ShowMouseOnlyActsOnAChange) {
  // SetUp leaves the cursor shown, so SHOWMOUSE=1 changes nothing, the first SHOWMOUSE=0 hides it
  // and the second finds it hidden. That leaves one cursor call and one warp for three tags.
  Game game("<SYSTEM SHOWMOUSE=1><SYSTEM SHOWMOUSE=0><SYSTEM SHOWMOUSE=0><SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(host.cursor, std::vector<bool>{false});
  EXPECT_EQ(host.warps, 1);
}

// Save and load (`items`) and the screen switch, capture, version and help (`systemItems`).
TEST_F(SystemTags, MenuModeSetsTheMenuItems) {
  // Expected calls for each mode, in a window. An empty list means the tag must not touch that
  // group at all: mode 0 leaves save and load alone, and mode 5 is stored but changes neither
  // group.
  struct Case {
    const char* tag;
    int mode;
    std::vector<bool> items, systemItems;
  } cases[] = {
      {"<SYSTEM MENUMODE=2>", 2, {false}, {true}},
      {"<SYSTEM MENUMODE=1>", 1, {true}, {true}},
      {"<SYSTEM MENUMODE=0>", 0, {}, {false}},
      {"<SYSTEM MENUMODE=5>", 5, {}, {}},
  };
  for (const Case& c : cases) {
    // One host serves all the cases, so the calls of the previous mode must be dropped before the
    // next script runs.
    host.menuItems.clear();
    host.systemItems.clear();
    Game game(std::string(c.tag) + "<TEST>");
    ScriptHarness script(game.files, registerScriptTags);
    script.start("START.TXT");
    ASSERT_TRUE(script.runUntilParked()) << c.tag;
    // The mode is held twice, in the engine's settings and in the window, and both have to follow
    // the tag, even for the value 5 that switches no items.
    EXPECT_EQ(engine().system.menuMode.load(), c.mode) << c.tag;
    EXPECT_EQ(host.mode, c.mode) << c.tag;
    EXPECT_EQ(host.menuItems, c.items) << c.tag;
    EXPECT_EQ(host.systemItems, c.systemItems) << c.tag;
  }
  // In full screen the menu bar is not there: the items stay as they are.
  host.full = true;
  host.menuItems.clear();
  host.systemItems.clear();
  // In a window these two modes would record a false for the system items, then a false and a
  // true, as the table above shows; with full screen on, both lists must stay empty.
  Game game("<SYSTEM MENUMODE=0><SYSTEM MENUMODE=2><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_TRUE(host.menuItems.empty());
  EXPECT_TRUE(host.systemItems.empty());
}

TEST_F(SystemTags, DisplaySwitchesGoThroughTheWindow) {
  Game game("<SYSTEM FULLSCREENMODE><SYSTEM FULLSCREENMODE><SET A=1><SYSTEM WINDOWMODE><SYSTEM SYSMENU><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(host.fullScreenSwitches, 2) << "full screen once, since the second request finds it on, then back";
  EXPECT_FALSE(host.full);
  // The whole list is compared, in order, so an extra message fails the test as well as a missing
  // one.
  EXPECT_EQ(host.posts, (std::vector<uint32_t>{32776u, 32771u}));
  EXPECT_EQ(engine().system.systemMenuRequests.load(), 1u);
}

TEST_F(SystemTags, GmplSetsTheCodeTheNewModeRunsWithAndModeFourResetsIt) {
  Game game("<TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  // The tag function is called directly, with no interpreter turn in between, so the command code
  // can be read just as the tag left it. The text is the tag without its angle brackets, in a
  // writable array.
  char stays[] = "SYSTEM GMPL=4998";
  tagSystem(engine(), stays);
  EXPECT_EQ(getCommandCode(), code::Next) << "in mode 4 the step ends with code 1";
  // The same GMPL as above, but now GMPH moves to another mode, so 4998 survives as the command
  // code. Above, the mode stayed at 4 and the code was replaced by Next.
  char leaves[] = "SYSTEM GMPH=8 GMPL=4998";
  tagSystem(engine(), leaves);
  EXPECT_EQ(getMode(), mode::End);
  EXPECT_EQ(getCommandCode(), code::Test);
}

TEST_F(SystemTags, ChgModeFourGoesOnAndUnknownModesAreHarmless) {
  // A separate variable follows each CHGMODE, so a failure shows which mode number stopped the
  // script.
  Game game("<CHGMODE NO=4><SET A=1><CHGMODE NO=40><SET B=1><CHGMODE NO=20><SET C=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(number("B"), 1);
  EXPECT_EQ(number("C"), 1) << "a menu mode without a module screen returns to the script";
}

// The load screen is the module's mode 9: the tag hands over to it, and when it closes the script
// goes on after the tag.
TEST_F(SystemTags, LoadMenuAndChgModeNineOpenTheLoadScreenAndResumeAfterTheTag) {
  for (const char* tag : {"<SYSTEM LOADMENU>", "<CHGMODE NO=9>"}) {
    Game game(std::string(tag) + "<SET A=1><TEST>");
    ScriptHarness script(game.files, registerScriptTags);
    // An A left over from the first tag's pass would make the handler's check fail in the second.
    eraseAllVariables();
    // Static because the handler is a lambda without captures and can reach only variables of
    // static storage; for the same reason it is set back to zero by hand in each pass.
    static int screenTurns;
    screenTurns = 0;
    // Slot 2 is the one mode 9 calls. The handler runs turn after turn until it sets the script
    // mode itself, here on its third call, and only then may SET A=1 run.
    engine().state.screenHandlers[2] = [](int32_t) -> int32_t {
      EXPECT_FALSE(hasNumber("A")) << "the script waits while the screen shows";
      if (++screenTurns == 3) setMode(mode::Script);
      return 1;
    };
    script.start("START.TXT");
    bool parked = script.runUntilParked();
    // Taken out before the assertion, because a failed ASSERT returns at once and would leave the
    // handler installed for later tests.
    engine().state.screenHandlers[2] = nullptr;
    ASSERT_TRUE(parked) << tag;
    EXPECT_EQ(screenTurns, 3) << tag;
    EXPECT_EQ(number("A"), 1) << tag;
  }
}

// The return from a module screen enables save and load again only in menu mode 1.
TEST_F(SystemTags, AModuleScreenLeavesSaveAndLoadGreyInMenuModeTwo) {
  for (const char* menuMode : {"2", "1"}) {
    host.menuItems.clear();
    Game game(std::string("<SYSTEM MENUMODE=") + menuMode + "><CHGMODE NO=9><SET A=1><TEST>");
    ScriptHarness script(game.files, registerScriptTags);
    // This screen closes on its first turn; only the menu calls made on the way back matter here.
    engine().state.screenHandlers[2] = [](int32_t) -> int32_t {
      setMode(mode::Script);
      return 1;
    };
    script.start("START.TXT");
    bool parked = script.runUntilParked();
    engine().state.screenHandlers[2] = nullptr;
    ASSERT_TRUE(parked) << menuMode;
    EXPECT_EQ(number("A"), 1) << menuMode;
    // In mode 2 the single false comes from the MENUMODE tag and the return adds nothing. In mode
    // 1 the tag gives the first true and the return from the screen the second.
    std::vector<bool> expected = menuMode[0] == '2' ? std::vector<bool>{false} : std::vector<bool>{true, true};
    EXPECT_EQ(host.menuItems, expected) << "menu mode " << menuMode;
  }
}

TEST_F(SystemTags, FileChkAsksTheSeenResources) {
  markResourceRead("BG01.JPG");
  // The script asks in lower case for a name recorded in upper case, and the traces below show the
  // upper-case form, so a match does not depend on how the script spells the name. The third tag
  // has no FILE and must not create its result variable.
  Game game("<FILECHK FILE=\"bg01.jpg\" RES=SEEN><FILECHK FILE=\"bg02.jpg\" RES=NOTSEEN><FILECHK RES=NONE><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("SEEN"), 1);
  EXPECT_EQ(number("NOTSEEN"), 0);
  EXPECT_FALSE(hasNumber("NONE"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ﾌｧｲﾙ読み込みﾁｪｯｸ:BG01.JPG->O"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ﾌｧｲﾙ読み込みﾁｪｯｸ:BG02.JPG->X"));
}

TEST_F(SystemTags, AResultNameFoundInsideAQuotedFileNameEndsAtItsQuote) {
  // The text RES= occurs first inside PRES=X, within the file name, and that occurrence wins over
  // the real RES=R. The name taken from it is X, without the closing quote.
  Game game("<FILECHK FILE=\"PRES=X\" RES=R><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("X"), 0);
  EXPECT_FALSE(isVariable("X\""));
}

TEST_F(SystemTags, TheStopwatchCountsScaledPeriodsWithA50MillisecondFloor) {
  // The count is elapsed milliseconds × MAXCOUNT / SPEED, with SPEED raised to at least 50. After
  // a wait of 1000 ms: 1000 / 50 = 20 for SPEED=10, 1000 / 100 = 10, and 1000 × 60 / 1000 = 60.
  struct Case {
    const char* set;
    int32_t expected;
  } cases[] = {
      {"<SETTIMER SPEED=10 MAXCOUNT=1>", 20},
      {"<SETTIMER SPEED=100 MAXCOUNT=1>", 10},
      {"<SETTIMER SPEED=1000 MAXCOUNT=60>", 60},
  };
  for (const Case& c : cases) {
    Game game(std::string(c.set) + "<WAIT SPEED=1000><GETTIMER RES=N><TEST>");
    ScriptHarness script(game.files, registerScriptTags);
    script.start("START.TXT");
    ASSERT_TRUE(script.runUntilParked()) << c.set;
    EXPECT_GE(number("N"), c.expected) << c.set;
    // The wait may run slightly past 1000 ms, so one more count is allowed; the shortest count
    // among the cases lasts about 17 ms.
    EXPECT_LE(number("N"), c.expected + 1) << c.set;
  }
}

TEST_F(SystemTags, TheStopwatchProductWrapsAsUnsigned) {
  // 1000 ms × 8,000,000 wraps past 2^32: (8e9 mod 2^32) / 1000.
  Game game("<SETTIMER SPEED=1000 MAXCOUNT=8000000><WAIT SPEED=1000><GETTIMER RES=N><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  // A 64-bit product would give about 8,000,000; the wrapped one gives (e × 8e6 mod 2^32) / 1000.
  bool matches = false;
  // One millisecond moves the result by 8000, so a margin of one count is no use here. Each
  // elapsed time from 1000 to 1005 ms is tried with the same 32-bit arithmetic: 1000 gives
  // 3,705,032 and 1001 gives 3,713,032.
  for (uint32_t e = 1000; e <= 1005; ++e) matches = matches || static_cast<uint32_t>(number("N")) == (e * 8000000u) / 1000u;
  EXPECT_TRUE(matches) << number("N");
}

TEST_F(SystemTags, GetTimerBeforeAnySetTimerGoesOn) {
  // SetUp has emptied the stopwatch, so GETTIMER meets one that no SETTIMER has filled.
  Game game("<GETTIMER RES=N><SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(number("N"), 0);
}

TEST_F(SystemTags, DebugAppendsLinesOnlyInDebugMode) {
  Game game("<DEBUG STR=\"first\"><DEBUG STR=\"second\"><TEST>");
  std::filesystem::path report = engine().config.installFolder / "Script_DebugReport.txt";
  for (bool debug : {false, true}) {
    ScriptHarness script(game.files, registerScriptTags);
    // Taken again once the harness exists, so that the path comes from the install folder in force
    // while the script runs.
    report = engine().config.installFolder / "Script_DebugReport.txt";
    // DEBUG appends, so a report already there would add its lines to the ones compared below.
    std::filesystem::remove(report);
    engine().config.debugMode = debug;
    script.start("START.TXT");
    ASSERT_TRUE(script.runUntilParked());
    engine().config.debugMode = false;
    if (!debug) {
      EXPECT_FALSE(std::filesystem::exists(report));
      continue;
    }
    // Binary mode keeps the CR LF pairs as they are in the file, on platforms that translate line
    // ends too.
    std::ifstream in(report, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "first\r\nsecond\r\n");
  }
}

// A program of the game starts from the install folder with its arguments, and the script does
// not wait for it; one that cannot start is traced and the script goes on.
TEST_F(SystemTags, CmdStartsAProgramOfTheGameWithoutWaiting) {
  Game game("<SYSTEM CMD=\"tools\\mark.sh a;b $HOME\"><SYSTEM CMD=\"no-such-program-here\"><SET A=1><TEST>");
  // Writes each argument followed by a bar, so the borders between arguments can be seen. The text
  // goes to marker.tmp first and is then renamed: the test polls for marker and must not find it
  // half written.
  game.files.file("tools/mark.sh", bytesOf("#!/bin/sh\nprintf '%s|' \"$@\" > marker.tmp\nmv marker.tmp marker\n"));
  std::filesystem::permissions(game.files.path("tools/mark.sh"), std::filesystem::perms::owner_all);
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  std::vector<std::string> warnings = script.tracesAt(TraceLevel::Warning);
  // Exactly one warning: the missing program is traced by name, and the first command, written
  // with a backslash in its path, started without one.
  EXPECT_EQ(warnings, std::vector<std::string>{"CMD: no-such-program-here"});
  // The program runs on its own: wait for its file on the real clock (it takes milliseconds).
  std::filesystem::path marker = game.files.path("marker");
  // At most 500 × 10 ms, so about five seconds before the content check fails.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(marker);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "a;b|$HOME|") << "the arguments reach it as they were quoted, no shell reads them";
}

TEST(CommandLine, SplitsAtSpacesAndKeepsQuotedParts) {
  // Runs of spaces separate arguments and leave no empty ones, at the ends either. Inside quotes a
  // doubled quote stands for one quote character. A pair of quotes alone is one empty argument,
  // while an empty line has none.
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"tool.exe -a b", {"tool.exe", "-a", "b"}},
      {"  \"my tool\"  \"x y\" z ", {"my tool", "x y", "z"}},
      {"say \"a \"\"quoted\"\" word\"", {"say", "a \"quoted\" word"}},
      {"\"\"", {""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
