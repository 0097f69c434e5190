#include "platform/midi_file.h"

#include <cstring>

namespace platform {
namespace {

uint32_t bigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t bigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A variable-length quantity of at most four bytes (the largest the format allows).
bool readQuantity(const uint8_t* data, size_t size, size_t& at, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= size) return false;
    const uint8_t byte = data[at++];
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Data bytes that follow a channel message's status byte.
size_t channelDataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

bool wellFormedTrack(const uint8_t* track, size_t size) {
  size_t at = 0;
  // The status that data bytes without one of their own continue. Meta and system exclusive
  // events leave it as it was, as lenient readers do.
  uint8_t running = 0;
  while (at < size) {
    uint32_t delta = 0;
    if (!readQuantity(track, size, at, delta) || at >= size) return false;
    uint8_t status = track[at];
    if (status & 0x80) {
      ++at;
    } else if (running == 0) {
      return false;  // data bytes with no status before them
    } else {
      status = running;
    }
    if (status == 0xFF) {  // meta event: type, length, data
      if (at >= size) return false;
      const uint8_t type = track[at++];
      uint32_t length = 0;
      if (!readQuantity(track, size, at, length) || length > size - at) return false;
      at += length;
      if (type == 0x2F) return true;  // end of track; anything after it is not read
    } else if (status == 0xF0 || status == 0xF7) {  // system exclusive: length, data
      uint32_t length = 0;
      if (!readQuantity(track, size, at, length) || length > size - at) return false;
      at += length;
    } else if (status >= 0xF0) {
      return false;  // system common and real-time messages have no place in a file
    } else {
      const size_t count = channelDataBytes(status);
      if (count > size - at) return false;
      for (size_t i = 0; i < count; ++i)
        if (track[at + i] & 0x80) return false;
      at += count;
      running = status;
    }
  }
  return false;  // the end-of-track event is missing: a reader would run on past the chunk
}

}  // namespace

bool isWellFormedMidiFile(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
  const uint32_t headerLength = bigEndian32(data + 4);
  if (headerLength < 6 || headerLength > size - 8) return false;
  const uint16_t format = bigEndian16(data + 8);
  const uint16_t tracks = bigEndian16(data + 10);
  const uint16_t division = bigEndian16(data + 12);
  if (format > 2 || tracks == 0 || division == 0) return false;
  size_t at = 8 + static_cast<size_t>(headerLength);
  uint16_t found = 0;
  while (found < tracks) {
    if (size - at < 8) return false;
    const uint32_t length = bigEndian32(data + at + 4);
    if (length > size - at - 8) return false;
    const uint8_t* body = data + at + 8;
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      if (!wellFormedTrack(body, length)) return false;
      ++found;
    }
    at += 8 + static_cast<size_t>(length);
  }
  return true;
}

}  // namespace platform
