// The built-in tag rows: aliases agree with their tag, and each group's registration installs the
// handlers of its own rows and no others.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/script/interpreter.h"

namespace {

const char* groupName(TagGroup group) {
  switch (group) {
    case TagGroup::Script: return "script";
    case TagGroup::Scene: return "scene";
    case TagGroup::Message: return "message";
    case TagGroup::Audio: return "audio";
  }
  return "?";
}

// An alias that differed from its tag would step, or be answered, differently by the name used;
// a name given twice would be dropped without a word, since the first insertion wins.
TEST(TagRows, AliasesShareTheirTagsStepRuleGroupAndHandlerAndNoNameRepeats) {
  std::map<uint16_t, const TagRow*> firstOfCode;
  std::set<std::string> names;
  for (const TagRow& row : engine().tags.rows) {
    const std::string label = row.name ? row.name : "(code " + std::to_string(row.code) + ")";
    if (row.name) {
      EXPECT_TRUE(names.insert(row.name).second) << label << " is given twice";
    }
    auto [first, inserted] = firstOfCode.emplace(row.code, &row);
    if (inserted) continue;
    EXPECT_EQ(row.endsStep, first->second->endsStep) << label;
    EXPECT_EQ(row.group, first->second->group) << label;
    EXPECT_EQ(row.handler, first->second->handler) << label;
  }
  EXPECT_EQ(names.size(), 48u);
}

// A row whose code has no handler slot would lose its handler without a word.
TEST(TagRows, EachGroupInstallsTheHandlersOfItsOwnRowsOnly) {
  for (TagGroup group : {TagGroup::Script, TagGroup::Scene, TagGroup::Message, TagGroup::Audio}) {
    engine().tags.builtInHandlers.fill(nullptr);
    engine().tags.debugHandler = nullptr;
    installTagHandlers(group);
    int installed = 0;
    for (const TagRow& row : engine().tags.rows) {
      if (!row.handler) continue;
      const TagHandler expected = row.group == group ? row.handler : nullptr;
      EXPECT_EQ(tagHandler(row.code), expected) << groupName(group) << ": code " << row.code;
      installed += expected ? 1 : 0;
    }
    EXPECT_GT(installed, 0) << groupName(group) << " answers some tag";
  }
}

}  // namespace
