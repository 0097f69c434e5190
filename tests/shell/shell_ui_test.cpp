// The menus and dialogs as data: labels found with or without their mnemonics, the dialogs'
// rules for their buttons, the rename block, the capture's file name and bitmap, the
// auto-forward delay; the skip indicator.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "engine/script/input.h"
#include "engine/shell/shell_ui.h"
#include "engine/shell/window_procedure.h"

namespace {

TEST(ShellUi, MenuItemsAndMenusAreFoundByTheirTextWithOrWithoutMnemonic) {
  auto bar = defaultMenuBar(false);
  ASSERT_NE(findMenuItem(bar, "ゲームの終了"), nullptr);
  EXPECT_EQ(findMenuItem(bar, "ゲームの終了")->command, menucmd::Exit);
  EXPECT_EQ(findMenuItem(bar, "画面保存")->command, menucmd::CaptureScreen);
  EXPECT_NE(findMenu(bar, "システム"), nullptr);
  EXPECT_NE(findMenu(bar, "システム(&S)"), nullptr);
  EXPECT_EQ(findMenuItem(bar, "システム"), nullptr);  // a title is not an item
  // Without a help document the help menu offers the key reference instead.
  EXPECT_EQ(findCommand(bar, menucmd::Help), nullptr);
  EXPECT_NE(findCommand(bar, menucmd::KeyReference), nullptr);
  auto withHelp = defaultMenuBar(true);
  EXPECT_NE(findCommand(withHelp, menucmd::Help), nullptr);
  // An item whose label carries a note in brackets is found by its name alone too.
  bar[0].items[0].label = "読み上げ (V)";
  EXPECT_EQ(findMenuItem(bar, "読み上げ"), &bar[0].items[0]);
  EXPECT_EQ(findMenuItem(bar, "読み上げ (V)"), &bar[0].items[0]);
  EXPECT_EQ(findMenuItem(bar, "読み"), nullptr);
  EXPECT_EQ(plainLabel("はい(&Y)"), "はい");
  EXPECT_EQ(plainLabel("&File"), "File");
}

TEST(ShellUi, SaveAndLoadAreOfferedOnlyInTheScriptOrTheirScreensInMenuMode1) {
  struct Case {
    uint16_t mode;
    int menuMode;
    bool allowed;
  } cases[] = {{4, 1, true}, {2, 1, true}, {9, 1, true}, {10, 1, true}, {4, 0, false},
               {4, 2, false}, {5, 1, false}, {6, 1, false}, {3, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(saveLoadAllowed(c.mode, c.menuMode), c.allowed) << c.mode << " " << c.menuMode;
}

TEST(ShellUi, DialogsAreAnsweredByTheirButtonsAndRules) {
  auto yesNo = yesNoDialog("終了確認", "終了しますか？");
  EXPECT_EQ(yesNo.buttons[static_cast<size_t>(yesNo.focus)].result, kAnswerNo);  // the safe answer has the focus
  EXPECT_FALSE(pressDialogButtonByLabel(yesNo, "たぶん"));
  EXPECT_FALSE(yesNo.answered);
  EXPECT_TRUE(pressDialogButtonByLabel(yesNo, "はい"));
  EXPECT_EQ(yesNo.result, kAnswerYes);
  auto english = yesNoDialog("c", "t");
  EXPECT_TRUE(pressDialogButtonByLabel(english, "No"));
  EXPECT_EQ(english.result, kAnswerNo);

  // The rename dialog's OK needs both fields; it has no cancel.
  const char block[] = "姓\0NAME1\0名\0NAME2\0";
  RenameRequest request = parseRenameBlock(block, sizeof block);
  EXPECT_EQ(request.variables[1], "NAME2");
  std::string current[2] = {"山田", ""};
  auto rename = renameDialog(request, current, 10);
  EXPECT_FALSE(pressDialogButtonByLabel(rename, "OK"));
  EXPECT_FALSE(pressDialogButtonByLabel(rename, "Cancel"));
  typeIntoDialog(rename, "花子");
  EXPECT_EQ(rename.fields[1], "花子");
  EXPECT_TRUE(pressDialogButtonByLabel(rename, "OK"));
}

TEST(ShellUi, TheRenameBlockIsReadWithinItsSize) {
  // Cut short: the parts that are not there stay empty, nothing is read past the end.
  const char block[6] = {'A', 0, 'V', 'A', 'R', '1'};
  RenameRequest request = parseRenameBlock(block, sizeof block);
  EXPECT_EQ(request.labels[0], "A");
  EXPECT_EQ(request.variables[0], "VAR1");
  EXPECT_EQ(request.labels[1], "");
  EXPECT_EQ(parseRenameBlock(nullptr, 0).labels[0], "");
}

TEST(ShellUi, TheCaptureNameStaysInTheGameFolder) {
  auto dialog = saveFileDialog(std::filesystem::temp_directory_path());
  struct Case {
    const char* typed;
    const char* chosen;
  } cases[] = {{"shot", "shot.bmp"}, {"shot.bmp", "shot.bmp"}, {"../shot", ""}, {"/tmp/x", ""},
               {"a\\b", ""},         {"..", ""},                {"C:x", ""}};
  for (const Case& c : cases) {
    dialog.fields[0] = c.typed;
    EXPECT_EQ(chosenCaptureName(dialog), c.chosen) << c.typed;
  }
  dialog.fields[0].clear();
  EXPECT_FALSE(pressDialogButton(dialog, kAnswerOk));  // no name, no save
  EXPECT_TRUE(pressDialogButton(dialog, kAnswerCancel));
}

TEST(ShellUi, AutoForwardWaitsLongerForLongerPagesAndSlowerText) {
  EXPECT_LT(autoForwardDelayMs(10, 50), autoForwardDelayMs(200, 50));
  EXPECT_LT(autoForwardDelayMs(100, 20), autoForwardDelayMs(100, 80));
  EXPECT_GE(autoForwardDelayMs(0, 50), 1000u);
  EXPECT_LE(autoForwardDelayMs(100000, 1000), 15000u);  // a runaway page still turns
}

}  // namespace

TEST(ShellUi, TheSkipIndicatorShowsSkippingNotAClickThatShowedThePageAtOnce) {
  engine().state.textSkipFlag.store(1);  // what a click during typing leaves until the page ends
  serveShellUi();
  EXPECT_EQ(shellUi().indicator, "");
  engine().input.change([](InputFlags& f, void*) { f.skipMode = 1; }, nullptr);
  serveShellUi();
  EXPECT_EQ(shellUi().indicator, "SKIP >>");
  engine().input.change([](InputFlags& f, void*) { f.skipMode = 0; f.skipKey = 1; }, nullptr);
  serveShellUi();
  EXPECT_EQ(shellUi().indicator, "SKIP >>");
}
