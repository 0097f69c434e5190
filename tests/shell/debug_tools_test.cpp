// The debug tools' data: what the panes show of a run, the status list and its report file, and
// the control pane's assignment and start, driven between loop turns as the paused game allows.
#include "engine/shell/debug_tools.h"
#include "engine/shell/debug_panes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <tuple>

#include "engine/core/interface_slot.h"
#include "engine/engine.h"
#include "engine/graphics/picture.h"
#include "engine/saved_games.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"
#include "engine/shell/window_procedure.h"
#include "platform/crash_report.h"
#include "platform/settings_store.h"
#include "tests/support/script_harness.h"

namespace {

// A harness run with the tools watching it.
struct WatchedRun {
  // Registering the script tags gives the scenarios below their SET, IF, TEST and similar tags.
  explicit WatchedRun(GameFixture& game) : script(game, registerScriptTags) {}
  ScriptHarness script;
  DebugTools tools;
  DebugToolsObserver observer{tools};
  // Members are built in the order written and destroyed in reverse. The observer needs the tools
  // it refers to, and the installation needs the observer, so this one must stay last: it then
  // goes away before the objects it depends on.
  ScopedInstall<EngineObserver, NullEngineObserver> watching{engine().observer, observer};
};

// A TEST tag parks the game. This clears the pause and sets the code for the next piece, so the
// following runUntilParked() carries on just after that tag.
void goOnAfterTest() {
  setPauseRequest(0);
  setCommandCode(code::Next);
}

TEST(DebugTools, AnAssignedVariableChangesWhichBranchTheScriptTakes) {
  struct Case {
    const char* name;
    VariableKind kind;
    const char* value;
    const char* branch;
  };
  const Case cases[] = {
      {"MODE", VariableKind::Number, "1", "one"},
      {"MODE", VariableKind::Number, "-7", "other"},
      {"WHO", VariableKind::String, "ALICE", "alice"},
  };
  for (const Case& c : cases) {
    GameFixture game;
    // The first TEST parks the run between the SET tags and the conditions, which is where the
    // test assigns its value. With MODE at -7 the ELSE branch sets R to "other". With WHO at
    // ALICE, MODE is still 0, so R first becomes "other" and is then overwritten with "alice".
    GameFixture::simple(game,
                        "<SET MODE=0><SET WHO=\"BOB\"><TEST>"
                        "<IF MODE==1><SET R=\"one\"><ELSE><SET R=\"other\"><ENDIF>"
                        "<IF WHO==\"ALICE\"><SET R=\"alice\"><ENDIF><TEST>");
    WatchedRun run(game);
    run.script.start("START.TXT");
    ASSERT_TRUE(run.script.runUntilParked());
    ASSERT_TRUE(assignDebugVariable(c.name, c.kind, c.value)) << c.name << "=" << c.value;
    goOnAfterTest();
    ASSERT_TRUE(run.script.runUntilParked());
    // The value is read back as text into the caller's buffer.
    char text[256];
    getVariable("R", text);
    EXPECT_STREQ(text, c.branch) << c.name << "=" << c.value;
  }
}

// A name holds either a number or a string, so an assignment must remove the entry of the other
// kind. Otherwise X would exist in both tables and its value would depend on which one is asked
// first.
TEST(DebugTools, AssignmentReplacesTheOtherKindAndRefusesWhatIsNoValue) {
  setNumericVariable("X", 5);
  ASSERT_TRUE(assignDebugVariable("X", VariableKind::String, "five"));
  EXPECT_FALSE(isNumericVariable("X")) << "a string drops the number of the same name";
  EXPECT_EQ(engine().variables.strings.at("X"), "five");
  ASSERT_TRUE(assignDebugVariable("X", VariableKind::Number, "12"));
  EXPECT_FALSE(isStringVariable("X"));
  EXPECT_EQ(engine().variables.numbers.at("X"), 12);

  EXPECT_FALSE(assignDebugVariable("", VariableKind::Number, "1"));
  EXPECT_FALSE(assignDebugVariable("X", VariableKind::String, ""));
  // The whole text must be a number; the leading 12 of "12abc" is not accepted on its own.
  EXPECT_FALSE(assignDebugVariable("X", VariableKind::Number, "12abc"));
  // This is 2 to the 32nd power, one more than 32 bits can hold. Cut to 32 bits it would become 0,
  // so it has to be refused rather than stored.
  EXPECT_FALSE(assignDebugVariable("X", VariableKind::Number, "4294967296"));
  EXPECT_EQ(engine().variables.numbers.at("X"), 12) << "a refused value leaves the variable";
}

TEST(DebugTools, ThePanesFollowTheRun) {
  GameFixture game;
  // The call to #S jumps over the SET of C and parks at the TEST inside the subroutine, with A and
  // B set. RETURN then comes back to the place named R, where C is set before the next TEST parks
  // again.
  GameFixture::simple(game, "<SET A=1><CONST K=2><A SUB=\"#S\" NAME=\"R\"><SET C=\"x\"><TEST>"
                            "<A NAME=\"S\"><SET B=3><TEST><RETURN>");
  WatchedRun run(game);
  run.script.start("START.TXT");
  ASSERT_TRUE(run.script.runUntilParked());
  DebugToolsView view = run.tools.snapshot();
  EXPECT_EQ(view.scenarioFile, "START.TXT");
  EXPECT_NE(view.scenarioText.find("<SET B=3>"), std::string::npos);
  // rfind with position 0 matches at the very start or not at all, so this asks whether the span
  // begins with the tag.
  EXPECT_EQ(view.scenarioText.substr(view.spanStart, view.spanLength).rfind("<TEST", 0), 0u)
      << "the span is the tag being executed";
  ASSERT_EQ(view.callStack.size(), 1u) << "inside the subroutine";
  // The entry shows where RETURN will go: the calling file and the NAME of the calling tag, not
  // the label S that was called.
  EXPECT_EQ(view.callStack[0], " 1:START.TXT#R");
  std::vector<std::string> names;
  for (const DebugVariableRow& row : view.variables) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"})) << "constants are not listed";

  goOnAfterTest();
  ASSERT_TRUE(run.script.runUntilParked());
  view = run.tools.snapshot();
  EXPECT_TRUE(view.callStack.empty()) << "returned";
  ASSERT_EQ(view.variables.size(), 3u);
  EXPECT_EQ(view.variables[2].name, "C");
  EXPECT_TRUE(view.variables[2].isString);
  EXPECT_EQ(view.variables[2].content, "x");

  engine().sprites.addCharacter({"G", 120, 200, "GIRL.GRD"}, 0);
  // The character was put into the sprites directly, without a tag, so the test has to notify the
  // observer itself before the snapshot can show it.
  run.observer.characterListChanged();
  view = run.tools.snapshot();
  ASSERT_EQ(view.characters.size(), 1u);
  EXPECT_EQ(view.characters[0].imageName, "GIRL.GRD");
  EXPECT_EQ(view.characters[0].x, 120);
}

TEST(DebugTools, ALoadedGameShowsItsVariables) {
  GameFixture game;
  GameFixture::simple(game, "<SET N=1><TEST>");
  WatchedRun run(game);
  run.script.start("START.TXT");
  ASSERT_TRUE(run.script.runUntilParked());
  ASSERT_EQ(saveGame(engine(), 1), 1);
  // These changes come after the save: N differs from the saved 1, and LATER does not exist in the
  // saved game.
  setNumericVariable("N", 7);
  setNumericVariable("LATER", 1);
  // The tools take in the newer values first, so that stale rows are really there. Nothing
  // refreshes them by hand after the load, so the load itself has to bring the list up to date.
  run.tools.refreshVariables();
  loadGame(engine(), 1);
  DebugToolsView view = run.tools.snapshot();
  ASSERT_EQ(view.variables.size(), 1u) << "the variables of the game left behind are gone";
  EXPECT_EQ(view.variables[0].name, "N");
  EXPECT_EQ(view.variables[0].content, "1");
}

TEST(DebugTools, StartRunsTheChosenScenarioWithTheVariablesKept) {
  GameFixture game;
  GameFixture::simple(game, "<SET N=1><TEST>");
  game.scenario("OTHER.TXT", "<SET N=N+10><TEST>");
  EXPECT_EQ(scenarioFileNames(game.dir()), (std::vector<std::string>{"NVQEX.INI", "OTHER.TXT", "START.TXT"}))
      << "the file chooser offers every file";
  WatchedRun run(game);
  run.script.start("START.TXT");
  ASSERT_TRUE(run.script.runUntilParked());
  EXPECT_FALSE(startDebugScenario(""));
  // A reference holds at most 31 bytes, so 32 is the shortest length that is refused.
  EXPECT_FALSE(startDebugScenario(std::string(32, 'A'))) << "longer than the scenario reference";
  Picture& screen = engine().pictures.ScreenPicture;
  ASSERT_GT(screen.create(64, 48, 0), 0);
  // The screen is filled with white so that the black pixel checked below can come from nothing
  // but the start.
  screen.fill(nullptr, 0xFFFFFF);
  ASSERT_TRUE(startDebugScenario("OTHER.TXT"));
  EXPECT_EQ(screen.pixelAt(10, 10)[0], 0) << "the screen starts black";
  // Only the pause is lifted here. goOnAfterTest() would also overwrite the command code.
  setPauseRequest(0);
  ASSERT_TRUE(run.script.runUntilParked());
  // N was 1 when START.TXT parked, and OTHER.TXT adds 10 to it. Had the start cleared the
  // variables, the sum could not be 11.
  EXPECT_EQ(engine().variables.numbers.at("N"), 11);
  EXPECT_EQ(run.tools.snapshot().scenarioFile, "OTHER.TXT");
}

// A scenario written while it runs: the status pane says so once, and the restart reads the new
// text from its start or from the last label passed, with the variables kept.
TEST(DebugTools, AChangedScenarioIsOfferedForARestartKeepingTheVariables) {
  struct Case {
    bool atLastLabel;
    int32_t n;         // N after the restart: set anew at the start, or kept and counted on
    bool startAgain;   // the text before the label ran again
    const char* rest;  // what the restarted text set after the label ("" when not reached)
  };
  // Before the restart N is 2: set to 1, then counted up after the label. From the start, the new
  // text sets N to 100 and parks at its first TEST, before R is reached. From the label, N goes
  // from 2 to 3, R is set, and AGAIN stays unset because the text before the label is passed over.
  const Case cases[] = {{false, 100, true, ""}, {true, 3, false, "new"}};
  for (const Case& c : cases) {
    engine().variables.numbers.clear();  // the cases share the test's engine
    engine().variables.strings.clear();
    GameFixture game;
    GameFixture::simple(game, "<SET N=1><TEST><A NAME=\"L\"><SET N=N+1><TEST>");
    WatchedRun run(game);
    run.script.start("START.TXT");
    ASSERT_TRUE(run.script.runUntilParked());
    goOnAfterTest();
    ASSERT_TRUE(run.script.runUntilParked()) << "past the label";
    platform::DebugWindowState state;
    // This first call finds the file as it was read. It shows that the offer comes from a change
    // and not from the mere polling.
    serveDebugRequests(run.tools, state, game.dir());
    EXPECT_FALSE(state.scenarioChanged) << "nothing written yet";

    std::filesystem::path file = game.path("MES/START.TXT");
    auto written = std::filesystem::last_write_time(file);
    game.scenario("START.TXT", "<SET N=100><SET AGAIN=1><TEST><A NAME=\"L\"><SET N=N+1><SET R=\"new\"><TEST>");
    // The write may fall within the same tick of the file system's clock as the first one. Moving
    // the time 10 seconds on makes the change visible however coarse the timestamps are.
    std::filesystem::last_write_time(file, written + std::chrono::seconds(10));
    serveDebugRequests(run.tools, state, game.dir());
    EXPECT_TRUE(state.scenarioChanged);
    EXPECT_TRUE(run.script.traced(TraceLevel::Warning, "シナリオファイル[START.TXT]が変更されました"));
    EXPECT_FALSE(run.tools.pollScenarioFile()) << "said once per change";
    // A fresh snapshot is copied into the window state here, and that must not wipe the offer.
    showDebugView(run.tools.snapshot(), state);
    EXPECT_TRUE(state.scenarioChanged) << "the offer stays until the restart";

    // The restart changes the engine, so the state has to say that the game is paused before the
    // request is served.
    state.paused = true;
    state.restartRequested = true;
    state.restartAtLabel = c.atLastLabel;
    serveDebugRequests(run.tools, state, game.dir());
    EXPECT_FALSE(state.restartRequested);
    EXPECT_FALSE(state.paused) << "the restarted game runs at once";
    // No pause is cleared by hand here, as serving the restart has already let the game go on.
    ASSERT_TRUE(run.script.runUntilParked());
    EXPECT_EQ(engine().variables.numbers.at("N"), c.n) << c.atLastLabel;
    EXPECT_EQ(isNumericVariable("AGAIN"), c.startAgain) << c.atLastLabel;
    // The buffer starts empty because R does not exist in the case that restarts from the
    // beginning.
    char text[256] = "";
    getVariable("R", text);
    EXPECT_STREQ(text, c.rest) << c.atLastLabel;
    showDebugView(run.tools.snapshot(), state);
    EXPECT_FALSE(state.scenarioChanged) << "the text read again is the one on disk";
  }
}

// A loaded game may stand anywhere in its file: the restart from the last label falls back to
// the start until a label is passed again.
TEST(DebugTools, ALoadedGameRestartsFromItsStartUntilALabelIsPassed) {
  GameFixture game;
  // N and M are not set beforehand and count up from 0. N is 1 when the game is saved, and the run
  // then passes L. After the load, a restart from the beginning raises N to 2, while a jump to L
  // would have left it at 1 and raised M instead.
  GameFixture::simple(game, "<SET N=N+1><TEST><A NAME=\"L\"><SET M=M+1><TEST>");
  WatchedRun run(game);
  run.script.start("START.TXT");
  ASSERT_TRUE(run.script.runUntilParked());
  ASSERT_EQ(saveGame(engine(), 1), 1);
  goOnAfterTest();
  ASSERT_TRUE(run.script.runUntilParked()) << "past the label";
  loadGame(engine(), 1);
  // The label is asked for, though the one passed before the load no longer counts.
  ASSERT_TRUE(restartDebugScenario(true));
  setPauseRequest(0);
  ASSERT_TRUE(run.script.runUntilParked());
  EXPECT_EQ(engine().variables.numbers.at("N"), 2) << "read again from the start";
}

// The window's requests as the shell carries them out: changes to the engine only while the
// game thread is parked, and each request cleared once served.
TEST(DebugTools, TheWindowsRequestsActOnTheParkedGame) {
  GameFixture game;
  // The game never gets past the first TEST of this file: the start further down replaces it with
  // OTHER.TXT, so R ends as "other" and not "five".
  GameFixture::simple(game, "<SET N=1><TEST><IF N==5><SET R=\"five\"><ENDIF><TEST>");
  game.scenario("OTHER.TXT", "<SET R=\"other\"><TEST>");
  WatchedRun run(game);
  run.script.start("START.TXT");
  ASSERT_TRUE(run.script.runUntilParked());
  platform::DebugWindowState state;
  std::filesystem::path folder = game.dir();

  // Not paused in the tools: the assignment is refused.
  state.nameField = "N";
  state.valueField = "5";
  state.numberKind = true;
  state.assignRequested = true;
  serveDebugRequests(run.tools, state, folder);
  // A refused request is cleared as well. If it stayed set, it would be carried out later, as soon
  // as the game was paused.
  EXPECT_FALSE(state.assignRequested);
  EXPECT_EQ(engine().variables.numbers.at("N"), 1);
  // Paused, but no kind or both kinds chosen: refused too.
  state.paused = true;
  // The two kinds are separate switches in the window, so both off and both on can occur. Neither
  // says which kind is meant, and N keeps its 1.
  for (bool both : {false, true}) {
    state.stringKind = state.numberKind = both;
    state.assignRequested = true;
    serveDebugRequests(run.tools, state, folder);
    EXPECT_EQ(engine().variables.numbers.at("N"), 1) << both;
  }
  state.stringKind = false;
  state.numberKind = true;
  state.assignRequested = true;
  serveDebugRequests(run.tools, state, folder);
  EXPECT_EQ(engine().variables.numbers.at("N"), 5);
  // The window's list is filled from a snapshot, so the assignment must have reached the tools as
  // well as the engine.
  showDebugView(run.tools.snapshot(), state);
  ASSERT_EQ(state.variables.size(), 1u);
  EXPECT_EQ(state.variables[0].content, "5") << "the list shows the assigned value";

  state.saveRequested = true;
  state.quitRequested = true;
  serveDebugRequests(run.tools, state, folder);
  EXPECT_TRUE(std::filesystem::exists(folder / "NVQInfoReport.txt"));
  // The quit is not carried out on the spot. It is posted to the main window's queue as a message,
  // which the test takes out to look at.
  std::optional<platform::Message> quit = engine().mainWindowQueue.take(0);
  ASSERT_TRUE(quit.has_value());
  EXPECT_EQ(quit->id, wm::EndRequest);

  // The start takes the file field, lets the game go on and traces the restart.
  state.fileField = "OTHER.TXT";
  state.startRequested = true;
  serveDebugRequests(run.tools, state, folder);
  // Both the window's own flag and the engine's pause request must be cleared, or the chosen
  // scenario would not run.
  EXPECT_FALSE(state.paused);
  EXPECT_EQ(getPauseRequest(), 0);
  ASSERT_TRUE(run.script.runUntilParked());
  char text[256];
  getVariable("R", text);
  EXPECT_STREQ(text, "other");
  EXPECT_TRUE(run.script.traced(TraceLevel::Error, "ｹﾞｰﾑｽﾚｯﾄﾞ終了"));
}

TEST(DebugTools, PanePlacementsAreKeptUnderTheGamesDebugKey) {
  // The fixture serves just as a folder here, so that the settings stay inside the test's own
  // directory.
  GameFixture folder;
  std::filesystem::path root = folder.path("settings");
  platform::DebugWindowState fresh;
  loadDebugPlacements("Maker\\Game", fresh, root);
  // A width of 0 marks a pane without a stored place.
  EXPECT_EQ(fresh.panes[platform::ControlPane].width, 0) << "nothing kept: the default places";

  platform::DebugWindowState kept;
  // The fields are left, top, width, height and whether the pane is shown.
  kept.panes[platform::ControlPane] = {500, 10, 400, 300, true};
  kept.panes[platform::StatusPane] = {0, 400, 368, 192, false};
  // The negative left has to come back as -20.
  kept.panes[platform::TracePane] = {-20, 0, 480, 192, true};  // partly off the window's left edge
  kept.panes[platform::CharacterPane] = {500, 320, 400, 200, true};
  saveDebugPlacements("Maker\\Game", kept, root);
  // The store is opened directly to pin the names under which the values are kept. The status pane
  // uses the prefix info and the control pane ctrl, so renaming either would lose the placements
  // already saved.
  platform::SettingsStore store("Maker\\Game\\debug", root);
  EXPECT_EQ(store.getNumber("info_width"), 368u);
  EXPECT_EQ(store.getNumber("info_show"), 0u);
  EXPECT_EQ(store.getNumber("ctrl_left"), 500u);

  platform::DebugWindowState loaded;
  loadDebugPlacements("Maker\\Game", loaded, root);
  for (int pane = 0; pane < platform::DebugPaneCount; ++pane) {
    const platform::DebugPanePlacement &a = kept.panes[pane], &b = loaded.panes[pane];
    EXPECT_EQ(std::make_tuple(a.left, a.top, a.width, a.height, a.shown),
              std::make_tuple(b.left, b.top, b.width, b.height, b.shown))
        << pane;
  }
}

TEST(DebugTools, TheStatusListKeepsTheLast1024LinesAndSavesThem) {
  DebugTools tools;
  for (int i = 0; i < 1500; ++i) tools.addTraceLine(i % 3 == 0 ? TraceLevel::Error : TraceLevel::Info, "line " + std::to_string(i));
  // 0x82 is a lead byte in Shift-JIS, so the 40 bytes form 20 two-byte characters after 1000
  // single ones. A cut at 1023 would keep 23 of those bytes and split the twelfth character.
  // Stepping back to 1022 keeps 11 whole ones.
  tools.addTraceLine(TraceLevel::Warning, std::string(1000, 'a') + std::string(40, '\x82'));
  DebugToolsView view = tools.snapshot();
  ASSERT_EQ(view.traceLines.size(), 1024u);
  EXPECT_EQ(view.traceLines.front().text, "line 477");
  EXPECT_EQ(view.traceLines.front().level, TraceLevel::Error);
  EXPECT_EQ(view.traceLines.back().text.size(), 1022u) << "cut to 1023 bytes, not inside a two-byte character";

  GameFixture folder;
  std::filesystem::path report = folder.path("NVQInfoReport.txt");
  ASSERT_TRUE(tools.writeStatusReport(report, "00:01:02"));
  // Binary mode keeps the CR LF pairs as they were written, so the comparison covers the line ends
  // too.
  std::ifstream in(report, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string expectedStart = "----- 00:01:02 -----\r\n" + sjis("\r\nここまでの状況ｳｨﾝﾄﾞｳ内容\r\n") + "line 477\r\nline 478\r\n";
  EXPECT_EQ(text.str().substr(0, expectedStart.size()), expectedStart);
  // The folder does not exist, and the report is refused rather than the folder created.
  EXPECT_FALSE(tools.writeStatusReport(folder.path("missing/NVQInfoReport.txt"), "x"));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A process that crashes with `signal`, leaving its report in `report`.
void crashWith(int signal, const std::filesystem::path& report) {
  // The crash happens in a child process, so the test itself survives it and finds the report on
  // disk afterwards.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::installCrashReport(report, "nvq");
    raise(signal);
    // Reached if the signal does not end the process. _exit leaves without running the exit
    // handlers or flushing the stream buffers that the child copied from the test.
    _exit(0);
  }
  int status = 0;
  // Waiting for the child ensures that it is finished before the report is read, and leaves no
  // zombie process. The assertions here return from this helper alone; the calling test goes on.
  ASSERT_EQ(waitpid(child, &status, 0), child);
}

// A crashed process cannot show its report: the next debug start names the newest one, once.
TEST(DebugTools, TheNextDebugStartNamesTheReportALastCrashLeft) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reports crashes itself";
  GameFixture folder;
  // The settings folder keeps what has already been named, so the calls below must share the same
  // root to count as successive debug starts.
  std::filesystem::path root = folder.path("settings"), report = folder.path("NVQErrorReport.txt");
  EXPECT_EQ(newCrashReportLine("Maker\\Game", report, root), std::nullopt) << "no report yet";
  crashWith(SIGSEGV, report);
  // Two crashes come before the next question, and the answer must name the later one, SIGFPE.
  crashWith(SIGFPE, report);
  std::optional<std::string> line = newCrashReportLine("Maker\\Game", report, root);
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find(sjis("nvqﾓｼﾞｭｰﾙで例外を検出しました (SIGFPE, ")), std::string::npos) << *line;
  EXPECT_NE(line->find("NVQErrorReport.txt"), std::string::npos) << *line;
  EXPECT_EQ(newCrashReportLine("Maker\\Game", report, root), std::nullopt) << "named once";
  // Having named one report must not silence the next: a new crash after that is named again.
  crashWith(SIGABRT, report);
  line = newCrashReportLine("Maker\\Game", report, root);
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find("SIGABRT"), std::string::npos) << *line;
}

}  // namespace
