#include "platform/unavailable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> heard;
void hear(const std::string& text) { heard.push_back(text); }

// Each part is told once per sink; a notice given while no sink listens is kept for the next.
TEST(UnavailableNotice, EachPartIsToldOncePerSink) {
  heard.clear();
  platform::setUnavailableNoticeSink(nullptr);
  platform::noteUnavailable("video", "video: before any sink");
  platform::setUnavailableNoticeSink(hear);
  platform::noteUnavailable("video", "video: 1");
  platform::noteUnavailable("midi", "midi: 1");
  platform::noteUnavailable("video", "video: 2");
  platform::noteUnavailable("midi", "midi: 2");
  EXPECT_EQ(heard, (std::vector<std::string>{"video: 1", "midi: 1"}));
  platform::setUnavailableNoticeSink(hear);
  platform::noteUnavailable("midi", "midi: 3");
  EXPECT_EQ(heard, (std::vector<std::string>{"video: 1", "midi: 1", "midi: 3"})) << "a new sink hears it again";
  platform::setUnavailableNoticeSink(nullptr);
}

}  // namespace
