// Character sprites: CHARALIAS, CHAR placement, ORDER=, replacing and removing characters, the
// re-composition back to front, and the packed list that saves keep.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/script/interpreter.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/scene/scene_test_support.h"
#include "engine/engine.h"

namespace scene_test {
namespace {

class SpriteTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    runTag(code::Background, "BACKGROUND SRC=#204060");
    addImage("TALL.GRD", roundGrd(300, 400, 0xE0C0A0));
    addImage("A.GRD", roundGrd(100, 200, 0xFF0000));
    addImage("B.GRD", roundGrd(100, 200, 0x0000FF));
    addImage("C.GRD", roundGrd(100, 200, 0x00FF00));
  }
  std::vector<std::string> aliases() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < engine().sprites.characterCount(); ++i) out.push_back(engine().sprites.characterAt(i)->alias);
    return out;
  }
  // The scene pixel a sprite pixel gives over the background by the alpha blit.
  uint32_t blended(const std::string& image, int32_t sx, int32_t sy, uint32_t under) {
    Picture sprite;
    EXPECT_EQ(sprite.load(image.c_str(), 0), 1);
    const uint8_t* s = sprite.pixelAt(sx, sy);
    const uint32_t m = *sprite.alphaAt(sx, sy);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= ((s[c] * m + ((under >> (8 * c)) & 0xFF) * (256 - m)) >> 8) << (8 * c);
    return out;
  }
};


TEST_F(SpriteTest, AlignPlacesTheSpriteOnTheBottomEdge) {
  struct Case {
    const char* align;
    int32_t x;
  };
  for (const Case& c : {Case{" ALIGN=RIGHT", 340}, Case{" ALIGN=\"left\"", 0}, Case{" ALIGN=CENTER", 170},
                        Case{"", 170}, Case{" ALIGN=25", 25}}) {
    SCOPED_TRACE(c.align);
    runTag(code::Char, std::string("CHAR SRC=\"TALL.GRD\" ALIAS=\"T\"") + c.align);
    ASSERT_EQ(engine().sprites.characterCount(), 1);
    EXPECT_EQ(engine().sprites.characterAt(0)->x, c.x);
    EXPECT_EQ(engine().sprites.characterAt(0)->width, 300);
    // 400 pixels high on a 480-pixel screen: drawn from y = 80.
    EXPECT_EQ(colourAt(engine().pictures.ScenePicture, c.x + 150, 79), 0x204060u);
    EXPECT_EQ(colourAt(engine().pictures.ScenePicture, c.x + 150, 80), blended("TALL.GRD", 150, 0, 0x204060));
    EXPECT_EQ(colourAt(engine().pictures.ScenePicture, c.x + 150, 479), blended("TALL.GRD", 150, 399, 0x204060));
  }
}

// A character placed wholly outside the scene, as far as a number goes (a damaged slot may hold
// any place), is kept in the list and draws nothing.
TEST_F(SpriteTest, APlaceWhollyOutsideTheSceneDrawsNothing) {
  for (const char* align : {"-2147483648", "-100", "2147483647"}) {
    SCOPED_TRACE(align);
    runTag(code::Char, std::string("CHAR SRC=\"A.GRD\" ALIAS=\"A\" ALIGN=") + align);
    ASSERT_EQ(engine().sprites.characterCount(), 1);
    for (int32_t x : {0, 1, 99, 320, 639})
      for (int32_t y : {280, 479}) EXPECT_EQ(colourAt(engine().pictures.ScenePicture, x, y), 0x204060u) << x << "," << y;
  }
}

TEST_F(SpriteTest, ShowsItsTransitionUnderItsOwnCode) {
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", "CHAR SRC=\"A.GRD\" FADE=16");
  setState(code::Char, mode::Script);
  step();
  EXPECT_EQ(getCommandCode(), code::CharFade);
  runTag(getCommandCode(), engine().state.commandBuffer.data());
  EXPECT_EQ(getCommandCode(), code::Next);
  // The alpha blit of the opaque scene: (255 × scene + screen) >> 8, here over the same background.
  const uint8_t* s = engine().pictures.ScenePicture.pixelAt(320, 400);
  EXPECT_EQ(engine().pictures.ScreenPicture.pixelAt(320, 400)[2], (s[2] * 255 + 0x20) >> 8);
}

TEST_F(SpriteTest, SameAliasReplacesTheCharacterAtItsNewPlaceAndIndex) {
  runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"ONE\" ALIGN=LEFT");
  runTag(code::Char, "CHAR SRC=\"B.GRD\" ALIAS=\"TWO\"");
  runTag(code::Char, "CHAR SRC=\"C.GRD\" ALIAS=\"ONE\" ALIGN=RIGHT ORDER=1");
  EXPECT_EQ(aliases(), (std::vector<std::string>{"TWO", "ONE"}));
  EXPECT_EQ(engine().sprites.characterAt(1)->x, 540);
  EXPECT_EQ(engine().sprites.characterAt(1)->imageName, "C.GRD");
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 50, 400), 0x204060u);  // the old place is empty again
}

