#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets the time zone for one test and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace

TEST(LocalTime, SplitsAMomentIntoTheCalendarFieldsOfTheZone) {
  struct Case {
    const char* zone;
    int64_t seconds;
    platform::LocalTime expected;
  };
  const Case cases[] = {
      {"UTC0", 0, {1970, 1, 1, 4, 0, 0, 0}},
      {"UTC0", 1709251199, {2024, 2, 29, 4, 23, 59, 59}},  // a leap day, a Thursday
      {"JST-9", 1709251199, {2024, 3, 1, 5, 8, 59, 59}},   // nine hours east: Friday, the next month
      {"EST5", 1704067200, {2023, 12, 31, 0, 19, 0, 0}},   // five hours west: Sunday, the year before
      {"UTC0", 4133937600, {2100, 12, 31, 5, 12, 0, 0}},   // past 2038
  };
  for (const Case& c : cases) {
    TimeZone zone(c.zone);
    EXPECT_EQ(platform::localTimeAt(c.seconds), c.expected) << c.zone << " " << c.seconds;
  }
}

TEST(LocalTime, NowIsTheCalendarOfTheSystemClock) {
  TimeZone zone("JST-9");
  // std::time reads a coarser clock that may lag a second behind: compare with the precise one.
  const auto before = static_cast<std::time_t>(platform::epochMs() / 1000);
  platform::LocalTime now = platform::localNow();
  const auto after = static_cast<std::time_t>(platform::epochMs() / 1000);
  EXPECT_TRUE(now == platform::localTimeAt(before) || now == platform::localTimeAt(after));
  const auto system = static_cast<int64_t>(std::time(nullptr));
  EXPECT_NEAR(static_cast<double>(platform::epochMs() / 1000), static_cast<double>(system), 2.0)
      << "milliseconds since 1970";
}

TEST(Clock, WallTimeIgnoresTheVirtualClock) {
  platform::setVirtualClock(true);
  uint64_t wallBefore = platform::wallMs();
  uint32_t engineBefore = platform::nowMs();
  platform::advanceMs(3'600'000);
  platform::sleepMs(3'600'000);
  EXPECT_EQ(platform::nowMs() - engineBefore, 7'200'000u);
  EXPECT_LT(platform::wallMs() - wallBefore, 60'000u) << "two hours of engine time passed in no wall time";
  platform::setVirtualClock(false);
}
