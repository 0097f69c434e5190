// FFmpeg and FluidSynth are not loaded with the program, whose start they would slow, but the
// first time a video, a media file or a MIDI song needs them.
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "platform/midi.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

bool mapped(const char* namePart) {
  struct Search {
    const char* part;
    bool found;
  } search{namePart, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace

TEST(MediaLibraries, AreLoadedTheFirstTimeTheyAreNeeded) {
  // Checked in a fresh process of this program that runs this test alone: other tests of the
  // program, run before it in the same process, may have asked for them already.
  if (!std::getenv("NVQ_MEDIA_LIBRARIES_ALONE")) {
    platform::ProcessResult alone =
        platform::runProcess({"/proc/self/exe", "--gtest_filter=MediaLibraries.AreLoadedTheFirstTimeTheyAreNeeded"}, "",
                             {"NVQ_MEDIA_LIBRARIES_ALONE=1"});
    ASSERT_TRUE(alone.started);
    EXPECT_EQ(alone.exitCode, 0) << alone.out << alone.err;
    return;
  }
  EXPECT_FALSE(mapped("libavformat"));
  EXPECT_FALSE(mapped("libavcodec"));
  EXPECT_FALSE(mapped("libfluidsynth"));
  if (platform::mediaFilesAvailable()) {
    EXPECT_TRUE(mapped("libavformat"));
    EXPECT_TRUE(mapped("libswscale"));
  }
  if (platform::midiAvailable()) {
    EXPECT_TRUE(mapped("libfluidsynth"));
  }
}
