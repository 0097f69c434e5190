/*
 * Tests a store of named numbers, strings and binary values that is saved as a text file. A store
 * is built from a key and a root folder, filled through setters, and either saved and loaded again
 * from disk or passed around as text through text and loadText. Getters return optionals, so a
 * missing value differs from an empty one. The damage tests rest on one rule: a value that cannot
 * be read whole is absent, not approximated.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;
using platform::SettingsStore;

TEST(SettingsStore, KeepsEachKindOfValueAcrossSaveAndLoad) {
  GameFixture home;
  // Text with every kind of byte: quotes and backslashes, controls, a 0x5C second byte, NEC
  // characters and bytes that are no character at all.
  const std::string title = sjis("ゲーム表示①") + "\"q\" \\ \n\t\r" + std::string("\x80\xFD\x00\x81", 4);
  const std::vector<uint8_t> blob = {0, 1, 0x5C, 0xFF};
  {
    SettingsStore store("NVQ\\MyGame", home.dir());
    store.setNumber("MsgSpeed", 30);
    store.setNumber("Big", 0xFFFFFFFFu);
    store.setString("Title", title);
    store.setString("Empty", "");
    store.setString(sjis("名前"), sjis("値"));
    store.setBinary("Blob", blob);
    store.setBinary("None", {});
    ASSERT_TRUE(store.save());
    // The last part of the key becomes the file name with .conf added, and the parts before it
    // become folders.
    EXPECT_EQ(store.filePath(), home.dir() / "NVQ" / "MyGame.conf");
  }
  // A second store, made after the first is gone, can know these values only from the file.
  SettingsStore loaded("NVQ\\MyGame", home.dir());
  EXPECT_EQ(loaded.getNumber("msgspeed"), 30u);
  EXPECT_EQ(loaded.getNumber("BIG"), 0xFFFFFFFFu);
  EXPECT_EQ(loaded.getString("Title"), title);
  EXPECT_EQ(loaded.getString("Empty"), "");
  EXPECT_EQ(loaded.getString(sjis("名前")), sjis("値"));
  EXPECT_EQ(loaded.getBinary("Blob"), blob);
  // An empty value must still be present: an optional without a value would not equal an empty
  // vector.
  EXPECT_EQ(loaded.getBinary("None"), std::vector<uint8_t>{});
  EXPECT_FALSE(loaded.getString("MsgSpeed")) << "a value is read only as its own kind";
  EXPECT_FALSE(loaded.getNumber("Missing"));
  // Japanese that converts both ways is stored readable.
  EXPECT_NE(readText(loaded.filePath()).find("\"名前\" = string \"値\""), std::string::npos);
}

TEST(SettingsStore, NamesCompareWithoutCase) {
  GameFixture home;
  SettingsStore store("K", home.dir());
  store.setString("InstallFolder", "a");
  // This spelling names the same entry, so it replaces "a". One remove in a third spelling then
  // leaves nothing behind.
  store.setString("INSTALLFOLDER", "b");
  EXPECT_EQ(store.getString("installfolder"), "b");
  store.remove("installFOLDER");
  EXPECT_FALSE(store.getString("InstallFolder"));
}

TEST(SettingsStore, DamagedFileLoadsTheLinesItCanRead) {
  GameFixture home;
  fs::path file = home.dir() / "K.conf";
  // 4294967296 is one more than 32 bits hold, and "abc" has an odd number of hex digits. "Last"
  // lacks its line end, so 12 might be the start of a longer number and is dropped. Good lines
  // before and after bad ones still load, and hex digits may be in either case.
  std::ofstream(file, std::ios::binary) << "\"Good\" = number 7\n"
                                           "garbage line\n"
                                           "\"Cut\" = string \"no end\n"
                                           "\"Odd\" = binary abc\n"
                                           "\"Huge\" = number 4294967296\n"
                                           "\"Kind\" = float 1.5\n"
                                           "\"BadEscape\" = string \"\\q\"\n"
                                           "\"Neg\" = number -1\n"
                                           "\"Hex\" = binary 0A 0b\n"
                                           "\"Last\" = number 12";  // cut off before its line end
  SettingsStore store("K", home.dir());
  EXPECT_EQ(store.getNumber("Good"), 7u);
  // A negative number is accepted and wraps to 32 bits, so -1 reads as the largest value.
  EXPECT_EQ(store.getNumber("Neg"), 0xFFFFFFFFu);
  EXPECT_EQ(store.getBinary("Hex"), (std::vector<uint8_t>{0x0A, 0x0B}));
  // All three getters are tried, so the name must be absent as every kind, not just as the one its
  // line claims.
  for (const char* name : {"Cut", "Odd", "Huge", "Kind", "BadEscape", "Last"}) {
    EXPECT_FALSE(store.getString(name) || store.getNumber(name) || store.getBinary(name)) << name;
  }
}

TEST(SettingsStore, EveryCutOffCopyLoadsOnlyTrueValues) {
  // This test never saves; the stores work purely in memory and the root is a path not meant to
  // exist.
  SettingsStore full("K", fs::path("/nonexistent-nvq-root"));
  full.setNumber("Speed", 12345);
  full.setString("Name", sjis("表示テスト") + "\x80");
  full.setBinary("Data", {1, 2, 3, 4, 5, 6});
  full.setNumber("Other", 99);
  const std::string text = full.text();
  // Runs from the empty text up to and including the complete one.
  for (size_t length = 0; length <= text.size(); ++length) {
    SettingsStore part("K", fs::path("/nonexistent-nvq-root"));
    part.loadText(std::string_view(text).substr(0, length));
    for (const char* name : {"Speed", "Other"}) {
      // A cut may lose a value but not change it: text ending after "123" of 12345 must give no
      // Speed rather than 123.
      if (auto v = part.getNumber(name)) {
        EXPECT_EQ(v, full.getNumber(name)) << length;
      }
    }
    if (auto v = part.getString("Name")) {
      EXPECT_EQ(v, full.getString("Name")) << length;
    }
    if (auto v = part.getBinary("Data")) {
      EXPECT_EQ(v, full.getBinary("Data")) << length;
    }
  }
}

TEST(SettingsStore, KeyFoldersStayUnderTheRoot) {
  GameFixture home;
  fs::create_directories(home.dir() / "nvq");
  EXPECT_EQ(SettingsStore("NVQ\\Game", home.dir()).filePath(), home.dir() / "nvq" / "Game.conf")
      << "an existing folder is found whatever its case";
  // The doubled backslash counts as one separator, so no empty folder name arises.
  EXPECT_EQ(SettingsStore("A\\\\B\\C", home.dir()).filePath(), home.dir() / "A" / "B" / "C.conf");
  for (const char* key : {"..\\..\\evil", "a/../../evil", "\\", ""}) {
    // weakly_canonical resolves ".." and links even though the file does not exist. Applying it to
    // both paths keeps a temporary folder reached through a link from spoiling the comparison.
    fs::path path = fs::weakly_canonical(SettingsStore(key, home.dir()).filePath());
    fs::path root = fs::weakly_canonical(home.dir());
    // A match at position 0 means the path starts with the root. The added slash keeps out a
    // sibling whose name merely begins the same, and the root itself, which matters for the keys
    // "\" and "".
    EXPECT_EQ(path.string().rfind(root.string() + "/", 0), 0u) << key << " -> " << path;
  }
}

TEST(SettingsStore, LivesUnderTheUsersConfigFolder) {
  GameFixture home;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. Later on, old serves just
  // to tell an unset variable from an empty one.
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", home.dir().c_str(), 1);
  // With no root given the folder comes from the environment, so the store is made after the
  // variable is set.
  SettingsStore store("NVQ\\Game");
  store.setNumber("X", 1);
  EXPECT_TRUE(store.save());
  EXPECT_TRUE(fs::exists(home.dir() / "nvq" / "NVQ" / "Game.conf"));
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}
