// The check a standard MIDI file passes before the synthesiser reads it: every chunk lies inside
// the file, the header is whole, and each track is a well-formed list of events that ends inside
// its chunk with its end-of-track event. The synthesiser's own reader trusts what it is given; a song file from a game is
// outside data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// True when `data` holds a standard MIDI file (format 0, 1 or 2) whose header names at least one
// track and whose first that many track chunks ("MTrk") are well formed. Other chunks are skipped.
bool isWellFormedMidiFile(const uint8_t* data, size_t size);

}  // namespace platform
