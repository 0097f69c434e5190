/*
 * Decodes compressed sound held in memory to 16-bit PCM, choosing the decoder by WAVE format tag.
 * openDecoder and openOggDecoder build one through openWith, which hands it over only if its open
 * succeeded. After that decode is called repeatedly for whole sample frames until it returns fewer
 * bytes than asked, and rewind starts the sound again from the beginning. The decoders keep a
 * pointer to the caller's data rather than a copy, so that memory must outlive them.
 */
#include "platform/codecs.h"

#include <mpg123.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

// Two runs of three tags, the second 0x20 above the first; values between the runs, such as
// 0x6752, do not match.
bool wave_tag::isVorbis(uint16_t tag) {
  return tag == 0x674f || tag == 0x6750 || tag == 0x6751 || tag == 0x676f || tag == 0x6770 || tag == 0x6771;
}

namespace {

// A read position in a block of memory, for the libraries' reader callbacks.
struct MemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;

  size_t read(void* out, size_t n) {
    // pos never passes size, so the subtraction cannot wrap. At the end this gives 0 bytes, which
    // the libraries take as end of file.
    n = std::min(n, size - pos);
    std::memcpy(out, data + pos, n);
    pos += n;
    return n;
  }
  // whence as for lseek: 0 from the start, 1 from here, 2 from the end. -1 outside the block.
  int64_t seek(int64_t offset, int whence) {
    int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(pos) : static_cast<int64_t>(size);
    int64_t target = base + offset;
    // A target equal to size is allowed: with 100 bytes, offset 0 from the end gives 100, which is
    // how a library can learn the length.
    if (target < 0 || target > static_cast<int64_t>(size)) return -1;
    pos = static_cast<size_t>(target);
    return target;
  }
};

// MPEG audio (any layer) through libmpg123, reading from memory so that it can seek back for
// loops and honour the gapless information of the first frame.
class MpegDecoder : public PcmDecoder {
 public:
  ~MpegDecoder() override {
    // The handle is null when open failed before or at mpg123_new.
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool open(const uint8_t* data, size_t size) {
    static std::once_flag once;
    // The library is initialised once per process, even if several threads open their first
    // decoder together.
    std::call_once(once, [] { mpg123_init(); });
    reader_ = {data, size, 0};
    int error = 0;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    // Every rate is allowed, but only as signed 16-bit, so libmpg123 keeps the stream's own rate
    // and converts just the sample type.
    for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The callbacks must be in place before mpg123_open_handle, which passes them the address of
    // reader_. The decoder must therefore stay at one address once opened.
    if (mpg123_replace_reader_handle(handle_, readCallback, seekCallback, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(handle_, &reader_) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (channels < 1 || channels > 2 || rate <= 0) return false;
    // One output format for the whole stream: the mixer's buffer is made for it.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16);
    format_ = {static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16};
    return true;
  }

  uint32_t decode(uint8_t* out, uint32_t bytes) override {
    // Only whole sample frames are asked for: with 4-byte stereo frames, a request for 4098 bytes
    // becomes 4096.
    bytes -= bytes % format_.blockAlign();
    uint32_t got = 0;
    while (got < bytes && !ended_) {
      size_t done = 0;
      int r = mpg123_read(handle_, out + got, bytes - got, &done);
      got += static_cast<uint32_t>(done);
      // A format notice may come with no data, so the loop just asks again; bytes delivered with
      // any result were already counted above.
      if (r == MPG123_NEW_FORMAT || r == MPG123_OK) continue;
      ended_ = true;  // MPG123_DONE, or data that does not decode: the sound ends here
    }
    return got - got % format_.blockAlign();
  }

  bool rewind() override {
    // Without clearing this flag, decode would return nothing after the seek, and a loop would
    // fall silent.
    ended_ = false;
    return mpg123_seek(handle_, 0, SEEK_SET) >= 0;
  }

 private:
  static ssize_t readCallback(void* handle, void* out, size_t n) {
    return static_cast<ssize_t>(static_cast<MemoryReader*>(handle)->read(out, n));
  }
  static off_t seekCallback(void* handle, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<MemoryReader*>(handle)->seek(offset, whence));
  }
  MemoryReader reader_;
  mpg123_handle* handle_ = nullptr;
  bool ended_ = false;
};

// Ogg Vorbis through libvorbisfile, reading from memory.
class VorbisDecoder : public PcmDecoder {
 public:
  ~VorbisDecoder() override {
    // ov_clear may only run on a file that ov_open_callbacks accepted, which is why success is
    // recorded separately.
    if (opened_) ov_clear(&file_);
  }

  bool open(const uint8_t* data, size_t size) {
    reader_ = {data, size, 0};
    // There is no close callback, since the memory belongs to the caller.
    ov_callbacks callbacks{readCallback, seekCallback, nullptr, tellCallback};
    if (ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks) != 0) return false;
    opened_ = true;
    vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) return false;
    format_ = {static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16};
    return true;
  }

