// The message window's tags: MSGOPEN, MSGCLOSE, BR, FONT, /FONT and LOCATE (P is the page wait's,
// engine/scene/message_window.h).
#pragma once
#include <cstdint>

class Engine;

int32_t tagMsgOpen(Engine& engine, char* tagText);
int32_t tagMsgClose(Engine& engine, char* tagText);
int32_t tagBr(Engine& engine, char* tagText);
int32_t tagFont(Engine& engine, char* tagText);
int32_t tagFontEnd(Engine& engine, char* tagText);
int32_t tagLocate(Engine& engine, char* tagText);
