#include "engine/audio/sound_file.h"

#include <cstring>

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Finds the chunk `id` among the chunks in [begin, end) of a RIFF form; a chunk that claims more
// than the file holds is cut at the end of the file.
bool findChunk(const uint8_t* file, size_t begin, size_t end, const char* id, size_t& at, size_t& size) {
  size_t p = begin;
  while (p + 8 <= end) {
    size_t declared = le32(file + p + 4);
    size_t body = p + 8;
    size_t available = end - body;
    if (std::memcmp(file + p, id, 4) == 0) {
      at = body;
      size = declared < available ? declared : available;
      return true;
    }
    if (declared >= available) break;
    p = body + declared + (declared & 1);  // chunks are padded to an even size
  }
  return false;
}

bool readFormat(const uint8_t* p, size_t size, platform::WaveFormat& f) {
  if (size < 14) return false;  // the oldest format record has no bits field
  f.tag = le16(p);
  f.channels = le16(p + 2);
  f.rate = le32(p + 4);
  f.bytesPerSecond = le32(p + 8);
  f.blockAlign = le16(p + 12);
  f.bits = size >= 16 ? le16(p + 14) : 0;
  f.extra.clear();
  if (size >= 18) {
    size_t extra = le16(p + 16);
    if (extra > size - 18) extra = size - 18;
    f.extra.assign(p + 18, p + 18 + extra);
  }
  return true;
}

// Bit rates in kbit/s by [MPEG-2][layer I, II, III][index]; index 0 (free format) and 15 are
// not playable here.
constexpr uint16_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
constexpr uint32_t kRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

int parseMpegAudio(const uint8_t* file, size_t size, SoundData& out) {
  if (size <= 128) return soundfail::NotSound;
  size_t frame = 0;
  if (std::memcmp(file, "ID3", 3) == 0) {
    size_t tag = ((file[6] & 0x7f) << 21 | (file[7] & 0x7f) << 14 | (file[8] & 0x7f) << 7 | (file[9] & 0x7f)) + 10;
    if (tag + 128 >= size) return soundfail::NotSound;
    frame = tag;
  }
  const uint8_t* h = file + frame;
  if (h[0] != 0xff || (h[1] & 6) == 0) return soundfail::NotSound;
  int mpeg2 = (h[1] & 8) ? 0 : 1;
  int layer = 3 - ((h[1] >> 1) & 3);  // 0 = Layer I, 1 = II, 2 = III
  int bitrate = kBitrates[mpeg2][layer][h[2] >> 4];
  int rateIndex = (h[2] >> 2) & 3;
  if (bitrate == 0 || rateIndex == 3) return soundfail::NotSound;
  uint32_t rate = kRates[mpeg2][rateIndex];
  platform::WaveFormat& f = out.format;
  f.tag = platform::wave_tag::MpegLayer3;
  f.channels = (h[3] >> 6) == 3 ? 1 : 2;
  f.rate = rate;
  f.bytesPerSecond = static_cast<uint32_t>(bitrate) * 1000 / 8;
  f.blockAlign = 1;
  f.bits = 0;
  f.extra.clear();
  put16(f.extra, 1);                                              // identifier
  f.extra.push_back(2);                                           // flags: padding off
  f.extra.push_back(0);
  f.extra.push_back(0);
  f.extra.push_back(0);
  put16(f.extra, static_cast<uint32_t>(bitrate) * 144000 / rate);  // block size
  put16(f.extra, 1);                                              // frames per block
  put16(f.extra, 1393);                                           // codec delay
  size_t end = size;
  if (std::memcmp(file + size - 128, "TAG", 3) == 0) end -= 128;
  // The decoder is given the stream from its first frame header on, so that no frame is lost and
  // the encoder's gapless information in that frame is honoured.
  out.start = frame;
  out.length = end > frame ? end - frame : 0;
  out.plainOgg = false;
  return out.length > 4 ? soundfail::None : soundfail::NotSound;
}

int parseSoundFile(const uint8_t* file, size_t size, SoundData& out) {
  out = SoundData{};
  if (size >= 12 && std::memcmp(file, "RIFF", 4) == 0) {
    size_t end = 8 + static_cast<size_t>(le32(file + 4));
    if (end > size || end < 12) end = size;
    if (std::memcmp(file + 8, "WAVE", 4) == 0) {
      size_t at = 0, length = 0;
      if (!findChunk(file, 12, end, "fmt ", at, length) || !readFormat(file + at, length, out.format))
        return soundfail::NoFormat;
      if (!findChunk(file, 12, end, "data", at, length)) return soundfail::NoData;
      out.start = at;
      out.length = length;
      return soundfail::None;
    }
    // A RIFF file of form "RMP3" carries raw MPEG audio in its "data" chunk.
    if (std::memcmp(file + 8, "RMP3", 4) == 0) {
      size_t at = 0, length = 0;
      if (!findChunk(file, 12, end, "data", at, length)) return soundfail::NoData;
      int r = parseMpegAudio(file + at, length, out);
      out.start += at;
      return r;
    }
    return soundfail::NotSound;
  }
  if (size >= 4 && std::memcmp(file, "OggS", 4) == 0) {
    out.plainOgg = true;
    out.start = 0;
    out.length = size;
    return soundfail::None;
  }
  return parseMpegAudio(file, size, out);
}