  uint32_t decode(uint8_t* out, uint32_t bytes) override {
    bytes -= bytes % format_.blockAlign();
    uint32_t got = 0;
    while (got < bytes && !ended_) {
      int section = 0;
      // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. The cap of 1 << 20
      // bytes keeps the length within int; the loop collects the rest.
      long n = ov_read(&file_, reinterpret_cast<char*>(out + got), static_cast<int>(std::min<uint32_t>(bytes - got, 1 << 20)),
                       0, 2, 1, &section);
      // A hole is a gap in the stream that the library can read past, unlike the other negative
      // results, which end the sound.
      if (n == OV_HOLE) continue;
      if (n <= 0) {
        ended_ = true;
        break;
      }
      // A chained stream that changes its format ends the sound: the buffer has one format.
      vorbis_info* info = ov_info(&file_, section);
      // Checked before got advances, so samples of a differing format may lie in the output but
      // are not counted.
      if (!info || info->channels != format_.channels || static_cast<uint32_t>(info->rate) != format_.rate) {
        ended_ = true;
        break;
      }
      got += static_cast<uint32_t>(n);
    }
    return got - got % format_.blockAlign();
  }

  bool rewind() override {
    ended_ = false;
    return ov_raw_seek(&file_, 0) == 0;
  }

 private:
  static size_t readCallback(void* out, size_t size, size_t count, void* source) {
    // Follows fread: the result counts items, not bytes, and the guard avoids dividing by zero.
    if (size == 0) return 0;
    return static_cast<MemoryReader*>(source)->read(out, size * count) / size;
  }
  static int seekCallback(void* source, ogg_int64_t offset, int whence) {
    return static_cast<MemoryReader*>(source)->seek(offset, whence) < 0 ? -1 : 0;
  }
  static long tellCallback(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }
  MemoryReader reader_;
  OggVorbis_File file_{};
  bool opened_ = false;
  bool ended_ = false;
};

// ADPCM: the data is a sequence of blocks of `blockAlign` bytes; each decodes on its own.
class AdpcmDecoder : public PcmDecoder {
 public:
  bool open(const WaveFormat& f, const uint8_t* data, size_t size) {
    if (f.channels < 1 || f.channels > 2 || f.rate == 0 || f.rate > 192000 || f.bits != 4) return false;
    channels_ = f.channels;
    blockAlign_ = f.blockAlign;
    data_ = data;
    size_ = size;
    ms_ = f.tag == wave_tag::MsAdpcm;
    // Per channel, a Microsoft header holds a predictor index (1 byte), a step (2) and two samples
    // (4); an IMA header holds one sample (2), a step index (1) and a byte that is not read.
    uint32_t header = ms_ ? 7u * channels_ : 4u * channels_;
    // A block needs data after its header, and this also keeps the next subtraction from wrapping.
    // Microsoft stereo blocks of 1024 bytes give (1024 - 14) * 2 / 2 + 2 = 1012 frames; IMA mono
    // blocks of 256 give 252 * 2 + 1 = 505.
    if (blockAlign_ <= header) return false;
    // Nibbles after the header, plus the samples the header itself carries.
    samplesPerBlock_ = (blockAlign_ - header) * 2 / channels_ + (ms_ ? 2 : 1);
    if (ms_) {
      coefficients_.assign(std::begin(kMsCoefficients), std::end(kMsCoefficients));
      // The extra bytes may carry the block's sample count and the coefficient table.
      if (f.extra.size() >= 4) {
        uint16_t perBlock = static_cast<uint16_t>(f.extra[0] | f.extra[1] << 8);
        uint16_t count = static_cast<uint16_t>(f.extra[2] | f.extra[3] << 8);
        // A declared count may only shorten the block, never lengthen it beyond what its bytes can
        // hold.
        if (perBlock >= 2 && perBlock < samplesPerBlock_) samplesPerBlock_ = perBlock;  // the header holds two
        // The table replaces the standard one only if it is wholly present: 7 pairs need 4 + 28 =
        // 32 extra bytes. Refusing a count of 0 keeps at least one pair for decodeMs.
        if (count > 0 && count <= 256 && f.extra.size() >= 4 + 4u * count) {
          coefficients_.clear();
          for (uint32_t i = 0; i < 2u * count; ++i)
            coefficients_.push_back(static_cast<int16_t>(f.extra[4 + 2 * i] | f.extra[5 + 2 * i] << 8));
        }
      }
    } else if ((blockAlign_ - header) % (4u * channels_) != 0) {
      // IMA data must fill whole 4-byte groups for each channel, or the frame count computed above
      // would differ from what decodeIma writes.
      return false;
    }
    format_ = {channels_, f.rate, 16};
    block_.resize(static_cast<size_t>(samplesPerBlock_) * channels_);
    // Data shorter than one block could never produce a sample, so it is refused here.
    return size_ >= blockAlign_;
  }

