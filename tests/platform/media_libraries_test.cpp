// FFmpeg and FluidSynth are not loaded with the program, whose start they would slow, but the
// first time a video, a media file or a MIDI song needs them.
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>

#include "platform/midi.h"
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
  // Each test runs in a process of its own: nothing has asked for them yet.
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
