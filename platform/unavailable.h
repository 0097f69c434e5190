// Parts of the platform layer that a build can leave out: video and media files (FFmpeg), MIDI
// (FluidSynth) and CD drives (libcdio). Their stand-ins fail the way a missing file does, and say
// once, the first time they are asked for, that the part is not in this build. The engine routes
// what they say into its trace.
#pragma once
#include <string>

namespace platform {

using UnavailableNoticeSink = void (*)(const std::string& text);

// Where the notices go (null: nowhere). Setting a sink starts afresh: each part tells it once.
void setUnavailableNoticeSink(UnavailableNoticeSink sink);
// Sends `text` to the sink the first time `part` is named since the sink was set. Any thread.
void noteUnavailable(const char* part, const char* text);

}  // namespace platform