  uint32_t decode(uint8_t* out, uint32_t bytes) override {
    uint32_t frameBytes = 2u * channels_, got = 0;
    bytes -= bytes % frameBytes;
    while (got < bytes) {
      // The decoded block is used up, or none has been decoded yet; both positions start at 0, so
      // the first call comes here too.
      if (blockPos_ >= blockFrames_) {
        if (offset_ + blockAlign_ > size_) break;  // a partial last block is not played
        blockFrames_ = ms_ ? decodeMs(data_ + offset_) : decodeIma(data_ + offset_);
        offset_ += blockAlign_;
        blockPos_ = 0;
        continue;
      }
      uint32_t n = std::min((bytes - got) / frameBytes, blockFrames_ - blockPos_);
      std::memcpy(out + got, block_.data() + static_cast<size_t>(blockPos_) * channels_, n * frameBytes);
      got += n * frameBytes;
      blockPos_ += n;
    }
    return got;
  }

  bool rewind() override {
    // No predictor state needs restoring, because each block's header carries its own.
    offset_ = 0;
    blockPos_ = blockFrames_ = 0;
    return true;
  }

 private:
  // Pairs of weights for the last two samples, in 1/256 units: 256, 0 repeats the previous sample,
  // and 512, -256 continues the line through both.
  static constexpr int16_t kMsCoefficients[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};

  // The largest step a stream reaches while its step products fit 32 bits: valid streams never
  // pass it, and a damaged one that keeps raising its step stops growing there.
  static constexpr int64_t kMaxMsDelta = INT32_MAX >> 8;

  static int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
  static int16_t read16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

  // Each sample is a weighted sum of the two before it plus the signed nibble times the step. With
  // weights 256 and 0, previous sample 100, step 16 and nibble 3, the result is 100 + 48 = 148;
  // the step becomes 230 * 16 >> 8 = 14, raised to the minimum of 16.
  uint32_t decodeMs(const uint8_t* b) {
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    int c1[2], c2[2], s1[2], s2[2];
    int64_t delta[2];
    const size_t pairs = coefficients_.size() / 2;
    for (int ch = 0; ch < channels_; ++ch) {
      // The index comes from the data, so it is limited to the last pair in the table.
      size_t index = std::min<size_t>(b[ch], pairs - 1);
      c1[ch] = coefficients_[2 * index];
      c2[ch] = coefficients_[2 * index + 1];
      // Header fields are grouped by kind, not by channel: in stereo, indexes take bytes 0-1,
      // steps 2-5, newer samples 6-9 and older samples 10-13.
      delta[ch] = read16(b + channels_ + 2 * ch);
      s1[ch] = read16(b + 3 * channels_ + 2 * ch);
      s2[ch] = read16(b + 5 * channels_ + 2 * ch);
      // s2 is the older sample, so it is played first.
      block_[ch] = clamp16(s2[ch]);
      block_[channels_ + ch] = clamp16(s1[ch]);
    }
    const uint8_t* p = b + 7 * channels_;
    const uint8_t* end = b + blockAlign_;
    uint32_t out = 2u * channels_, total = samplesPerBlock_ * channels_;
    int ch = 0;
    for (; p < end && out < total; ++p) {
      // The high nibble comes first, and in stereo the nibbles alternate between channels. Testing
      // out here as well stops in mid-byte when the declared frame count is reached, keeping
      // writes inside block_.
      for (int shift = 4; shift >= 0 && out < total; shift -= 4) {
        int nibble = (*p >> shift) & 15;
        int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        // In 64 bits: a damaged block's coefficients and steps can pass the int range.
        int64_t predicted = ((int64_t{s1[ch]} * c1[ch] + int64_t{s2[ch]} * c2[ch]) >> 8) + signedNibble * delta[ch];
        auto sample = static_cast<int16_t>(std::clamp<int64_t>(predicted, -32768, 32767));
        s2[ch] = s1[ch];
        s1[ch] = sample;
        // The factor is in 1/256 units: small nibbles shrink the step to about 0.9, while nibble 8
        // (-8) triples it. The floor of 16 keeps the step from dying out at zero.
        delta[ch] = std::clamp<int64_t>((kAdapt[nibble] * delta[ch]) >> 8, 16, kMaxMsDelta);
        block_[out++] = sample;
        ch = (ch + 1) % channels_;
      }
    }
    return out / channels_;
  }

