/*
 * Builds window type records, either a single one from a few numbers for the built-in window or a
 * list from the text of a skin file. parseSkinFile cuts the text into lines; a line with a
 * bracketed number may append a Pending record, and setKey puts the value of other lines into the
 * last record, reading it with readNumbers or fileName. finish then turns the relative positions
 * into screen positions once the whole text is read. A numeric value with too few numbers leaves
 * its field as it was.
 */
#include "engine/scene/window_skin.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/report.h"
#include "engine/scene/message_window_texts.h"
#include "platform/font.h"

int32_t renderableFontSize(int32_t size) {
  int32_t drawn = std::clamp<int32_t>(size, platform::Font::kMinPixelHeight, platform::Font::kMaxPixelHeight);
  if (drawn != size) trace(TraceLevel::Warning, msgwin::FontSizeClamped, static_cast<int>(size), static_cast<int>(drawn));
  return drawn;
}

WindowType builtinWindowType(int32_t screenWidth, int32_t screenHeight, uint32_t colour,
                             int32_t markFrames, int32_t markSpeed, int32_t mouseFrames) {
  WindowType type;
  // The insets are fixed in pixels, so the rectangle follows the screen size: 640 × 480 gives x
  // 26, y 354, width 583, height 103, which leaves 31 pixels on the right and 23 below.
  type.textRect = {26, screenHeight - 126, screenWidth - 57, 103};
  type.colour = colour;
  // The field holds the index of the last frame, not the count. Clamping before the subtraction
  // keeps it from going negative: 16 gives 15, and 0 or less gives 0.
  type.markLastFrame = std::clamp(markFrames, 1, 4096) - 1;
  type.markSpeed = markSpeed;
  type.mouseFrames = static_cast<uint8_t>(mouseFrames);
  return type;
}

namespace {

constexpr long kNumberLimit = 1000000;

// Up to `count` comma-separated integers of `value`; returns how many were read.
int readNumbers(std::string_view value, int32_t* out, int count) {
  // Reading stops at the first item that does not start with a number, so "12,x,5" returns 1 and
  // writes only out[0]. Callers compare the result with the count they need before they use the
  // values.
  int n = 0;
  size_t at = 0;
  while (n < count && at < value.size()) {
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t' || value[at] == '"')) ++at;
    size_t end = at;
    if (end < value.size() && (value[end] == '-' || value[end] == '+')) ++end;
    while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end]))) ++end;
    if (end == at) break;
    // Screen positions, sizes and times: clamped so that sums of two of them cannot overflow.
    long v = std::strtol(std::string(value.substr(at, end - at)).c_str(), nullptr, 10);
    // strtol saturates on digits too long for a long, so even such a value ends up at the limit
    // here.
    out[n++] = static_cast<int32_t>(std::clamp<long>(v, -kNumberLimit, kNumberLimit));
    at = value.find(',', end);
    if (at == std::string_view::npos) break;
    ++at;
  }
  return n;
}

// Blanks, tabs and quotes are trimmed at both ends but kept inside the name, and the result is cut
// to 259 bytes. A value of nothing else gives an empty name.
std::string fileName(std::string_view value) {
  size_t b = 0, e = value.size();
  while (b < e && (value[b] == ' ' || value[b] == '\t' || value[b] == '"')) ++b;
  while (e > b && (value[e - 1] == ' ' || value[e - 1] == '\t' || value[e - 1] == '"')) --e;
  return std::string(value.substr(b, std::min<size_t>(e - b, 259)));
}

// A record being read, with the positions still relative to PUT=.
struct Pending {
  WindowType type;
  BlitRect rect;
  int32_t markX = 0, markY = 0;
};

WindowType finish(const Pending& p) {
  WindowType t = p.type;
  // With the put position at 20, 300 and a rectangle of 10, 12, 400, 80, the text rectangle
  // becomes 30, 312, 400, 80: only the position moves, not the size.
  t.textRect = {t.putX + p.rect.x, t.putY + p.rect.y, p.rect.w, p.rect.h};
  t.markX = t.putX + p.markX;
  t.markY = t.putY + p.markY;
  return t;
}

// The keys of the seven system buttons, in the order of their numbers.
constexpr const char* const kButtonKeys[7] = {"SYSMENU=", "HISTMSGR=", "HISTMSGF=", "QSAVE=",
                                              "QLOAD=",   "HIDEMSG=",  "SKIPMSG="};

