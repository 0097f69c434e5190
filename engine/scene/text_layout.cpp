#include "engine/scene/text_layout.h"

#include <cstring>

#include "platform/sjis.h"

int characterLength(const char* p) {
  if (!p || !*p) return 0;
  return (platform::isLeadByte(static_cast<uint8_t>(p[0])) && p[1] != 0) ? 2 : 1;
}

bool listHolds(std::string_view list, const char* ch, int length) {
  if (length <= 0) return false;
  std::string_view needle(ch, static_cast<size_t>(length));
  for (size_t at = list.find(needle); at != std::string_view::npos; at = list.find(needle, at + 1)) {
    if (at % 2 == 0) return true;
  }
  return false;
}

namespace {

// A new line for a run of `width`: back to the indent, unless the indent (behind an opening mark
// near the right limit) leaves no room for the run; the line and the ones after it then start at
// the left, so that no page turns into one character to a line.
void wrapFor(TextCursor& cursor, int32_t width, const LineFrame& frame) {
  newLine(cursor, frame.fontSize);
  if (cursor.indent > 0 && int64_t{cursor.x} + width > frame.rightLimit) cursor.indent = cursor.x = 0;
}

}  // namespace

RunPlace placeRun(TextCursor& cursor, const char* run, int length, const LineFrame& frame,
                  const BreakLists& lists) {
  RunPlace place;
  int32_t width = runWidth(length, frame.fontSize);
  if (cursor.nearlyFull) {
    cursor.nearlyFull = false;
    if (listHolds(lists.noLineFuta, run, characterLength(run))) wrapFor(cursor, width, frame);
  }
  // Sums in 64 bits: a position set by LOCATE can be anywhere in the int32 range.
  if (int64_t{cursor.x} + width > frame.rightLimit) {
    wrapFor(cursor, width, frame);
    place.overflow = frame.areaHeight < int64_t{cursor.y} + 2 * int64_t{frame.fontSize};
  }
  place.x = cursor.x;
  place.y = cursor.y;
  cursor.x = addClamped(cursor.x, width);
  if (int64_t{place.x} + 3 * int64_t{width} > frame.rightLimit) cursor.nearlyFull = true;
  if (listHolds(lists.talkStart, run, length)) cursor.indent = cursor.x;
  return place;
}

bool breakBeforeCharacter(TextCursor& cursor, const char* ch, int length, const LineFrame& frame,
                          const BreakLists& lists) {
  if (!cursor.nearlyFull || !listHolds(lists.noLineHead, ch, length)) return false;
  wrapFor(cursor, runWidth(length, frame.fontSize), frame);
  // The line is fresh now; leaving the flag set would let the next run break a second time.
  cursor.nearlyFull = false;
  return true;
}

// The returned text points into the page, which must outlive it. Tags are told apart by their
// first letter alone.
PagePiece nextPagePiece(const char*& p) {
  PagePiece piece;
  while (p && *p) {
    if (*p != '<') {
      int length = characterLength(p);
      piece.kind = PagePiece::Character;
      piece.text = std::string_view(p, static_cast<size_t>(length));
      p += length;
      return piece;
    }
    const char* close = std::strchr(p + 1, '>');
    if (!close) break;
    std::string_view tag(p + 1, static_cast<size_t>(close - p - 1));
    p = close + 1;
    if (tag.empty()) continue;
    switch (tag[0]) {
      case 'B':
        piece.kind = PagePiece::Break;
        break;
      case 'L':
        piece.kind = PagePiece::Locate;
        break;
      case 'F':
        piece.kind = PagePiece::Font;
        break;
      default:
        continue;
    }
    piece.text = tag;
    return piece;
  }
  // Null makes further calls return End again, also after an unclosed "<".
  p = nullptr;
  piece.kind = PagePiece::End;
  return piece;
}
