// The alias table, the character list, CHARALIAS, CHAR and the scene re-composition.
#include "engine/scene/sprites.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"

namespace {

// Keeps the list of characters on stage and builds ScenePicture from it: the back layer first,
// then the sprites, standing on the bottom edge. CHARALIAS measures an image and files alias and
// size under the image name; CHAR looks that up, changes the list and, unless NODRAW is given,
// prepares the scene and starts the transition that shows it. Index 0 is the front character, so
// drawing runs from the end of the list. Each recomposition drops the cached sprites that no
// listed character uses.
constexpr size_t kAliasField = 261, kNameField = 28;
constexpr const char* kNoAlias = "NOALIAS";

// A missing key gives an empty string, the same as an empty value; charTag therefore asks findKey
// first where the difference matters.
std::string readText(const char* tagText, const char* key) {
  char out[256] = {};
  if (const char* p = findKey(tagText, key)) readValue(p, out);
  return out;
}

void notifyListChanged() {
  engine().observer->characterListChanged();
}

// Draws one sprite standing at (x, y). The parts outside the scene are cut off here, since the
// blit draws nothing at all for a rectangle that starts left of or above the picture.
// `sceneOpaque`: the scene's alpha plane is 255 everywhere, which the accumulation keeps as it is.
void drawSprite(const Picture& sprite, int32_t x, int32_t y, bool sceneOpaque) {
  Picture& scene = engine().pictures.ScenePicture;
  // Wholly left of or above the scene (a place from a damaged slot may be any number): nothing
  // to draw, and no negation of the smallest number.
  if (x <= -sprite.width() || y <= -sprite.height()) return;
  // A sprite 200 wide at x = -50 is drawn from its column 50 on, 150 wide at scene column 0.
  const int32_t sx = x < 0 ? -x : 0, sy = y < 0 ? -y : 0;
  const BlitRect to{x + sx, y + sy, sprite.width() - sx, sprite.height() - sy};
  const BlitRect from{sx, sy, to.w, to.h};
  if (!sprite.hasAlpha()) {
    blit(scene, to, sprite, from, blt::KeySmooth, &scene);
    return;
  }
  blit(scene, to, sprite, from, blt::Alpha, nullptr);
  if (!scene.hasAlpha() || sceneOpaque) return;
  // The scene's alpha in the sprite's rectangle accumulates the sprite's.
  const int32_t w = std::min(to.w, scene.width() - to.x), h = std::min(to.h, scene.height() - to.y);
  // The sum is capped at 255, since a byte would wrap: 100 and 200 give 255, not 44.
  for (int32_t i = 0; i < h; ++i) {
    uint8_t* d = scene.alphaAt(to.x, to.y + i);
    const uint8_t* s = sprite.alphaAt(from.x, from.y + i);
    for (int32_t j = 0; j < w; ++j)
      if (d[j] != 255) d[j] = static_cast<uint8_t>(std::min(d[j] + s[j], 255));
  }
}

enum class Align { Left, Center, Right, Given };

// Writes x only for Given, when the word is none of the three names and is read as a number. For
// the others the caller works out x once it knows the sprite's width.
Align readAlign(const char* tagText, int32_t& x) {
  const char* p = findKey(tagText, "ALIGN=");
  if (p == nullptr) return Align::Center;
  std::string word = rawToken(p);
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (word == "LEFT") return Align::Left;
  if (word == "CENTER") return Align::Center;
  if (word == "RIGHT") return Align::Right;
  x = readValue(p, nullptr);
  return Align::Given;
}

// Writes the lowest byte first whatever the machine's byte order. Going byte by byte also allows
// the unaligned offsets of the character record, such as 261.
void putInt32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t getInt32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}
// Stops at the first zero byte or at the field's end, so a field without a terminator is not read
// past.
std::string fieldText(const uint8_t* p, size_t size) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// The CHAR transition under code 4127: keyed when the type has no blit mode of its own, and
// alpha-blended when the scene has an alpha plane (which it always has after CHAR).
void startCharTransition(TransitionParams params) {
  ScreenPictures& pictures = engine().pictures;
  // Type 5 becomes 0x1805 here; with an alpha plane its low 11 bits are kept and it ends as
  // 0x7805. ScenePicture must therefore be complete before this is called.
  if (params.type < 0x800) params.type += 0x1800;
  if (pictures.ScenePicture.hasAlpha()) params.type = (params.type & 0x7FF) + 0x7800;
  engine().transitions.start(params, pictures.ScreenPicture, pictures.ScenePicture, pictures.BackLayer, false);
  setCommandCode(code::CharFade);
}

