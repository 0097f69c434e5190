// The module's tags, built from their sources into the test and linked to the test's engine the
// way the module is: the engine hands over its operations through the link exchange.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/variables.h"
#include "engine/shell/module_links.h"
#include "module/engine_links.h"
#include "module/game_tags.h"
#include "tests/support/script_harness.h"

namespace {

// Stores what the engine sends in the tags' own link table. The answer 0 offers neither screens
// nor tags, so the tests call the tag functions directly.
intptr_t sourceBuiltModule(uint32_t n, intptr_t value) {
  lyre::storeEngineLink(n, value);
  return 0;
}

class GameTags : public testing::Test {
 protected:
  // The harness is built on the game fixture, so game_ has to stay declared before harness_:
  // members are initialised in the order of their declaration.
  GameTags() : harness_(game_) {
    performModuleLinks(sourceBuiltModule);
    // The map entries outlive a single test, so they are emptied here; the counts and sizes below
    // rely on it.
    lyre::mapEntries().clear();
  }
  // The text is taken by value because a tag receives a writable char* and may change it.
  int32_t run(int32_t (*tag)(char*), std::string text) {
    // A code other than 1 is set first, so finding 1 afterwards proves that the tag itself set it.
    setCommandCode(4501);
    int32_t result = tag(text.data());
    EXPECT_EQ(getCommandCode(), 1) << text;
    return result;
  }
  GameFixture game_;
  ScriptHarness harness_;
};

TEST_F(GameTags, TwoIconsOnOnePointStandSideBySide) {
  EXPECT_EQ(run(lyre::tagSetChar, "SETCHAR POINT=4 CHAR=2 HREF=\"A.TXT\""), 1);
  EXPECT_EQ(run(lyre::tagSetChar, "SETCHAR POINT=4 CHAR=3 HREF=\"B.TXT\""), 1);
  run(lyre::tagSetChar, "SETCHAR CHAR=5");
  auto& entries = lyre::mapEntries();
  ASSERT_EQ(entries.count(4), 2u);
  auto first = entries.find(4);
  auto second = std::next(first);
  EXPECT_EQ(first->second.x, 199);
  EXPECT_EQ(first->second.y, 100);
  EXPECT_EQ(first->second.target, "A.TXT");
  // The second icon on the point moves 32 to the right: 199 + 32 = 231. Its y stays the same.
  EXPECT_EQ(second->second.x, 231);
  EXPECT_EQ(second->second.y, 100);
  EXPECT_EQ(second->second.character, 3);
  EXPECT_EQ(entries.count(0), 1u) << "without POINT= the entry is filed under point 0";
}

TEST_F(GameTags, APointOutsideTheTableIsFiledAtTheTopLeft) {
  for (const char* point : {"99", "-1", "25"}) run(lyre::tagSetChar, std::string("SETCHAR POINT=") + point);
  // The three entries are kept, not dropped; only their position falls back to (0, 0).
  ASSERT_EQ(lyre::mapEntries().size(), 3u);
  for (const auto& [point, entry] : lyre::mapEntries()) {
    EXPECT_EQ(entry.x, 0) << point;
    EXPECT_EQ(entry.y, 0) << point;
  }
}

TEST_F(GameTags, SetMapNamesTheMapOnlyWithASource) {
  // A name is already in place, so the tag without SRC= can be seen to leave it alone and not to
  // clear it.
  lyre::mapImageName() = "OLD.GRD";
  run(lyre::tagSetMap, "SETMAP");
  EXPECT_EQ(lyre::mapImageName(), "OLD.GRD");
  run(lyre::tagSetMap, "SETMAP SRC=\"MAP2.GRD\"");
  EXPECT_EQ(lyre::mapImageName(), "MAP2.GRD");
  EXPECT_TRUE(harness_.traced(TraceLevel::Info, "マップ設定:MAP2.GRD"));
}

TEST_F(GameTags, CheckScoreChoosesTheHighestAndBreaksTiesAtRandom) {
  struct Case {
    std::array<int32_t, 6> scores;
    std::set<int32_t> possible;
  } cases[] = {
      {{3, 5, 5, 1, 0, 5}, {1, 2, 5}},
      {{0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}},
      {{1, 2, 3, 4, 5, 9}, {5}},
      {{INT32_MAX, INT32_MAX, 0, 0, 0, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    std::set<int32_t> seen;
    // The seeds 1 to 200 are tried, and the set seen must equal the possible one: each tied index
    // has to turn up at least once and no other index ever. For {3, 5, 5, 1, 0, 5} these are 1, 2
    // and 5.
    for (uint32_t seed = 1; seed <= 200; ++seed) seen.insert(lyre::highestScoreIndex(c.scores, seed));
    EXPECT_EQ(seen, c.possible);
  }
  const char* names[] = {"HK_P", "YE_P", "KH_P", "SZ_P", "MY_P", "MT_P"};
  // Index 3, SZ_P, gets 8 and the others 2, so there is no tie and SEL must be 3 whatever seed the
  // tag uses.
  for (int i = 0; i < 6; ++i) setNumericVariable(names[i], i == 3 ? 8 : 2);
  run(lyre::tagCheckScore, "CHECKSCORE");
  EXPECT_EQ(getVariable("SEL", nullptr), 3);
  EXPECT_EQ(getVariable("SZ_P", nullptr), 8);
}

}  // namespace
