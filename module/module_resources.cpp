#include "module/module_resources.h"

#include <iterator>

namespace lyre {

namespace {

using Entry = ModuleMenuEntry;
using Control = ModuleDialogControl;

// Menu 101: "ファイル" (save, load, display switch, screen capture), the top-level "文章スキップ",
// "ヘルプ" (version, help document) and "終了" (return to title, end of the game).
constexpr Entry kMenuBarEntries[] = {
    {0, Entry::Popup, 0, "\x83t\x83@\x83" "C\x83\x8b"},
    {1, Entry::Item, 40192, "\x83Z\x81[\x83u"},
    {1, Entry::Item, 40448, "\x83\x8d\x81[\x83h"},
    {1, Entry::Separator, 0, nullptr},
    {1, Entry::Item, 40007, "\x89\xe6\x96\xca\x90\xd8\x82\xe8\x91\xd6\x82\xa6"},
    {1, Entry::Item, 40018, "\x89\xe6\x96\xca\x95\xdb\x91\xb6"},
    {0, Entry::Item, 40001, "\x95\xb6\x8f\xcd\x83X\x83L\x83" "b\x83v"},
    {0, Entry::Popup, 0, "\x83w\x83\x8b\x83v"},
    {1, Entry::Item, 40017, "\x83o\x81[\x83W\x83\x87\x83\x93\x8f\xee\x95\xf1"},
    {1, Entry::Item, 40026, "\x83w\x83\x8b\x83v\x83h\x83L\x83\x85\x83\x81\x83\x93\x83g\x95\x5c\x8e\xa6"},
    {0, Entry::Popup, 0, "\x8fI\x97\xb9"},
    {1, Entry::Item, 40014, "\x83^\x83" "C\x83g\x83\x8b\x82\xc9\x96\xdf\x82\xe9"},
    {1, Entry::Item, 40016, "\x83Q\x81[\x83\x80\x82\xcc\x8fI\x97\xb9"},
};
constexpr ModuleMenuRecord kMenuBar{moduleResource::LayoutVersion, sizeof(ModuleMenuRecord),
                                    static_cast<uint32_t>(std::size(kMenuBarEntries)), kMenuBarEntries};

constexpr uint16_t kNone = moduleResource::NoControlId;
// Dialog 107 "名前変更": the prompt "新しい名前を入力してください", two rows of a label, the
// current name (sunken), an arrow and the new name's field, and "OK". The engine puts the labels'
// texts and the current names in when it shows the dialog.
constexpr Control kRenameControls[] = {
    {kNone, Control::Label, 7, 6, 135, 9,
     "\x90V\x82\xb5\x82\xa2\x96\xbc\x91O\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2"},
    {1000, Control::Label, 7, 22, 24, 9, ""},
    {1027, Control::SunkenText, 33, 20, 46, 12, ""},
    {kNone, Control::Label, 83, 22, 10, 9, "\x81\xa8"},
    {1029, Control::Edit, 95, 20, 47, 12, ""},
    {1001, Control::Label, 7, 40, 24, 9, ""},
    {1028, Control::SunkenText, 33, 38, 46, 12, ""},
    {kNone, Control::Label, 83, 40, 10, 9, "\x81\xa8"},
    {1030, Control::Edit, 95, 38, 47, 12, ""},
    {1, Control::Button, 49, 62, 50, 15, "OK"},
};
constexpr ModuleDialogRecord kRenameDialog{moduleResource::LayoutVersion,
                                           sizeof(ModuleDialogRecord),
                                           "\x96\xbc\x91O\x95\xcf\x8dX",
                                           "\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N",
                                           9,
                                           149,
                                           85,
                                           static_cast<uint32_t>(std::size(kRenameControls)),
                                           kRenameControls};

}  // namespace

const void* moduleResourceRecord(uint32_t kind, uint32_t id) {
  if (kind == moduleResource::KindMenu && id == moduleResource::MenuBar) return &kMenuBar;
  if (kind == moduleResource::KindDialog && id == moduleResource::RenameDialog) return &kRenameDialog;
  return nullptr;
}

}  // namespace lyre
