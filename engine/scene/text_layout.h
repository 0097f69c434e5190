// Line layout of the message window: where each typed run lands on the fixed character grid,
// the line-break rules of the three character lists, and the pieces a page redraw replays.
// Pure arithmetic on positions; drawing is the window's business.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The character lists from the extension settings (CP932, two-byte characters).
struct BreakLists {
  std::string noLineHead;   // NOLINEHEAD=: break before these when the line is nearly full
  std::string noLineFuta;   // NOLINEFUTA=: these start a new line after a nearly full one
  std::string talkStart;    // TALKSTARTCHAR=: wrapped lines of a speech line up after these
};

// True when the `length` bytes at `ch` occur in `list` at an even byte offset. The lists are made
// of two-byte characters, so a match at an odd offset would pair the halves of two characters.
bool listHolds(std::string_view list, const char* ch, int length);

// Text position relative to the start of the text area, with the wrap state.
struct TextCursor {
  int32_t x = 0, y = 0;
  int32_t indent = 0;        // x at which wrapped lines start
  bool nearlyFull = false;   // the line has room for fewer than three more runs
};

struct LineFrame {
  int32_t fontSize = 26;
  int32_t rightLimit = 0;   // x beyond which a run wraps
  int32_t areaHeight = 0;   // text rectangle height, for the overflow test
};

// Estimated advance of a run: one byte is font size / 2 − 1 pixels, so at size 26 a one-byte
// character takes 12 and a two-byte one 24, the grid the window was laid out for.
inline int32_t runWidth(int length, int32_t fontSize) { return length * (fontSize / 2 - 1); }

// The right limit: the text rectangle's width when the window is open, else the screen width,
// less four margins.
inline int32_t rightLimit(bool open, int32_t rectWidth, int32_t screenWidth, int32_t margin) {
  int64_t limit = int64_t{open ? rectWidth : screenWidth} - 4 * int64_t{margin};  // BORDER= may be any number
  return static_cast<int32_t>(limit < INT32_MIN ? INT32_MIN : limit > INT32_MAX ? INT32_MAX : limit);
}

struct RunPlace {
  int32_t x = 0, y = 0;   // where the run is drawn (text-area coordinates)
  bool overflow = false;  // the run wrapped below the last line that fits
};

// Places one run (normally one character) and advances the cursor past it.
RunPlace placeRun(TextCursor& cursor, const char* run, int length, const LineFrame& frame,
                  const BreakLists& lists);

// Asked by the typing loop before a character: when the line is nearly full and the character is
// in NOLINEHEAD=, moves the cursor to the next line and returns true (the caller records a line
// break in the page text).
bool breakBeforeCharacter(TextCursor& cursor, const char* ch, int length, const LineFrame& frame,
                          const BreakLists& lists);

// a + b held to the int32 range: LOCATE may put the cursor anywhere, and no position may wrap.
inline int32_t addClamped(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

// A line break: back to the indent, one font size down.
inline void newLine(TextCursor& cursor, int32_t fontSize) {
  cursor.x = cursor.indent;
  cursor.y = addClamped(cursor.y, fontSize);
}

// One piece of a page text, as a page redraw replays it.
struct PagePiece {
  enum Kind { End, Character, Break, Locate, Font } kind = End;
  std::string_view text;  // the character's bytes, or the tag text between "<" and ">"
};

// Takes the next piece at `p` and moves `p` past it. Tags other than line breaks, LOCATE and
// FONT are passed over; an unclosed "<" ends the page.
PagePiece nextPagePiece(const char*& p);

// Length of the character at `p`: 2 for a lead byte followed by a byte, else 1 (0 at the end).
int characterLength(const char* p);
