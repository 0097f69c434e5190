// The tag table and the handlers installed by the subsystems.
#include <array>
#include <cstring>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/tag_results.h"

namespace {

struct TagEntry {
  const char* name;
  uint16_t code;
};

// The built-in tags in the order of insertion; the first insertion of a name wins.
constexpr TagEntry kBuiltInTags[] = {
    {"BACKGROUND", code::Background}, {"MSGOPEN", code::MsgOpen},   {"MSG", code::MsgOpen},
    {"MES", code::MsgOpen},           {"MSGCLOSE", code::MsgClose}, {"/MSG", code::MsgClose},
    {"/MES", code::MsgClose},         {"BR", code::Br},             {"P", code::P},
    {"WAIT", code::Wait},             {"A", code::A},               {"SET", code::Set},
    {"ERASE", code::Erase},           {"SELECT", code::Select},     {"IF", code::If},
    {"ELSE", code::Else},             {"ENDIF", code::EndIf},       {"/IF", code::EndIf},
    {"PLAY", code::Play},             {"?", code::Show},            {"MAKEBUF", code::MakeBuf},
    {"ERASEBUF", code::EraseBuf},     {"BGCOPY", code::BgCopy},     {"BGLOAD", code::BgLoad},
    {"FONT", code::Font},             {"/FONT", code::FontEnd},     {"SYSTEM", code::System},
    {"LOCATE", code::Locate},         {"CHAR", code::Char},         {"FLASH", code::Flash},
    {"KICK", code::Kick},             {"ON", code::On},             {"EFFECT", code::Effect},
    {"INPUT", code::Input},           {"MOUSE", code::Mouse},       {"BUTTON", code::Button},
    {"VALCHGDLG", code::ValChgDlg},   {"FILECHK", code::FileChk},   {"TALK", code::Talk},
    {"CONST", code::Const},           {"CHARALIAS", code::CharAlias}, {"RETURN", code::Return},
    {"CHGMODE", code::ChgMode},       {"SETTIMER", code::SetTimer}, {"GETTIMER", code::GetTimer},
    {"DEBUG", code::Debug},           {"TEST", code::Test},         {"!--", code::Comment},
};
static_assert(std::size(kBuiltInTags) == 48);

}  // namespace

bool tagEndsStep(uint16_t tagCode) {
  switch (tagCode) {
    case code::Wait: case code::Set: case code::Erase: case code::If: case code::Else: case code::EndIf:
    case code::Play: case code::Show: case code::MakeBuf: case code::EraseBuf: case code::BgLoad:
    case code::Locate: case code::Const: case code::CharAlias: case code::ChgMode: case code::SetTimer:
    case code::GetTimer: case code::Debug: case code::Comment:
      return false;
    default:
      return true;
  }
}

void buildTagTable() {
  for (const TagEntry& entry : kBuiltInTags) engine().tags.names.emplace(entry.name, entry.code);
  engine().state.defaultFont = engine().state.messageFont;
  engine().state.commandBuffer.fill(0);
}

void setTagHandler(uint16_t tagCode, TagHandler handler) {
  TagTable& tags = engine().tags;
  if (tagCode == code::Debug) {
    tags.debugHandler = handler;
  } else if (tagCode > 4100 && tagCode - 4100u < tags.builtInHandlers.size()) {
    tags.builtInHandlers[tagCode - 4100] = handler;
  }
}

TagHandler tagHandler(uint16_t tagCode) {
  const TagTable& tags = engine().tags;
  if (tagCode == code::Debug) return tags.debugHandler;
  if (tagCode > 4100 && tagCode - 4100u < tags.builtInHandlers.size()) return tags.builtInHandlers[tagCode - 4100];
  if (tagCode >= code::ModuleTagFirst && tagCode <= code::ModuleTagLast)
    return tags.moduleHandlers[tagCode - code::ModuleTagFirst];
  return nullptr;
}

bool registerModuleTag(const char* name, int slot, TagHandler handler) {
  TagTable& tags = engine().tags;
  if (slot < 0 || slot >= static_cast<int>(tags.moduleHandlers.size()) || !name || !*name) return false;
  if (!tags.names.emplace(name, static_cast<uint16_t>(code::ModuleTagFirst + slot)).second) return false;
  tags.moduleHandlers[slot] = handler;
  return true;
}