void setKey(Pending& p, std::string_view upper, std::string_view line) {
  auto valueOf = [&](const char* key) -> std::string_view {
    // The key is searched in the upper-case copy but the value is cut from the original line, so
    // file names keep their case. The offsets agree because upper-casing replaces each byte by
    // exactly one byte.
    size_t at = upper.find(key);
    if (at == std::string_view::npos) return {};
    return line.substr(at + std::strlen(key));
  };
  auto has = [&](const char* key) { return upper.find(key) != std::string_view::npos; };
  int32_t v[4] = {};
  WindowType& t = p.type;
  // A key is recognised anywhere in the line, and the first match in this chain wins, so the order
  // of the tests matters and a line sets at most one key.
  if (has("NORMAL=")) {
    t.normalImage = fileName(valueOf("NORMAL="));
  } else if (has("OVER=")) {
    t.overImage = fileName(valueOf("OVER="));
  } else if (has("CLICK=") && !has("CLICKMARK")) {
    t.clickImage = fileName(valueOf("CLICK="));
  } else if (has("PUT=")) {
    if (readNumbers(valueOf("PUT="), v, 2) == 2) t.putX = v[0], t.putY = v[1];
  } else if (has("FONTSIZE=")) {
    if (readNumbers(valueOf("FONTSIZE="), v, 1) == 1 && v[0] > 0) t.fontSize = renderableFontSize(v[0]);
  } else if (has("MSGRECT=")) {
    if (readNumbers(valueOf("MSGRECT="), v, 4) == 4) p.rect = {v[0], v[1], v[2], v[3]};
  } else if (has("BACKTRANS=")) {
    // Each part is reduced to its low 8 bits before packing: 16,32,48 gives 0x102030.
    if (readNumbers(valueOf("BACKTRANS="), v, 3) == 3)
      t.colour = (static_cast<uint32_t>(v[0] & 255) << 16) | (static_cast<uint32_t>(v[1] & 255) << 8) |
                 static_cast<uint32_t>(v[2] & 255);
  } else if (has("MOUSEANIMECOUNT=")) {
    if (readNumbers(valueOf("MOUSEANIMECOUNT="), v, 1) == 1) t.mouseFrames = static_cast<uint8_t>(v[0]);
  } else if (has("MOUSEANIMESPEED=")) {
    if (readNumbers(valueOf("MOUSEANIMESPEED="), v, 1) == 1) t.mouseSpeed = v[0];
  } else if (has("CLICKMARKPOS=")) {
    if (readNumbers(valueOf("CLICKMARKPOS="), v, 2) == 2) p.markX = v[0], p.markY = v[1];
  } else if (has("CLICKMARKSIZE=")) {
    if (readNumbers(valueOf("CLICKMARKSIZE="), v, 2) == 2) t.markW = v[0], t.markH = v[1];
  } else if (has("CLICKMARKCOUNT=")) {
    if (readNumbers(valueOf("CLICKMARKCOUNT="), v, 1) == 1) t.markLastFrame = std::max(v[0], 1) - 1;
  } else if (has("CLICKMARKSPEED=")) {
    if (readNumbers(valueOf("CLICKMARKSPEED="), v, 1) == 1) t.markSpeed = v[0];
  } else {
    for (int i = 0; i < 7; ++i) {
      if (has(kButtonKeys[i])) {
        if (readNumbers(valueOf(kButtonKeys[i]), v, 1) == 1) t.buttonValues[i] = static_cast<uint8_t>(v[0]);
        break;
      }
    }
  }
}

}  // namespace

std::vector<WindowType> parseSkinFile(const char* text, size_t size) {
  std::vector<Pending> records;
  size_t at = 0;
  while (at < size) {
    // A zero byte ends a line just as CR and LF do. CR LF yields an empty line between the two,
    // which is skipped below.
    size_t end = at;
    while (end < size && text[end] != '\r' && text[end] != '\n' && text[end] != 0) ++end;
    std::string_view line(text + at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    std::string upper(line);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t bracket = line.find('[');
    if (bracket != std::string_view::npos) {
      int32_t n = 0;
      // The number only decides whether to append; it does not select a record. After a first [0],
      // a second [0] adds nothing and its keys go into the existing record, while [5] appends just
      // one record, at index 1.
      if (readNumbers(line.substr(bracket + 1), &n, 1) == 1 && n >= 0 &&
          records.size() < static_cast<size_t>(n) + 1) {
        Pending p;
        p.type.margin = 0;
        p.type.secondColour = 0xA0A0FF;
        records.push_back(p);
      }
      continue;
    }
    // Keys before the first accepted bracket line have no record to go to and are dropped.
    if (!records.empty()) setKey(records.back(), upper, line);
  }
  std::vector<WindowType> types;
  types.reserve(records.size());
  for (const Pending& p : records) types.push_back(finish(p));
  return types;
}
