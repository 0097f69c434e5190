// The sound output: one SDL audio device (44100 Hz, stereo, 16 bit) that pulls the mixer, or in
// headless runs a null output that consumes the mixer at the engine clock's pace (the speed
// factor applies). Either can also write everything it plays to a WAVE file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Opens the output once per process. Without `headless` it opens SDL's default device beside the
// caller (probing the sound system can take a tenth of a second, which the start-up does not wait
// for; until the device runs, the sounds wait where they are) and falls back to the null output
// when there is none: `fellBack` then runs, on the opening thread, with the reason. False only
// when no output at all could be started or one is already open.
bool openAudioOutput(bool headless, std::string& note,
                     std::function<void(const std::string& reason)> fellBack = nullptr);
// Stops the output and completes the WAVE file, if one is written.
void closeAudioOutput();
bool audioOutputOpen();
// True when the open output is the null output (false while the device is still being opened).
bool audioOutputIsNull();

// Writes what the output plays from now on to `path` as a 44100 Hz stereo 16-bit WAVE file; the
// header is kept current while it runs and completed by closeAudioOutput or by an empty `path`.
// Call before or after openAudioOutput. False when the file cannot be created.
bool setAudioOutputFile(const std::string& path);

// The null output only: mixes now, on the calling thread, everything the engine clock says is due
// (its own thread does the same about every 25 ms), and returns the frames it has produced since it
// opened; 0 for the device or when no output is open. Tests step the output with the clock so.
uint64_t pumpAudioOutput();

}  // namespace platform
