// The sound device: the one output of the process (the mixer on SDL's audio device, or the null
// output in headless runs), opened once at start-up, and the codec registry's checks. The output
// is the platform layer's: a process has one, whichever engine runs.
#pragma once
#include "platform/codecs.h"

// Opens the output for 2 channels, 44100 Hz, 16 bits (the mixer's format; other values fail
// without a message). A device that cannot be created shows "DirectSoundオブジェクトの作成に失敗".
// A second call returns false. UI thread, at start-up.
bool initSound(int channels, int rate, int bits);
// Stops every sound, the CD, MIDI and video, and closes the output (process end, tests).
void shutdownSound();
// True when the codec registry answers (start-up reports error 3 otherwise).
bool checkAudioCodecs();
// What the version dialog shows about the Vorbis codec.
platform::CodecDetails codecDetails();

// The silent one-second buffer that the game thread keeps playing for its whole life.
void threadStartSound();
// Stops the silent buffer and every sound.
void threadEndSound();
