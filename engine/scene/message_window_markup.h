// The tags that change how the message window writes, shared by the tag handlers and the page
// redraw that replays them: FONT (size, character delay, colour) and LOCATE (text position).
#pragma once
#include <cstdint>

#include "engine/scene/text_layout.h"

class MessageWindow;

// The colour value of `key` in the tag text: its quoted text, or the bare word that follows.
// False (traced with the scenario file and the text) when it is not a colour.
bool readColourKey(const char* tagText, const char* key, uint32_t& colour);

// Applies SIZE=, WAIT= and COLOR= of a FONT tag text and re-creates the font. False when COLOR=
// is not a colour (nothing after it is applied).
bool applyFontTag(MessageWindow& window, const char* tagText);
// Applies GX= and GY= of a LOCATE tag text (either may be missing).
void applyLocate(const char* tagText, TextCursor& cursor);