void sceneFromBackLayer() {
  ScreenPictures& pictures = engine().pictures;
  ensureScreenSize(pictures.ScenePicture, 1);
  copyPixels(pictures.ScenePicture, pictures.BackLayer);
  pictures.ScenePicture.allocAlphaOpaque();
}

}  // namespace

int32_t charAliasTag(Engine& engine, char* tagText) {
  const std::string image = readText(tagText, "SRC="), alias = readText(tagText, "ALIAS=");
  if (!image.empty() && !alias.empty()) {
    AliasRecord record;
    record.alias = alias;
    // The size is measured now so that CHAR can place the sprite without opening the image for its
    // width. A missing image only leaves a warning and no entry; the script goes on.
    if (!imageSize(image.c_str(), record.width, record.height))
      trace(TraceLevel::Warning, sceneMsg::ImageNotFound, currentScenarioName(), image.c_str());
    else
      engine.sprites.addAlias(image, record);
  }
  setCommandCode(code::Next);
  return 0;
}

std::optional<AliasRecord> Sprites::aliasOf(const std::string& imageName) const {
  const auto found = aliasTable_.find(imageName);
  if (found == aliasTable_.end()) return std::nullopt;
  return found->second;
}

int32_t charTag(Engine& engine, char* tagText) {
  Sprites& sprites = engine.sprites;
  TransitionParams params = parseTransitionParams(tagText);
  if (skipActive()) params.type = 0;
  const SourceValue source = readSourceValue(tagText, "SRC=");
  // Without a text SRC= the tag acts like a colour and takes the characters away.
  const std::string image = source.kind == SourceValue::Text ? source.text : std::string("#000000");
  const std::optional<AliasRecord> known = sprites.aliasOf(image);
  // ALIAS= in the tag wins, then NOALIAS, then the name filed by CHARALIAS. Characters without an
  // alias share the name NOALIAS, so a new one replaces the last.
  std::string alias = kNoAlias;
  if (findKey(tagText, "ALIAS=") != nullptr) alias = readText(tagText, "ALIAS=");
  else if (findKey(tagText, "NOALIAS") == nullptr && known) alias = known->alias;
  const bool noDraw = findKey(tagText, "NODRAW") != nullptr;
  int32_t order = 0;
  if (const char* p = findKey(tagText, "ORDER=")) order = readValue(p, nullptr);
  int32_t x = 0;
  const Align align = readAlign(tagText, x);

  if (!image.empty() && image[0] == '#') {
    if (alias != kNoAlias) {
      // Takes one character away; the screen changes with the next transition.
      sceneFromBackLayer();
      sprites.removeCharacter(alias.c_str());
      if (noDraw) notifyListChanged();
      else recomposeScene();
      setCommandCode(code::Next);
      return 1;
    }
    // The list is emptied before the colour is checked, so an unreadable colour still removes the
    // characters but starts no transition.
    sprites.removeCharacter(nullptr);
    uint32_t colour = 0;
    if (!parseColour(image, colour)) {
      notifyListChanged();
      setCommandCode(code::Next);
      return 1;
    }
    sceneFromBackLayer();
    notifyListChanged();
    startCharTransition(params);
    return 1;
  }

  int32_t width = 0, height = 0;
  if (known) {
    width = known->width;
  } else if (!imageSize(image.c_str(), width, height)) {
    reportStoppingImage(image.c_str());
    setCommandCode(code::Stopped);
    return 1;
  }
  // With a scene 640 wide and a sprite 200 wide, centre gives x = 220 and right gives 440. A
  // sprite wider than the scene gets a negative x, which drawSprite cuts off.
  if (align == Align::Left) x = 0;
  else if (align == Align::Center) x = (sceneWidth() - width) / 2;
  else if (align == Align::Right) x = sceneWidth() - width;
  sprites.addCharacter({alias, x, width, image}, order);
  // With NODRAW only the list changes; the character appears at the next recomposition.
  if (noDraw) {
    notifyListChanged();
    setCommandCode(code::Next);
    return 1;
  }
  recomposeScene();
  startCharTransition(params);
  return 1;
}

