/*
 * Applies the attributes of FONT and LOCATE tags to a window or text cursor. Each key is looked up
 * separately, so a missing one leaves its value unchanged.
 */
#include "engine/scene/message_window_markup.h"

#include <string>

#include "engine/scene/colour.h"
#include "engine/scene/message_window.h"
#include "engine/script/reader.h"

bool readColourKey(const char* tagText, const char* key, uint32_t& colour) {
  const char* p = findKey(tagText, key);
  if (!p) return false;
  std::string text;
  if (*p == '"') {
    char value[256];
    readValue(p, value);
    text = value;
  } else {
    text = rawToken(p);
  }
  return parseColour(text, colour);
}

bool applyFontTag(MessageWindow& window, const char* tagText) {
  if (const char* p = findKey(tagText, "SIZE=")) window.setFontSize(readValue(p, nullptr));
  if (const char* p = findKey(tagText, "WAIT=")) {
    int32_t ms = readValue(p, nullptr);
    // WAIT=-5 becomes 0, not a huge unsigned delay.
    window.setCharDelay(static_cast<uint32_t>(ms < 0 ? 0 : ms));
  }
  if (findKey(tagText, "COLOR=")) {
    uint32_t colour = 0;
    // Leaves before makeFont, but a SIZE= or WAIT= in the same tag has already been passed to the
    // window.
    if (!readColourKey(tagText, "COLOR=", colour)) return false;
    window.setTextColour(colour);
  }
  window.makeFont();
  return true;
}

void applyLocate(const char* tagText, TextCursor& cursor) {
  if (const char* p = findKey(tagText, "GX=")) cursor.x = readValue(p, nullptr);
  if (const char* p = findKey(tagText, "GY=")) cursor.y = readValue(p, nullptr);
}
