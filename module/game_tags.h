// The module's tags: SETCHAR files a character icon with its jump target for the map screen,
// SETMAP names the map picture, CHECKSCORE turns six score variables into a choice. Each runs on
// the game thread inside the engine's dispatcher, sets the command code to 1 and returns 1.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace lyre {

struct MapEntry {
  int32_t x = 0, y = 0;  // top-left of the 32 x 32 icon, in screen coordinates
  uint16_t point = 0;
  uint16_t character = 0;
  std::string target;  // HREF=, at most 255 bytes
};

struct MapPoint {
  int32_t x, y;
};
extern const std::array<MapPoint, 25> kMapPoints;

// The entries in the order of their point numbers; one point keeps the order of insertion.
std::multimap<uint16_t, MapEntry>& mapEntries();
std::string& mapImageName();

// The index (0-5) of the highest of six scores; a tie is broken at random among the tied ones.
int32_t highestScoreIndex(std::array<int32_t, 6> scores, uint32_t seed);

int32_t tagSetChar(char* tagText);
int32_t tagSetMap(char* tagText);
int32_t tagCheckScore(char* tagText);

}  // namespace lyre