TEST_F(SpriteTest, OrderBeyondTheListPutsTheCharacterBehindAll) {
  runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"A\"");
  runTag(code::Char, "CHAR SRC=\"B.GRD\" ALIAS=\"B\"");
  runTag(code::Char, "CHAR SRC=\"C.GRD\" ALIAS=\"C\" ORDER=5");
  EXPECT_EQ(aliases(), (std::vector<std::string>{"B", "A", "C"}));
  // All three overlap in the centre; index 0 is drawn last.
  const uint32_t behind = blended("A.GRD", 50, 120, blended("C.GRD", 50, 120, 0x204060));
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 320, 400), blended("B.GRD", 50, 120, behind));
}

TEST_F(SpriteTest, NoDrawChangesTheListButNotTheScene) {
  Picture before;
  before.create(640, 480, 0);
  copyPixels(before, engine().pictures.ScenePicture);
  EXPECT_EQ(runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"A\" NODRAW FADE=3"), 1);
  EXPECT_EQ(engine().sprites.characterCount(), 1);
  EXPECT_TRUE(samePixels(engine().pictures.ScenePicture, before));
}

TEST_F(SpriteTest, AColourRemovesOneCharacterOrAll) {
  runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"A\" ALIGN=LEFT");
  runTag(code::Char, "CHAR SRC=\"B.GRD\" ALIAS=\"B\" ALIGN=RIGHT");
  // With an alias: that character goes, the scene is recomposed, and no transition runs.
  EXPECT_EQ(runTag(code::Char, "CHAR SRC=#000000 ALIAS=\"A\""), 1);
  EXPECT_EQ(aliases(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 50, 400), 0x204060u);
  EXPECT_NE(colourAt(engine().pictures.ScenePicture, 590, 400), 0x204060u);
  // Without one: every character goes and the plain background is shown by a transition.
  EXPECT_GT(runTag(code::Char, "CHAR SRC=#000000 FADE=4 SPEED=50"), 2);
  EXPECT_EQ(engine().sprites.characterCount(), 0);
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 590, 400), 0x204060u);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 590, 400), 0x204060u);
}

TEST_F(SpriteTest, AliasTableGivesTheAliasUnlessNoAlias) {
  runTag(code::CharAlias, "CHARALIAS SRC=\"A.GRD\" ALIAS=\"HERO\"");
  runTag(code::CharAlias, "CHARALIAS SRC=\"A.GRD\" ALIAS=\"OTHER\"");  // the first record stays
  runTag(code::CharAlias, "CHARALIAS SRC=\"GONE.GRD\" ALIAS=\"X\"");
  EXPECT_TRUE(traced(TraceLevel::Warning, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[GONE.GRD]が見つかりません"));
  ASSERT_TRUE(engine().sprites.aliasOf("A.GRD"));
  EXPECT_EQ(engine().sprites.aliasOf("A.GRD")->alias, "HERO");
  EXPECT_EQ(engine().sprites.aliasOf("A.GRD")->height, 200);
  EXPECT_FALSE(engine().sprites.aliasOf("GONE.GRD"));
  runTag(code::Char, "CHAR SRC=\"A.GRD\"");
  runTag(code::Char, "CHAR SRC=\"B.GRD\"");
  runTag(code::Char, "CHAR SRC=\"A.GRD\" NOALIAS ALIGN=LEFT");
  EXPECT_EQ(aliases(), (std::vector<std::string>{"NOALIAS", "HERO"}));
}

TEST_F(SpriteTest, MissingSpriteStopsTheScript) {
  runTag(code::Char, "CHAR SRC=\"NONE.GRD\" ALIAS=\"N\"");
  EXPECT_EQ(getCommandCode(), code::Stopped);
  EXPECT_TRUE(traced(TraceLevel::Error, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[NONE.GRD]が見つかりません"));
  EXPECT_EQ(engine().sprites.characterCount(), 0);
  // Without a scenario text there is no line to name; the player is still told, and the game ends.
  EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{
                        {errorCode::Fatal, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[NONE.GRD]が見つかりません"}}));
}

// A sprite without an alpha plane is drawn keyed on its pixel (0, 0), and the sprites in front of
// it are still drawn.
TEST_F(SpriteTest, KeyedSpriteDoesNotHideTheOnesInFront) {
  gfx_test::Image keyed{100, 100, std::vector<uint8_t>(100 * 100 * 3, 0), {}};
  for (size_t i = 0; i < keyed.bgr.size(); i += 3) keyed.bgr[i + 2] = 0xFF;  // red
  keyed.bgr[0] = keyed.bgr[1] = keyed.bgr[2] = 0xFF;                        // the key: white at (0, 0)
  addImage("KEYED.BMP", gfx_test::encodeBmp(keyed));
  engine().sprites.addCharacter({"BACK", 0, 100, "KEYED.BMP"}, 0);
  engine().sprites.addCharacter({"FRONT", 300, 100, "A.GRD"}, 0);
  recomposeScene();
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 0, 380), 0x204060u);   // the key pixel shows the scene
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 50, 450), 0xFF0000u);  // far from the key: the sprite
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 350, 400), blended("A.GRD", 50, 120, 0x204060));
}

