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
// TALK: the voice of the page, played at once unless the player skips or the voice is silent.
int32_t tagTalk(Engine& engine, char* tagText);