// The old entry with this alias goes first, so `order` counts positions in the list without it:
// adding A again to A, B, C with order 5 gives B, C, A. `entry` must not refer into the list
// itself, because the removal would invalidate it.
void Sprites::addCharacter(const CharacterEntry& entry, int32_t order) {
  removeCharacter(entry.alias.c_str());
  const size_t at = std::min(static_cast<size_t>(std::max(order, 0)), characters_.size());
  characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

// Null empties the list and the image cache, which ends the pointers spriteImage gave out.
// Removing by name leaves the cached image for keepShownImages to drop.
void Sprites::removeCharacter(const char* alias) {
  if (alias == nullptr) {
    characters_.clear();
    images_.clear();
    return;
  }
  std::erase_if(characters_, [&](const CharacterEntry& e) { return e.alias == alias; });
}

std::optional<CharacterEntry> Sprites::characterAt(int32_t index) const {
  if (index < 0 || index >= characterCount()) return std::nullopt;
  return characters_[static_cast<size_t>(index)];
}

void packCharacter(const CharacterEntry& entry, uint8_t* record) {
  // The zero fill supplies the padding and the terminators, as each text is cut to one byte less
  // than its field: an image name of 30 bytes keeps 27.
  std::memset(record, 0, kCharacterRecordSize);
  std::memcpy(record, entry.alias.data(), std::min(entry.alias.size(), kAliasField - 1));
  putInt32(record + kAliasField, entry.x);
  putInt32(record + kAliasField + 4, entry.width);
  std::memcpy(record + kAliasField + 8, entry.imageName.data(), std::min(entry.imageName.size(), kNameField - 1));
}

CharacterEntry unpackCharacter(const uint8_t* record) {
  CharacterEntry entry;
  entry.alias = fieldText(record, kAliasField);
  entry.x = getInt32(record + kAliasField);
  entry.width = getInt32(record + kAliasField + 4);
  entry.imageName = fieldText(record + kAliasField + 8, kNameField);
  return entry;
}

// Records run from back to front, the reverse of the list: of A, B, C, record 0 holds C. Adding
// them in record order with order 0 rebuilds A, B, C.
std::vector<uint8_t> Sprites::copyCharacterList() const {
  std::vector<uint8_t> bytes(characters_.size() * kCharacterRecordSize);
  for (size_t i = 0; i < characters_.size(); ++i)
    packCharacter(characters_[characters_.size() - 1 - i], bytes.data() + i * kCharacterRecordSize);
  return bytes;
}

const Picture* Sprites::spriteImage(const std::string& imageName) {
  const auto found = images_.find(imageName);
  if (found != images_.end()) return found->second.get();
  auto sprite = std::make_shared<Picture>();
  // A failed load is not cached, so the next recomposition tries the file again.
  if (sprite->load(imageName.c_str(), 0) == 0 || sprite->pixels() == nullptr) return nullptr;
  return images_.emplace(imageName, std::move(sprite)).first->second.get();
}

void Sprites::keepShownImages() {
  std::erase_if(images_, [&](const auto& image) {
    return std::none_of(characters_.begin(), characters_.end(),
                        [&](const CharacterEntry& e) { return e.imageName == image.first; });
  });
}

void recomposeScene() {
  ScreenPictures& pictures = engine().pictures;
  Picture& scene = pictures.ScenePicture;
  ensureScreenSize(scene, 1);
  // The back layer covers the whole scene when the sizes agree; otherwise the rest is black.
  if (scene.width() != pictures.BackLayer.width() || scene.height() != pictures.BackLayer.height()) scene.clear();
  copyPixels(scene, pictures.BackLayer);
  // Opaque alpha is set again each time, because drawSprite is told below that the plane is 255
  // everywhere and skips the accumulation.
  if (scene.hasAlpha()) std::memset(scene.alpha(), 255, static_cast<size_t>(scene.width()) * scene.height());
  else scene.allocAlphaOpaque();
  Sprites& sprites = engine().sprites;
  const std::vector<CharacterEntry>& characters = sprites.characters();
  for (size_t i = characters.size(); i-- > 0;) {
    const Picture* sprite = sprites.spriteImage(characters[i].imageName);
    if (sprite == nullptr) continue;
    // A sprite without an alpha plane does not end the loop: the sprites in front of it are drawn.
    drawSprite(*sprite, characters[i].x, sceneHeight() - sprite->height(), scene.hasAlpha());
  }
  // Dropped only after drawing, so that images still in use carry over from one composition to the
  // next without loading again.
  sprites.keepShownImages();
  notifyListChanged();
}
