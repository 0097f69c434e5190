// The module's menu bar and rename dialog: what its export hands out, the engine's checks of the
// records (a broken or foreign one leaves the engine's own menu and dialog), and the shell's menu
// bar and rename dialog built from them.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/shell/module_loader.h"
#include "engine/shell/module_resource_records.h"
#include "engine/shell/module_resources.h"
#include "engine/shell/shell_ui.h"
#include "module/module_resources.h"
#include "platform/shared_library.h"
#include "tests/support/script_harness.h"

namespace {

using platform::UiMenu;

// A menu as "Title: item, item, -, item" ("-" a separator) or "=Title=command" for a command on
// the bar, for comparing whole bars at once.
std::string describe(const std::vector<UiMenu>& bar) {
  // A popup "A" holding item "b" with command 1, followed by a bar command "C" with command 2,
  // gives "A: b/1 | =C=2". Order, labels and commands all show in one string, so a single
  // comparison catches a change in any of them.
  std::string out;
  for (const UiMenu& menu : bar) {
    if (!out.empty()) out += " | ";
    // A nonzero command marks an entry that acts directly on the bar; its items are then not
    // looked at. Zero therefore means a popup.
    if (menu.command != 0) {
      out += "=" + menu.title + "=" + std::to_string(menu.command);
      continue;
    }
    out += menu.title + ":";
    for (const auto& item : menu.items) out += " " + (item.separator ? std::string("-") : item.label + "/" + std::to_string(item.command));
  }
  return out;
}

TEST(ModuleResources, TheBuiltModuleExportsMenu101AndDialog107) {
  platform::SharedLibrary library;
  std::string error;
  // Opened directly and not through loadExtensionModule, so the export and its records are tested
  // apart from the engine's loading rules.
  ASSERT_TRUE(library.open(NVQ_OWN_MODULE, error)) << error;
  auto resource = reinterpret_cast<ModuleResourceFunction>(library.symbol("ModuleResource"));
  ASSERT_NE(resource, nullptr);
  // The export answers an unknown resource with null instead of an error, and it matches kind and
  // number together, as the next check shows.
  EXPECT_EQ(resource(moduleResource::KindMenu, moduleResource::SystemMenu), nullptr) << "no menu 102";
  EXPECT_EQ(resource(moduleResource::KindDialog, moduleResource::MenuBar), nullptr) << "101 is a menu, not a dialog";

  std::string why;
  auto bar = menuBarFromRecord(resource(moduleResource::KindMenu, moduleResource::MenuBar), why);
  ASSERT_TRUE(bar) << why;
  EXPECT_EQ(describe(*bar),
            "ファイル: セーブ/40192 ロード/40448 - 画面切り替え/40007 画面保存/40018 | =文章スキップ=40001 | "
            "ヘルプ: バージョン情報/40017 ヘルプドキュメント表示/40026 | 終了: タイトルに戻る/40014 ゲームの終了/40016");

  auto layout = renameLayoutFromRecord(resource(moduleResource::KindDialog, moduleResource::RenameDialog), why);
  ASSERT_TRUE(layout) << why;
  EXPECT_EQ(layout->caption, "名前変更");
  EXPECT_EQ(layout->prompt, "新しい名前を入力してください");
  EXPECT_EQ(layout->arrow, "→");
  EXPECT_EQ(layout->okLabel, "OK");
  EXPECT_EQ(layout->fontFace, "ＭＳ Ｐゴシック");
  EXPECT_EQ(layout->fontPoints, 9);
  EXPECT_EQ(layout->width, 149);
  EXPECT_EQ(layout->height, 85);
  // The two rows: label, current name, field, from left to right, the second below the first.
  for (int i = 0; i < 2; ++i) {
    EXPECT_LT(layout->labelPlaces[i].x, layout->notes[i].x);
    EXPECT_LT(layout->notes[i].x + layout->notes[i].width, layout->fields[i].x);
    // A field may end exactly at the dialog's edge, but the note above it must leave a gap before
    // the field.
    EXPECT_LE(layout->fields[i].x + layout->fields[i].width, layout->width);
  }
  // Equal to y + height or more: the rows may touch but not overlap. A first field at y 20 with
  // height 12 lets the second start at 32, not at 31.
  EXPECT_GT(layout->fields[1].y, layout->fields[0].y + layout->fields[0].height - 1);
}

// Records the engine refuses, each with the reason it gives.
TEST(ModuleResources, ABrokenOrForeignMenuRecordIsRefusedWithItsReason) {
  using E = ModuleMenuEntry;
  // The rows are filled by position and reason comes last, so each row has to spell out version
  // and size even where they equal the defaults.
  struct Case {
    const char* what;
    std::vector<E> entries;
    uint32_t version = moduleResource::LayoutVersion;
    uint32_t size = sizeof(ModuleMenuRecord);
    const char* reason;
  };
  // Declared before the table because an entry keeps a bare pointer into it; the string must
  // outlive the cases.
  const std::string longText(300, 'a');
  // Entries form a flat list: the first number is the level, 0 for the bar and 1 for inside the
  // popup before it. That is why an item at level 1 is refused both at the start of the list and
  // after a bar command, with the same reason. The other fields are kind, command and text.
  const std::vector<Case> cases = {
      {"another layout", {{0, E::Popup, 0, "a"}, {1, E::Item, 1, "b"}}, 2, sizeof(ModuleMenuRecord), "layout 2"},
      {"another size", {{0, E::Popup, 0, "a"}}, moduleResource::LayoutVersion, 8, "of 8 bytes"},
      {"no entries", {}, moduleResource::LayoutVersion, sizeof(ModuleMenuRecord), "0 entries"},
      {"a menu inside a menu", {{0, E::Popup, 0, "a"}, {1, E::Popup, 0, "b"}, {2, E::Item, 1, "c"}},
       moduleResource::LayoutVersion, sizeof(ModuleMenuRecord), "menus inside menus"},
      {"an item before any popup", {{1, E::Item, 1, "b"}}, moduleResource::LayoutVersion, sizeof(ModuleMenuRecord),
       "belongs to no popup"},
      {"an item under a command", {{0, E::Item, 5, "a"}, {1, E::Item, 1, "b"}}, moduleResource::LayoutVersion,
       sizeof(ModuleMenuRecord), "belongs to no popup"},
      {"an item without a command", {{0, E::Popup, 0, "a"}, {1, E::Item, 0, "b"}}, moduleResource::LayoutVersion,
       sizeof(ModuleMenuRecord), "without a command"},
      {"a separator on the bar", {{0, E::Separator, 0, nullptr}}, moduleResource::LayoutVersion,
       sizeof(ModuleMenuRecord), "only popups and commands"},
      {"an item without text", {{0, E::Popup, 0, "a"}, {1, E::Item, 1, nullptr}}, moduleResource::LayoutVersion,
       sizeof(ModuleMenuRecord), "text is missing"},
      {"a text too long", {{0, E::Popup, 0, longText.c_str()}}, moduleResource::LayoutVersion,
       sizeof(ModuleMenuRecord), "longer than 255"},
      {"an unknown kind", {{0, E::Popup, 0, "a"}, {1, 7, 1, "b"}}, moduleResource::LayoutVersion,
       sizeof(ModuleMenuRecord), "unknown kind"},
  };
  for (const Case& c : cases) {
    // The record borrows the entries from the case and owns nothing. With no entries the pointer
    // may be null, so the count has to be checked before anything is read through it.
    ModuleMenuRecord record{c.version, c.size, static_cast<uint32_t>(c.entries.size()), c.entries.data()};
    std::string why;
    EXPECT_FALSE(menuBarFromRecord(&record, why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  std::string why;
  // Null is what the export returns for a resource it lacks, so its result can be handed straight
  // to the conversion without a check in between.
  EXPECT_FALSE(menuBarFromRecord(nullptr, why));
  EXPECT_EQ(why, "the module has none");
}

TEST(ModuleResources, ARenameDialogWithoutTheControlsTheEngineFillsIsRefused) {
  using C = ModuleDialogControl;
  // Each control has a number, kind, x, y, width, height and text. The rows pair up: 1000, 1027
  // and 1029 make the first, 1001, 1028 and 1030 the second, and 1 is the OK button. No prompt
  // label is among them, so the list also shows that the prompt is optional.
  const std::vector<C> complete = {
      {1000, C::Label, 7, 22, 24, 9, ""},       {1001, C::Label, 7, 40, 24, 9, ""},
      {1027, C::SunkenText, 33, 20, 46, 12, ""}, {1028, C::SunkenText, 33, 38, 46, 12, ""},
      {1029, C::Edit, 95, 20, 47, 12, ""},      {1030, C::Edit, 95, 38, 47, 12, ""},
      {1, C::Button, 49, 62, 50, 15, "Go"}};
  auto record = [](const std::vector<C>& controls, const char* caption = "c") {
    // The record points into the caller's vector, which must stay alive and unchanged until the
    // conversion is done.
    return ModuleDialogRecord{moduleResource::LayoutVersion, sizeof(ModuleDialogRecord), caption, "f", 9, 149, 85,
                              static_cast<uint32_t>(controls.size()), controls.data()};
  };
  std::string why;
  ModuleDialogRecord whole = record(complete);
  auto layout = renameLayoutFromRecord(&whole, why);
  // The complete dialog has to pass first; otherwise the refusals below would not prove that the
  // one changed control caused them.
  ASSERT_TRUE(layout) << why;
  EXPECT_EQ(layout->okLabel, "Go");
  EXPECT_EQ(layout->prompt, "") << "a dialog without a prompt has none";

  struct Case {
    const char* what;
    std::vector<C> controls;
    const char* reason;
  };
  auto without = [&](uint16_t id) {
    std::vector<C> controls;
    for (const C& c : complete)
      if (c.id != id) controls.push_back(c);
    return controls;
  };
  // Keeps the control and its number but alters its kind, to show that finding the number is not
  // enough.
  auto changedKind = [&](uint16_t id, uint16_t kind) {
    std::vector<C> controls = complete;
    for (C& c : controls)
      if (c.id == id) c.kind = kind;
    return controls;
  };
  // The space after "control 1 " keeps the reason from also matching "control 1030". Forty copies
  // of one label lack the fields as well, so the expected reason shows that the count is checked
  // before the controls are looked up.
  std::vector<Case> cases = {{"no second field", without(1030), "control 1030"},
                             {"no OK button", without(1), "control 1 "},
                             {"a label for a field", changedKind(1029, C::Label), "control 1029"},
                             {"too many controls", std::vector<C>(40, complete[0]), "40 controls"}};
  for (const Case& c : cases) {
    ModuleDialogRecord r = record(c.controls);
    EXPECT_FALSE(renameLayoutFromRecord(&r, why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  // Null differs from an empty text here: the labels above pass with "", while a dialog without a
  // caption is refused.
  ModuleDialogRecord noCaption = record(complete, nullptr);
  EXPECT_FALSE(renameLayoutFromRecord(&noCaption, why));
}

// The shell's menu bar with a module: the module's menus first, then the engine's own items that
// the module's menu lacks, so that none is lost (quick save, auto-forward, reading aloud...).
TEST(ModuleResources, TheModulesMenuBarKeepsTheEnginesOtherItemsBehindIt) {
  std::string why;
  // Asks the module code linked into this test, so no library is opened and the engine's state is
  // not touched.
  auto bar = menuBarFromRecord(lyre::moduleResourceRecord(moduleResource::KindMenu, moduleResource::MenuBar), why);
  ASSERT_TRUE(bar) << why;
  // The flag says whether there is a help document. With one, the key reference is not added.
  std::vector<UiMenu> withHelp = moduleMenuBar(*bar, true);
  EXPECT_EQ(describe(withHelp),
            describe(*bar) + " | システム(&S): クイックセーブ/40100 クイックロード/40101 | 表示(&V): 自動送り/40102 "
                             "未読の文章もスキップ/40103 - 文章をコピー (Ctrl+C)/40105 読み上げ (V)/40106 点滅を抑える/40107 "
                             "読みやすい窓 (大きな文字)/40108");
  // Without a help document the key reference joins the module's help menu.
  std::vector<UiMenu> withoutHelp = moduleMenuBar(*bar, false);
  const UiMenu* help = findMenu(withoutHelp, "ヘルプ");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->items.back().command, menucmd::KeyReference);
  // The added item is set off by a separator, which makes it the last entry and the separator the
  // one before.
  EXPECT_TRUE(help->items[help->items.size() - 2].separator);
  // The same menu is found with and without the "(&H)" access key, so titles are compared without
  // it. Comparing the pointers proves that it is one menu and not two alike.
  EXPECT_EQ(findMenu(withoutHelp, "ヘルプ(&H)"), help) << "no second help menu";
  // Every command of the engine's own bar is somewhere on the module's.
  for (const UiMenu& own : defaultMenuBar(false))
    for (const auto& item : own.items)
      if (!item.separator) {
        bool found = findCommand(withoutHelp, item.command) != nullptr;
        // Items inside menus are not enough: the module puts a command such as 40001 directly on
        // the bar, where it is the menu's own command.
        for (const UiMenu& m : withoutHelp) found = found || m.command == item.command;
        EXPECT_TRUE(found) << item.label;
      }
}

TEST(ModuleResources, TheRenameDialogTakesTheModulesCaptionPromptAndLayout) {
  std::string why;
  auto layout = renameLayoutFromRecord(
      lyre::moduleResourceRecord(moduleResource::KindDialog, moduleResource::RenameDialog), why);
  ASSERT_TRUE(layout) << why;
  const char block[] = "\x90\xa9\0SEI\0\0MEI\0";  // "姓", SEI, no second label, MEI
  // The block is a row of zero-terminated strings, label and variable name in turn, and the empty
  // third one is the missing second label. The size must come from sizeof, since strlen would stop
  // after the first label.
  RenameRequest request = parseRenameBlock(block, sizeof block);
  std::string current[2] = {"山田", "花子"};
  auto dialog = renameDialog(request, current, 11, &*layout);
  EXPECT_EQ(dialog.caption, "名前変更");
  EXPECT_EQ(dialog.text, "新しい名前を入力してください");
  EXPECT_EQ(dialog.arrow, "→");
  // The label comes from the game's block and stays in Shift-JIS, while the captions from the
  // module are UTF-8.
  EXPECT_EQ(dialog.fieldLabels[0], "\x90\xa9");
  EXPECT_EQ(dialog.fieldNotes[1], "花子");
  // The layout's width of 149 is scaled by two here, giving 298.
  EXPECT_EQ(dialog.width, 149 * 2);
  EXPECT_GT(dialog.fieldWidth, 0);
  // The layout has a single button, so one that appeared beside OK would be the engine's addition.
  ASSERT_EQ(dialog.buttons.size(), 1u) << "no cancel";
  EXPECT_TRUE(pressDialogButtonByLabel(dialog, "OK"));
  // The engine's own dialog, without a module.
  EXPECT_EQ(renameDialog(request, current, 11).caption, "名前の入力");
  EXPECT_EQ(renameDialog(request, current, 11).arrow, "");
}

// Loading: the module's resources are read with it; a library without the export leaves the
// engine's own menu and dialog, and says why.
TEST(ModuleResources, AreReadAtLoadOrTheEnginesOwnStay) {
  GameFixture game;
  // Two bytes are enough: the file is no native library, so the engine's own module is loaded
  // without permission.
  game.file("MES/GAME.DLL", std::vector<uint8_t>{'M', 'Z'});
  ScriptHarness harness(game);
  engine().extension.resource = "GAME.DLL";
  ASSERT_TRUE(loadExtensionModule({NVQ_OWN_MODULE, false}));
  EXPECT_TRUE(engine().module.menuBar);
  EXPECT_TRUE(engine().module.renameLayout);
  // Unloading must drop the menu and layout too; if they stayed, the checks after the next library
  // would see the old ones.
  unloadExtensionModule();
  EXPECT_FALSE(engine().module.menuBar);

  // A library that exports none of them.
  std::string error;
  // Put into the engine's module slot by hand, because the loader takes its libraries from the
  // game's data or the engine's own module. readModuleResources then works on whatever library is
  // open there.
  ASSERT_TRUE(engine().module.library.open("libz.so.1", error)) << error;
  readModuleResources();
  EXPECT_FALSE(engine().module.menuBar);
  EXPECT_FALSE(engine().module.renameLayout);
  EXPECT_TRUE(harness.traced(TraceLevel::Warning, "extension module: menu 101 is not used (the module exports no "
                                                  "resources); the engine's own menu bar stays"));
  EXPECT_TRUE(harness.traced(TraceLevel::Warning, "extension module: dialog 107 is not used (the module exports no "
                                                  "resources); the engine's own rename dialog stays"));
  // Closed by hand to match the opening by hand; the engine's state is shared, so the library
  // would otherwise stay open for later tests.
  engine().module.library.close();
}

}  // namespace