// Re-composing decodes only sprites it has not decoded for the list yet; a sprite that leaves the
// list is decoded again when it comes back; the scene is the one freshly decoded sprites give.
TEST_F(SpriteTest, RecomposingKeepsTheDecodedSpritesOfTheList) {
  const auto loadsOf = [&](const std::string& name) {
    return std::count_if(lookups.begin(), lookups.end(), [&](const auto& l) { return l.first == name; });
  };
  runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"A\" ALIGN=LEFT");
  runTag(code::Char, "CHAR SRC=\"B.GRD\" ALIAS=\"B\" ALIGN=60");
  const auto aLoads = loadsOf("A.GRD"), bLoads = loadsOf("B.GRD");
  recomposeScene();
  runTag(code::Char, "CHAR SRC=\"C.GRD\" ALIAS=\"C\" ALIGN=120");
  EXPECT_EQ(loadsOf("A.GRD"), aLoads);
  EXPECT_EQ(loadsOf("B.GRD"), bLoads);
  Picture kept;
  kept.create(640, 480, 0);
  copyPixels(kept, engine().pictures.ScenePicture);

  // Clearing the list forgets every decoded sprite: the same list again decodes them afresh.
  const std::vector<CharacterEntry> list = engine().sprites.characters();
  engine().sprites.removeCharacter(nullptr);
  for (size_t i = list.size(); i-- > 0;) engine().sprites.addCharacter(list[i], 0);
  recomposeScene();
  EXPECT_GT(loadsOf("A.GRD"), aLoads);
  EXPECT_TRUE(samePixels(kept, engine().pictures.ScenePicture));

  // A removed character's sprite is dropped at the next re-composition.
  runTag(code::Char, "CHAR SRC=#000000 ALIAS=\"A\"");
  const auto afterRemoval = loadsOf("A.GRD");
  runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"A\" ALIGN=LEFT");
  EXPECT_GT(loadsOf("A.GRD"), afterRemoval);
}

TEST_F(SpriteTest, SpritesPartlyOffTheScreenShowTheirVisiblePart) {
  runTag(code::Char, "CHAR SRC=\"TALL.GRD\" ALIAS=\"T\" ALIGN=-150");
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 0, 80), blended("TALL.GRD", 150, 0, 0x204060));
  addImage("HUGE.GRD", roundGrd(200, 600, 0x808080));
  runTag(code::Char, "CHAR SRC=\"HUGE.GRD\" ALIAS=\"H\" ALIGN=400");
  // 600 high on 480: the top 120 rows are cut off.
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 500, 0), blended("HUGE.GRD", 100, 120, 0x204060));
}

TEST_F(SpriteTest, PackedListKeepsTheLastCharacterFirst) {
  runTag(code::Char, "CHAR SRC=\"A.GRD\" ALIAS=\"A\" ALIGN=LEFT");
  runTag(code::Char, "CHAR SRC=\"B.GRD\" ALIAS=\"B\" ALIGN=7");
  const std::vector<uint8_t> packed = engine().sprites.copyCharacterList();
  ASSERT_EQ(packed.size(), 2 * kCharacterRecordSize);
  // Index 0 (B) is the front-most and comes last.
  EXPECT_STREQ(reinterpret_cast<const char*>(packed.data()), "A");
  EXPECT_STREQ(reinterpret_cast<const char*>(packed.data() + 297), "B");
  EXPECT_EQ(packed[297 + 261], 7);
  EXPECT_EQ(packed[297 + 265], 100);
  EXPECT_STREQ(reinterpret_cast<const char*>(packed.data() + 297 + 269), "B.GRD");
  // The loader inserts each record at the front, which restores the order.
  engine().sprites.removeCharacter(nullptr);
  for (size_t i = 0; i < 2; ++i) engine().sprites.addCharacter(unpackCharacter(packed.data() + i * kCharacterRecordSize), 0);
  EXPECT_EQ(aliases(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(engine().sprites.characterAt(0)->x, 7);
  // Texts longer than their fields are cut and stay terminated.
  uint8_t record[kCharacterRecordSize];
  packCharacter({std::string(300, 'x'), -5, 9, std::string(40, 'N')}, record);
  const CharacterEntry back = unpackCharacter(record);
  EXPECT_EQ(back.alias.size(), 260u);
  EXPECT_EQ(back.imageName.size(), 27u);
  EXPECT_EQ(back.x, -5);
}

}  // namespace
}  // namespace scene_test
