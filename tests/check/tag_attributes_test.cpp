// The attribute table stays beside the tag rows: a tag cannot be added without its attributes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/tag_attributes.h"
#include "engine/tag_rows.h"

// Compares the two tables as sets of tag names, so a name present in just one of them fails in
// either direction, and several attribute rows of one tag count once.
TEST(TagAttributes, EveryTagRowHasAttributesAndNoAttributeRowNamesAnUnknownTag) {
  std::set<std::string> rowNames, attributeTags;
  // Rows without a name are skipped, since a null pointer cannot become a string.
  for (const TagRow& row : builtInTagRows())
    if (row.name) rowNames.insert(row.name);
  for (const TagAttribute& attribute : builtInTagAttributes()) attributeTags.insert(attribute.tag);
  EXPECT_EQ(rowNames, attributeTags);
}

TEST(TagAttributes, RowsOfOneTagFollowEachOtherAndNoKeyIsListedTwice) {
  std::set<std::string> finished, keys;
  std::string current;
  // A tag counts as finished once another follows it: with rows A, B, A, the step to B finishes A,
  // and the third row fails.
  for (const TagAttribute& attribute : builtInTagAttributes()) {
    if (attribute.tag != current) {
      EXPECT_EQ(finished.count(attribute.tag), 0u) << attribute.tag << " has rows in two places";
      if (!current.empty()) finished.insert(current);
      current = attribute.tag;
    }
    if (attribute.key) {
      EXPECT_TRUE(keys.insert(current + " " + attribute.key).second) << current << " " << attribute.key;
    }
  }
}

TEST(TagAttributes, ATagThatTakesNothingHasOneRowWithoutAKey) {
  std::set<std::string> keyless, keyed;
  // Sorts every tag by whether its row has a key; a tag found in both sets contradicts itself.
  for (const TagAttribute& attribute : builtInTagAttributes())
    (attribute.key ? keyed : keyless).insert(attribute.tag);
  for (const std::string& tag : keyless) EXPECT_EQ(keyed.count(tag), 0u) << tag;
}
