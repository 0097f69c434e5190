// The check that song files pass before the synthesiser reads them.
#include "platform/midi_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/midi.h"
#include "tests/support/game_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the four-letter id, the body's length as four bytes with the highest first, then the
// body. The 23 bytes of kTrack get the length 00 00 00 17.
Bytes chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The three fields are 16 bits each, high byte first, so the body is always 6 bytes.
Bytes header(uint16_t format, uint16_t tracks, uint16_t division = 96) {
  return chunk("MThd", {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                        static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                        static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
}

// Joins the parts without comparing the header's track count with the chunks given, which lets a
// case disagree on purpose.
Bytes song(const Bytes& head, const std::vector<Bytes>& chunks) {
  Bytes out = head;
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// Note on, a tempo, a note off in running status (velocity 0), the end of the track.
const Bytes kTrack = {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                      0x60, 0x3C, 0x00, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x2F, 0x00};

TEST(MidiFile, OnlyWellFormedSongsReachTheSynthesiser) {
  const Bytes good = song(header(0, 1), {chunk("MTrk", kTrack)});
  Bytes cutTrack = good;
  // The chunk still claims 23 bytes, but only 19 follow.
  cutTrack.resize(cutTrack.size() - 4);
  Bytes longQuantity = kTrack;
  // Four bytes with the high bit set run on into the track's own 0x00 delta. A MIDI quantity may
  // take four bytes at most.
  longQuantity.insert(longQuantity.begin(), {0x81, 0x82, 0x83, 0x84});  // a delta of five bytes
  // 0x3C is a data byte, and no earlier status exists for it to run on from.
  Bytes noStatus = {0x00, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00};
  Bytes realTime = {0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00};
  // The text event claims 0x7F = 127 bytes where 5 are left in the track.
  Bytes metaPastEnd = {0x00, 0xFF, 0x01, 0x7F, 'a', 0x00, 0xFF, 0x2F, 0x00};
  // The length 8F 7F is 15 * 128 + 127 = 2047, with a single byte after it.
  Bytes sysexPastEnd = {0x00, 0xF0, 0x8F, 0x7F, 0x00};
  // 0xE4 stands where the velocity belongs, and data bytes must stay below 0x80.
  Bytes dataWithHighBit = {0x00, 0x90, 0x3C, 0xE4, 0x00, 0xFF, 0x2F, 0x00};
  // Drops the delta and the end-of-track event. The chunk is built afterwards, so its length is
  // right and only the missing end can fail it.
  Bytes noEnd(kTrack.begin(), kTrack.end() - 4);
  Bytes bigHeader = header(1, 1);
  bigHeader[7] = 0x20;  // a header chunk longer than the file

  const struct {
    const char* what;
    Bytes file;
    bool wellFormed;
  } cases[] = {
      {"one track", good, true},
      {"two tracks and a chunk of another kind between them",
       song(header(1, 2), {chunk("MTrk", kTrack), chunk("XFIH", {1, 2, 3}), chunk("MTrk", kTrack)}), true},
      {"a track chunk cut short", cutTrack, false},
      {"fewer tracks than the header names", song(header(1, 2), {chunk("MTrk", kTrack)}), false},
      {"no tracks", header(1, 0), false},
      {"format 3", song(header(3, 1), {chunk("MTrk", kTrack)}), false},
      {"division 0", song(header(0, 1, 0), {chunk("MTrk", kTrack)}), false},
      {"header longer than the file", song(bigHeader, {chunk("MTrk", kTrack)}), false},
      {"a five-byte delta", song(header(0, 1), {chunk("MTrk", longQuantity)}), false},
      {"data before any status", song(header(0, 1), {chunk("MTrk", noStatus)}), false},
      {"a real-time message", song(header(0, 1), {chunk("MTrk", realTime)}), false},
      {"a meta event past its track", song(header(0, 1), {chunk("MTrk", metaPastEnd)}), false},
      {"a system exclusive past its track", song(header(0, 1), {chunk("MTrk", sysexPastEnd)}), false},
      {"a data byte with its high bit", song(header(0, 1), {chunk("MTrk", dataWithHighBit)}), false},
      {"no end of track", song(header(0, 1), {chunk("MTrk", noEnd)}), false},
      {"not a song", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 0, 0}, false},
  };
  GameFixture game;
  for (const auto& c : cases) {
    EXPECT_EQ(platform::isWellFormedMidiFile(c.file.data(), c.file.size()), c.wellFormed) << c.what;
    // Without the synthesiser no song opens, not even a good one, so only the check itself is
    // tested.
    if (!platform::midiAvailable()) continue;
    // Each case reuses this path; truncating keeps the tail of a longer earlier song out of a
    // shorter one.
    const auto path = game.path("SONG.MID");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
    // A null song is how open reports a refused file, and it must agree with the check in each
    // case.
    EXPECT_EQ(platform::MidiSong::open(path) != nullptr, c.wellFormed) << c.what << ", opened as a song";
  }
}

}  // namespace
