// Feeds arbitrary bytes to the sound file reader: it refuses them or names a data range that lies
// inside the file. Anything but PCM is then decoded through its codec (ADPCM, MPEG audio, Ogg
// Vorbis, plain or in WAVE) for a while, rewound as a loop does, and decoded again.
#include <cstdlib>
#include <vector>

#include "engine/audio/sound_file.h"
#include "platform/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundData d;
  if (parseSoundFile(data, size, d) != soundfail::None) return 0;
  if (d.start > size || d.length > size - d.start) std::abort();
  if (!d.plainOgg && d.format.tag == platform::wave_tag::Pcm) return 0;
  auto decoder = d.plainOgg ? platform::openOggDecoder(data + d.start, d.length)
                            : platform::openDecoder(d.format, data + d.start, d.length);
  if (!decoder) return 0;
  const uint32_t frame = decoder->format().blockAlign();
  std::vector<uint8_t> out(8192);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 64; ++i) {
      const uint32_t n = decoder->decode(out.data(), static_cast<uint32_t>(out.size()));
      if (n > out.size() || n % frame != 0) std::abort();
      if (n < out.size()) break;
    }
    if (!decoder->rewind()) break;
  }
  return 0;
}
