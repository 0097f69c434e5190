// Character sprites: the alias table (CHARALIAS), the list of characters on screen (index 0 is
// the front-most) and the CHAR tag, and the re-composition of ScenePicture from BackLayer and the
// list. Game thread; the save loader and the debug tools use the list while it is stopped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Engine;
class Picture;

// One character on screen. Every sprite stands on the bottom edge of the screen.
struct CharacterEntry {
  std::string alias;      // the key for replacing or removing
  int32_t x = 0;          // left edge on the screen
  int32_t width = 0;      // image width
  std::string imageName;  // the sprite image's file name
};

// Saved entries: alias (261 bytes, NUL-terminated), x, width (int32, little-endian), image name
// (28 bytes, NUL-terminated); longer texts are cut to fit.
constexpr size_t kCharacterRecordSize = 297;

int32_t charAliasTag(Engine& engine, char* tagText);
int32_t charTag(Engine& engine, char* tagText);

void packCharacter(const CharacterEntry& entry, uint8_t* record);
CharacterEntry unpackCharacter(const uint8_t* record);

// Alias table entry of an image: its alias and size.
struct AliasRecord {
  int32_t width = 0, height = 0;
  std::string alias;
};

// The alias table and the list of characters on screen.
class Sprites {
 public:
  // Removes any entry with the same alias, then inserts at min(order, count) (negative: 0).
  void addCharacter(const CharacterEntry& entry, int32_t order);
  // Removes the entry with `alias`, or every entry when `alias` is null (which also forgets the
  // decoded sprite images).
  void removeCharacter(const char* alias);
  int32_t characterCount() const { return static_cast<int32_t>(characters_.size()); }
  std::optional<CharacterEntry> characterAt(int32_t index) const;
  const std::vector<CharacterEntry>& characters() const { return characters_; }
  // count × 297 bytes, the last entry of the list first (the front-most last).
  std::vector<uint8_t> copyCharacterList() const;

  // An image keeps its first alias.
  void addAlias(const std::string& imageName, const AliasRecord& record) { aliasTable_.emplace(imageName, record); }
  std::optional<AliasRecord> aliasOf(const std::string& imageName) const;

  // The decoded image of a sprite of the list, loaded on first use and kept while a character
  // shows it, so that re-composing the scene decodes only new sprites. Null when it cannot load.
  const Picture* spriteImage(const std::string& imageName);
  // Forgets the decoded images that no character of the list shows.
  void keepShownImages();

 private:
  std::map<std::string, AliasRecord> aliasTable_;
  std::vector<CharacterEntry> characters_;  // index 0 is drawn last (front-most)
  std::map<std::string, std::shared_ptr<const Picture>> images_;
};

// ScenePicture = BackLayer with an opaque alpha plane, then every sprite from the back to the
// front: alpha-blended when it has an alpha plane, keyed (smooth) otherwise.
void recomposeScene();
