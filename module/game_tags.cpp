/*
 * Runs three scenario tags against the engine's links, which must be stored before a handler is
 * called. SETCHAR and SETMAP leave their results in two shared objects, the entry list and the
 * picture name, which the map screen reads when it starts and draws. CHECKSCORE touches neither:
 * it reads six engine variables and writes the index of the highest to "SEL". Each handler
 * finishes through done().
 */
#include "module/game_tags.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "module/engine_links.h"
#include "platform/clock.h"

namespace lyre {

// Indexed by the POINT= number and giving the icon's top left: POINT=3 stands at 385, 260.
const std::array<MapPoint, 25> kMapPoints = {{{240, 435}, {530, 90},  {350, 110}, {385, 260}, {215, 100},
                                              {200, 300}, {650, 300}, {35, 160},  {75, 500},  {0, 0},
                                              {630, 500}, {544, 428}, {330, 150}, {272, 338}, {306, 298},
                                              {350, 290}, {580, 250}, {384, 246}, {458, 188}, {44, 228},
                                              {424, 374}, {0, 0},     {0, 0},     {0, 0},     {0, 0}}};

// The map screen keeps an iterator into this container between its calls. Adding entries leaves it
// valid, but erasing its entry does not, so whoever clears the list must reset that cursor, as
// openTarget does.
std::multimap<uint16_t, MapEntry>& mapEntries() {
  static std::multimap<uint16_t, MapEntry> entries;
  return entries;
}

// Empty until a SETMAP with SRC= runs. Leaving the map clears the entries but not this name, so
// the next map shows the same picture unless it is set again.
std::string& mapImageName() {
  static std::string name;
  return name;
}

namespace {

// The attribute's value as a number, or as text into a buffer of 256 bytes; false without it.
bool readNumber(const char* tagText, const char* key, int32_t& out) {
  // A null result means the attribute is absent; `out` then keeps the caller's value, which is how
  // defaults survive.
  const char* v = engineLinks().findKey(tagText, key);
  if (v == nullptr) return false;
  out = engineLinks().readValue(v, nullptr);
  return true;
}

bool readText(const char* tagText, const char* key, std::string& out) {
  const char* v = engineLinks().findKey(tagText, key);
  if (v == nullptr) return false;
  char text[1024] = {};
  engineLinks().readValue(v, text);
  // At most 255 bytes are kept, the limit MapEntry::target states; a 300-byte value loses its last
  // 45.
  out.assign(text, strnlen(text, 255));
  return true;
}

int32_t done() {
  engineLinks().setCommandCode(1);
  return 1;
}

}  // namespace

// An entry is added even when attributes are missing: it then has point 0, position 0, 0,
// character 0 or an empty target.
int32_t tagSetChar(char* tagText) {
  MapEntry entry;
  int32_t number = 0;
  if (readNumber(tagText, "POINT=", number)) {
    // A point outside the table has no position: the icon stays at the top left.
    const bool known = number >= 0 && number < static_cast<int32_t>(kMapPoints.size());
    const MapPoint at = known ? kMapPoints[static_cast<size_t>(number)] : MapPoint{0, 0};
    entry.point = static_cast<uint16_t>(number);
    // Two icons at one point are set side by side: at POINT=3 the one already there moves from x
    // 385 to 369 and the new one goes to 401, exactly one icon width of 32 apart. The search must
    // come before the insertion below, or it could find the new entry itself.
    auto first = mapEntries().find(entry.point);
    if (first != mapEntries().end()) {
      first->second.x -= 16;
      entry.x = at.x + 16;
    } else {
      entry.x = at.x;
    }
    entry.y = at.y;
  }
  if (readNumber(tagText, "CHAR=", number)) entry.character = static_cast<uint16_t>(number);
  readText(tagText, "HREF=", entry.target);
  mapEntries().emplace(entry.point, entry);
  return done();
}

int32_t tagSetMap(char* tagText) {
  std::string name;
  // Without SRC= the earlier picture name stays.
  if (readText(tagText, "SRC=", name)) {
    mapImageName() = name;
    // "マップ設定:%s"
    engineLinks().trace(0, "\x83\x7d\x83\x62\x83\x76\x90\xdd\x92\xe8:%s", name.c_str());
  }
  return done();
}

// Works on its own copy of the scores, and the same scores and seed give the same index. With 5,
// 9, 9, 0, 0, 0 the indexes 1 and 2 tie; one of them is picked and raised to 10, and the second
// round finds it alone.
int32_t highestScoreIndex(std::array<int32_t, 6> scores, uint32_t seed) {
  std::minstd_rand random(seed);
  for (;;) {
    const int32_t best = *std::max_element(scores.begin(), scores.end());
    std::vector<size_t> tied;
    for (size_t i = 0; i < scores.size(); ++i)
      if (scores[i] == best) tied.push_back(i);
    // The list holds at least one index, since the maximum comes from the same array, so the
    // modulo below never divides by zero.
    if (tied.size() == 1) return static_cast<int32_t>(tied[0]);
    // A score at the largest value cannot grow; the others then drop instead.
    size_t pick = tied[random() % tied.size()];
    // Adding one here would overflow a signed integer; lowering the other tied scores leaves the
    // picked one alone at the top just the same.
    if (scores[pick] == INT32_MAX) {
      for (size_t i : tied)
        if (i != pick) --scores[i];
    } else {
      ++scores[pick];
    }
  }
}

int32_t tagCheckScore(char*) {
  // The order fixes the meaning of "SEL": 0 stands for "HK_P" and 5 for "MT_P".
  static const char* const kNames[] = {"HK_P", "YE_P", "KH_P", "SZ_P", "MY_P", "MT_P"};
  std::array<int32_t, 6> scores{};
  for (size_t i = 0; i < scores.size(); ++i) scores[i] = engineLinks().getVariable(kNames[i], nullptr);
  // The seed changes once a second, so a repeated tie within the same second is broken the same
  // way.
  const auto seed = static_cast<uint32_t>(platform::epochMs() / 1000);
  engineLinks().setNumericVariable("SEL", highestScoreIndex(scores, seed));
  return done();
}

}  // namespace lyre