  // Each nibble moves the predictor by an eighth of the step plus a quarter, a half and a whole
  // step for bits 1, 2 and 4; bit 8 makes the move negative. At step 7, nibble 7 adds 0 + 1 + 3 +
  // 7 = 11 and raises the step index by 8.
  uint32_t decodeIma(const uint8_t* b) {
    static constexpr int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    static constexpr int kStep[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    int predictor[2], index[2];
    for (int ch = 0; ch < channels_; ++ch) {
      predictor[ch] = read16(b + 4 * ch);
      // The byte can hold up to 255, but the step table ends at index 88.
      index[ch] = std::clamp<int>(b[4 * ch + 2], 0, 88);
      block_[ch] = static_cast<int16_t>(predictor[ch]);
    }
    // After the headers come groups of 4 bytes (8 samples) per channel in turn, low nibble first.
    const uint8_t* p = b + 4 * channels_;
    uint32_t groups = (blockAlign_ - 4u * channels_) / (4u * channels_);
    for (uint32_t g = 0; g < groups; ++g) {
      for (int ch = 0; ch < channels_; ++ch, p += 4) {
        for (int i = 0; i < 8; ++i) {
          // Even samples use the low nibble and odd ones the high: sample 5 is the high nibble of
          // byte 2.
          int nibble = (p[i / 2] >> ((i & 1) * 4)) & 15;
          int step = kStep[index[ch]];
          int diff = step >> 3;
          if (nibble & 1) diff += step >> 2;
          if (nibble & 2) diff += step >> 1;
          if (nibble & 4) diff += step;
          if (nibble & 8) diff = -diff;
          predictor[ch] = clamp16(predictor[ch] + diff);
          index[ch] = std::clamp(index[ch] + kIndex[nibble], 0, 88);
          // Frame 0 is the header's sample, hence the 1. In stereo, the first sample of group 1
          // for channel 1 goes to (1 + 8) * 2 + 1 = 19.
          block_[(1 + g * 8 + i) * channels_ + ch] = static_cast<int16_t>(predictor[ch]);
        }
      }
    }
    return 1 + groups * 8;
  }

  uint16_t channels_ = 1;
  uint32_t blockAlign_ = 0, samplesPerBlock_ = 0;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, offset_ = 0;
  bool ms_ = false;
  std::vector<int16_t> coefficients_;
  std::vector<int16_t> block_;
  // Both count frames, not samples, within the block held in block_.
  uint32_t blockPos_ = 0, blockFrames_ = 0;
};

template <class D, class... Args>
std::unique_ptr<PcmDecoder> openWith(Args&&... args) {
  // Opened on the heap, so addresses given to a library during open stay valid when the pointer is
  // returned. A failed open destroys the decoder, so destructors must cope with a half-opened one.
  auto decoder = std::make_unique<D>();
  if (!decoder->open(std::forward<Args>(args)...)) return nullptr;
  return decoder;
}

}  // namespace

const char* codecName(uint16_t tag) {
  switch (tag) {
    case wave_tag::Pcm: return "PCM";
    case wave_tag::MsAdpcm: return "Microsoft ADPCM";
    case wave_tag::ImaAdpcm: return "IMA ADPCM";
    case wave_tag::Mpeg: return "MPEG";
    case wave_tag::MpegLayer3: return "MPEG Layer-3";
    default: return wave_tag::isVorbis(tag) ? "Ogg Vorbis" : nullptr;
  }
}

// ADPCM needs the WAVE format for its block layout, while MPEG and Vorbis streams describe
// themselves and get only the data. PCM has no decoder here and gives null, like an unknown tag.
std::unique_ptr<PcmDecoder> openDecoder(const WaveFormat& format, const uint8_t* data, size_t size) {
  switch (format.tag) {
    case wave_tag::MsAdpcm:
    case wave_tag::ImaAdpcm: return openWith<AdpcmDecoder>(format, data, size);
    case wave_tag::Mpeg:
    case wave_tag::MpegLayer3: return openWith<MpegDecoder>(data, size);
    default:
      // Vorbis in WAVE: the data chunk holds the Ogg stream with its own headers.
      if (wave_tag::isVorbis(format.tag)) return openOggDecoder(data, size);
      return nullptr;
  }
}

std::unique_ptr<PcmDecoder> openOggDecoder(const uint8_t* data, size_t size) {
  return openWith<VorbisDecoder>(data, size);
}

// Both MPEG tags count as one codec, as they share a decoder.
int codecCount() { return 5; }  // PCM, the two ADPCMs, MPEG audio, Ogg Vorbis

CodecDetails vorbisCodecDetails() {
  CodecDetails d;
  d.shortName = "Ogg Vorbis";
  d.longName = std::string("Ogg Vorbis decoder (") + vorbis_version_string() + ")";
  d.copyright = "Copyright (c) Xiph.Org Foundation";
  d.licensing = "BSD-style licence (libogg, libvorbis)";
  d.features = "Decodes Ogg Vorbis in WAVE files (format tags 0x674F-0x6771) and plain Ogg files";
  return d;
}

}  // namespace platform
