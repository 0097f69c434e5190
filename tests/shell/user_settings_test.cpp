// The per-user settings: the window's scaling and its place come back as they were written, and
// values that cannot be right give the defaults.
#include "engine/shell/user_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/settings_store.h"
#include "tests/support/game_fixture.h"

namespace {

// Points the settings store at a folder of the test's own while it lives.
class ConfigHome {
 public:
  ConfigHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", folder_.dir().c_str(), 1);
  }
  ~ConfigHome() {
    if (had_) ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }
  const std::filesystem::path& dir() const { return folder_.dir(); }

 private:
  GameFixture folder_;
  bool had_ = false;
  std::string saved_;
};

}  // namespace

TEST(UserSettings, TheWindowsScalingAndPlaceComeBackAsWritten) {
  ConfigHome home;
  UserSettings fresh;
  fresh.load("Test\\Game", 0);
  EXPECT_EQ(fresh.scaling, "sharp");
  EXPECT_EQ(fresh.windowWidth, 0u) << "no place yet: the window opens at its own size";

  UserSettings written;
  written.load("Test\\Game", 0);
  written.scaling = "whole";
  written.windowX = -1200;  // on a screen left of the main one
  written.windowY = 40;
  written.windowWidth = 1600;
  written.windowHeight = 1200;
  ASSERT_TRUE(written.save("Test\\Game", home.dir()));
  UserSettings read;
  read.load("Test\\Game", 0);
  EXPECT_EQ(read.scaling, "whole");
  EXPECT_EQ(read.windowX, -1200);
  EXPECT_EQ(read.windowY, 40);
  EXPECT_EQ(read.windowWidth, 1600u);
  EXPECT_EQ(read.windowHeight, 1200u);
}

TEST(UserSettings, ImpossibleWindowValuesGiveTheDefaults) {
  ConfigHome home;
  struct Case {
    const char* scaling;
    uint32_t width, height;
  };
  const Case cases[] = {{"blurry", 800, 600}, {"sharp", 0, 600}, {"smooth", 800, 70000}};
  for (const Case& c : cases) {
    platform::SettingsStore store("Test\\Odd");
    store.setString("Scaling", c.scaling);
    store.setNumber("WindowWidth", c.width);
    store.setNumber("WindowHeight", c.height);
    ASSERT_TRUE(store.save());
    UserSettings read;
    read.load("Test\\Odd", 0);
    std::string expected = std::string(c.scaling) == "blurry" ? "sharp" : c.scaling;
    EXPECT_EQ(read.scaling, expected) << c.scaling;
    bool valid = c.width > 0 && c.height > 0 && c.width <= 16384 && c.height <= 16384;
    EXPECT_EQ(read.windowWidth, valid ? c.width : 0u) << c.width << "x" << c.height;
    EXPECT_EQ(read.windowHeight, valid ? c.height : 0u) << c.width << "x" << c.height;
  }
}
