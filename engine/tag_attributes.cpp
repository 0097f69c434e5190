// The attributes of the built-in tags, as their handlers read them. Keys that another key ends
// ("X=" in "GX=") are listed as the handlers name them; flags count wherever their word appears.
#include "engine/tag_attributes.h"

namespace {

using R = AttributeRole;

// The transition parameters of every picture-changing tag.
#define NVQ_TRANSITION(tag) \
  {tag, "FADE=", R::Value}, {tag, "STEP=", R::Value}, {tag, "SPEED=", R::Value}, {tag, "FROM=", R::Value}, \
      {tag, "TO=", R::Value}

// The role belongs to the pair of tag and key, not to the key alone: "SRC=" is a picture for
// BACKGROUND, a plain value for BGCOPY and a voice for TALK. A null key must be tested before it
// is read as text. Its role then tells two cases apart: ELSE with Flag takes nothing, while IF
// with Condition has text in its own syntax. The transition macro expands to five rows without a
// trailing comma, so BACKGROUND has 2 + 5 = 7 rows and CHAR 6 + 5 = 11. A new PLAY row belongs
// inside the PLAY run, not at the end.
constexpr TagAttribute kBuiltIn[] = {
    {"BACKGROUND", "SRC=", R::Picture}, {"BACKGROUND", "NOLOOK", R::Flag}, NVQ_TRANSITION("BACKGROUND"),
    {"MSGOPEN", "TYPE=", R::Value}, {"MSGOPEN", "BORDER=", R::Value}, {"MSGOPEN", "BGCOLOR=", R::Value},
    {"MSG", "TYPE=", R::Value}, {"MSG", "BORDER=", R::Value}, {"MSG", "BGCOLOR=", R::Value},
    {"MES", "TYPE=", R::Value}, {"MES", "BORDER=", R::Value}, {"MES", "BGCOLOR=", R::Value},
    {"MSGCLOSE", nullptr, R::Flag}, {"/MSG", nullptr, R::Flag}, {"/MES", nullptr, R::Flag},
    {"BR", nullptr, R::Flag},
    {"P", "SPEED=", R::Value},
    {"WAIT", "SPEED=", R::Value}, {"WAIT", "BGM=", R::Value}, {"WAIT", "CLICK", R::Flag},
    {"A", "NAME=", R::Label}, {"A", "HREF=", R::Target}, {"A", "SUB=", R::Target},
    {"SET", nullptr, R::Assignment},
    {"ERASE", nullptr, R::Erasure},
    {"SELECT", "ALT1=", R::Value}, {"SELECT", "ALT2=", R::Value}, {"SELECT", "ALT3=", R::Value},
    {"SELECT", "ALT4=", R::Value}, {"SELECT", "ALT5=", R::Value}, {"SELECT", "ALT6=", R::Value},
    {"SELECT", "ALT7=", R::Value}, {"SELECT", "ALT8=", R::Value}, {"SELECT", "ALT9=", R::Value},
    {"SELECT", "RES=", R::SetsVariable}, {"SELECT", "AUTOSELECT=", R::Value}, {"SELECT", "SPEED=", R::Value},
    {"IF", nullptr, R::Condition},
    {"ELSE", nullptr, R::Flag}, {"ENDIF", nullptr, R::Flag}, {"/IF", nullptr, R::Flag},
    {"PLAY", "FILE=", R::Media}, {"PLAY", "ALIAS=", R::Value}, {"PLAY", "CD=", R::Value},
    {"PLAY", "FROM=", R::Value}, {"PLAY", "TO=", R::Value}, {"PLAY", "VOLUME=", R::Value},
    {"PLAY", "TIME=", R::Value}, {"PLAY", "SPEED=", R::Value}, {"PLAY", "LOOP", R::Flag},
    {"PLAY", "WAIT", R::Flag}, {"PLAY", "FADESTOP", R::Flag}, {"PLAY", "STOP", R::Flag},
    {"PLAY", "PAUSE", R::Flag}, {"PLAY", "RESTART", R::Flag},
    {"?", nullptr, R::Expression},
    {"MAKEBUF", "NO=", R::Value}, {"MAKEBUF", "WIDTH=", R::Value}, {"MAKEBUF", "HEIGHT=", R::Value},
    {"ERASEBUF", "NO=", R::Value},
    {"BGCOPY", "DST=", R::Value}, {"BGCOPY", "SRC=", R::Value}, {"BGCOPY", "SWAP=", R::Value},
    {"BGCOPY", "COPY=", R::Value}, {"BGCOPY", "FADE=", R::Value}, {"BGCOPY", "STEP=", R::Value},
    {"BGLOAD", "NO=", R::Value}, {"BGLOAD", "SRC=", R::Picture}, {"BGLOAD", "NOLOOK", R::Flag},
    {"FONT", "SIZE=", R::Value}, {"FONT", "WAIT=", R::Value}, {"FONT", "COLOR=", R::Value},
    {"/FONT", nullptr, R::Flag},
    {"SYSTEM", "VIEWRECT=", R::Value}, {"SYSTEM", "TITLE=", R::Value}, {"SYSTEM", "SYSMENU", R::Flag},
    {"SYSTEM", "LOADMENU", R::Flag}, {"SYSTEM", "FULLSCREENMODE", R::Flag}, {"SYSTEM", "WINDOWMODE", R::Flag},
    {"SYSTEM", "MENUMODE=", R::Value}, {"SYSTEM", "GRDCHGMODE=", R::Value}, {"SYSTEM", "GMPH=", R::Value},
    {"SYSTEM", "GMPL=", R::Value}, {"SYSTEM", "SELECTBARCOLOR=", R::Value}, {"SYSTEM", "SHOWMOUSE=", R::Value},
    {"SYSTEM", "HISTMSGMODE=", R::Value}, {"SYSTEM", "HISTMSGCLEAR", R::Flag}, {"SYSTEM", "CMD=", R::Value},
    {"LOCATE", "GX=", R::Value}, {"LOCATE", "GY=", R::Value},
    {"CHAR", "SRC=", R::Picture}, {"CHAR", "ALIAS=", R::Value}, {"CHAR", "NOALIAS", R::Flag},
    {"CHAR", "NODRAW", R::Flag}, {"CHAR", "ORDER=", R::Value}, {"CHAR", "ALIGN=", R::Word}, NVQ_TRANSITION("CHAR"),
    {"FLASH", "COLOR=", R::Picture}, {"FLASH", "NOLOOK", R::Flag},
    {"KICK", "WIDTH=", R::Value}, {"KICK", "HEIGHT=", R::Value}, {"KICK", "LOOP=", R::Value}, {"KICK", "SWEET", R::Flag},
    {"ON", "LBUTTONDOWN=", R::Target}, {"ON", "RBUTTONDOWN=", R::Target},
    {"EFFECT", "TYPE=", R::Value}, {"EFFECT", "POWER=", R::Value}, {"EFFECT", "SPEED=", R::Value},
    {"INPUT", "RES=", R::SetsVariable}, {"INPUT", "LEN=", R::Value},
    {"MOUSE", "GX=", R::Value}, {"MOUSE", "GY=", R::Value}, {"MOUSE", "CLICK=", R::Value}, {"MOUSE", "RESET", R::Flag},
    {"BUTTON", "HREF=", R::Target}, {"BUTTON", "NORMAL=", R::Value}, {"BUTTON", "OVER=", R::Value},
    {"BUTTON", "CLICK=", R::Value}, {"BUTTON", "OVERFADE=", R::Value}, {"BUTTON", "OVERSTEP=", R::Value},
    {"BUTTON", "CLICKFADE=", R::Value}, {"BUTTON", "CLICKSTEP=", R::Value}, {"BUTTON", "DRAW=", R::Value},
    {"BUTTON", "CLEAR", R::Flag},
    {"VALCHGDLG", "INPUTMAX=", R::Value}, {"VALCHGDLG", "ALT1=", R::Value}, {"VALCHGDLG", "VAL1=", R::SetsVariable},
    {"VALCHGDLG", "ALT2=", R::Value}, {"VALCHGDLG", "VAL2=", R::SetsVariable},
    {"FILECHK", "FILE=", R::Value}, {"FILECHK", "RES=", R::SetsVariable},
    {"TALK", "SRC=", R::Voice},
    {"CONST", nullptr, R::Assignment},
    {"CHARALIAS", "SRC=", R::Picture}, {"CHARALIAS", "ALIAS=", R::Value},
    {"RETURN", "HREF=", R::Target},
    {"CHGMODE", "NO=", R::Value},
    {"SETTIMER", "SPEED=", R::Value}, {"SETTIMER", "MAXCOUNT=", R::Value},
    {"GETTIMER", "RES=", R::SetsVariable},
    {"DEBUG", "STR=", R::Value},
    {"TEST", nullptr, R::Flag},
    {"!--", nullptr, R::Comment},
};
#undef NVQ_TRANSITION

// Kept apart from the built-in rows so that a reader of scenarios can leave these tags unknown for
// games without the module. None of the three tag names occurs in the built-in table, so the two
// can be searched in either order without one hiding the other. The "CHAR=" here is a key of
// SETCHAR and has nothing to do with the CHAR tag's rows. CHECKSCORE uses the same null key and
// Flag role as other tags that take nothing.
constexpr TagAttribute kExtension[] = {
    {"SETCHAR", "POINT=", R::Value}, {"SETCHAR", "CHAR=", R::Value}, {"SETCHAR", "HREF=", R::Target},
    {"SETMAP", "SRC=", R::Picture},
    {"CHECKSCORE", nullptr, R::Flag},
};

}  // namespace

// The span takes its length from the array type, so added rows are counted without a separate
// constant to update. It copies nothing and points at constant data that lasts for the whole
// program, so callers may keep it. The table is initialised at compile time, which makes the call
// valid even from another file's static initialisers.
std::span<const TagAttribute> builtInTagAttributes() { return kBuiltIn; }
// Returns the same rows whatever game is loaded; deciding whether they apply is left to the
// caller. They are not included in the built-in span, so a tool that needs both sets has to go
// through both. The span has the same lifetime as the built-in one.
std::span<const TagAttribute> extensionTagAttributes() { return kExtension; }
