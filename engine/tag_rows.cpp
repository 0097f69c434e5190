// The built-in tags. Adding a tag is one row here and its handler. An alias is a row of its own
// with its tag's code and handler; rows are inserted in this order and the first insertion of a
// name wins. The rows live at the engine's level, which sees the handlers of every subsystem.
#include "engine/tag_rows.h"

#include <algorithm>
#include <array>

#include "engine/audio/play_command.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/buffers.h"
#include "engine/scene/buttons.h"
#include "engine/scene/effects.h"
#include "engine/scene/message_tags.h"
#include "engine/scene/message_window.h"
#include "engine/scene/sprites.h"
#include "engine/script/choice.h"
#include "engine/script/conditions.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_state.h"
#include "engine/script/system_tags.h"
#include "engine/script/text_input.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"

namespace {

constexpr bool Ends = true, Goes = false;  // whether the step ends, or the next piece follows at once
constexpr TagGroup Script = TagGroup::Script, Scene = TagGroup::Scene, Message = TagGroup::Message,
                   Audio = TagGroup::Audio;

// Rows without a handler: the dispatcher does the work (ELSE, ENDIF, TEST, the comment),
// or the tag goes on with the next piece until it has one.
constexpr TagRow kRows[] = {
    // name        code                 step  group    handler
    {"BACKGROUND", code::Background,    Ends, Scene,   backgroundTag},
    {"MSGOPEN",    code::MsgOpen,       Ends, Message, tagMsgOpen},
    {"MSG",        code::MsgOpen,       Ends, Message, tagMsgOpen},
    {"MES",        code::MsgOpen,       Ends, Message, tagMsgOpen},
    {"MSGCLOSE",   code::MsgClose,      Ends, Message, tagMsgClose},
    {"/MSG",       code::MsgClose,      Ends, Message, tagMsgClose},
    {"/MES",       code::MsgClose,      Ends, Message, tagMsgClose},
    {"BR",         code::Br,            Ends, Message, tagBr},
    {"P",          code::P,             Ends, Message, tagPage},
    {"WAIT",       code::Wait,          Goes, Script,  tagWait},
    {"A",          code::A,             Ends, Script,  tagA},
    {"SET",        code::Set,           Goes, Script,  tagSet},
    {"ERASE",      code::Erase,         Goes, Script,  tagErase},
    {"SELECT",     code::Select,        Ends, Message, tagSelect},
    {"IF",         code::If,            Goes, Script,  tagIf},
    {"ELSE",       code::Else,          Goes, Script,  nullptr},
    {"ENDIF",      code::EndIf,         Goes, Script,  nullptr},
    {"/IF",        code::EndIf,         Goes, Script,  nullptr},
    {"PLAY",       code::Play,          Goes, Audio,   playCommand},
    {"?",          code::Show,          Goes, Script,  tagShowValue},
    {"MAKEBUF",    code::MakeBuf,       Goes, Scene,   makeBufTag},
    {"ERASEBUF",   code::EraseBuf,      Goes, Scene,   eraseBufTag},
    {"BGCOPY",     code::BgCopy,        Ends, Scene,   bgCopyTag},
    {"BGLOAD",     code::BgLoad,        Goes, Scene,   bgLoadTag},
    {"FONT",       code::Font,          Ends, Message, tagFont},
    {"/FONT",      code::FontEnd,       Ends, Message, tagFontEnd},
    {"SYSTEM",     code::System,        Ends, Script,  tagSystem},
    {"LOCATE",     code::Locate,        Goes, Message, tagLocate},
    {"CHAR",       code::Char,          Ends, Scene,   charTag},
    {"FLASH",      code::Flash,         Ends, Scene,   flashTag},
    {"KICK",       code::Kick,          Ends, Scene,   kickTag},
    {"ON",         code::On,            Ends, Script,  tagOn},
    {"EFFECT",     code::Effect,        Ends, Scene,   effectTag},
    {"INPUT",      code::Input,         Ends, Message, tagInput},
    {"MOUSE",      code::Mouse,         Ends, Script,  tagMouse},
    {"BUTTON",     code::Button,        Ends, Scene,   tagButton},
    {"VALCHGDLG",  code::ValChgDlg,     Ends, Message, tagValChgDlg},
    {"FILECHK",    code::FileChk,       Ends, Script,  tagFileChk},
    {"TALK",       code::Talk,          Ends, Message, tagTalk},
    {"CONST",      code::Const,         Goes, Script,  tagConst},
    {"CHARALIAS",  code::CharAlias,     Goes, Scene,   charAliasTag},
    {"RETURN",     code::Return,        Ends, Script,  tagReturn},
    {"CHGMODE",    code::ChgMode,       Goes, Script,  tagChgMode},
    {"SETTIMER",   code::SetTimer,      Goes, Script,  tagSetTimer},
    {"GETTIMER",   code::GetTimer,      Goes, Script,  tagGetTimer},
    {"DEBUG",      code::Debug,         Goes, Script,  tagDebug},
    {"TEST",       code::Test,          Ends, Script,  nullptr},
    {"!--",        code::Comment,       Goes, Script,  nullptr},
    // Codes that only handlers set: the steps of a running choice and of a running input.
    {nullptr,      code::Choosing,      Ends, Message, choiceStep},
    {nullptr,      code::Inputting,     Ends, Message, inputStep},
};
static_assert(std::count_if(std::begin(kRows), std::end(kRows), [](const TagRow& row) { return row.name != nullptr; }) == 48);

}  // namespace

std::span<const TagRow> builtInTagRows() { return kRows; }
