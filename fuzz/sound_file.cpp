// Feeds arbitrary bytes to the sound file reader: it refuses them or names a data range that lies
// inside the file. Anything but PCM is then decoded through its codec (ADPCM, MPEG audio, Ogg
// Vorbis, plain or in WAVE) for a while, rewound as a loop does, and decoded again.
#include <cstdlib>

#include "engine/audio/sound_file.h"
#include "fuzz/decoder_check.h"
#include "platform/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundData d;
  if (parseSoundFile(data, size, d) != soundfail::None) return 0;
  if (d.start > size || d.length > size - d.start) std::abort();
  if (!d.plainOgg && d.format.tag == platform::wave_tag::Pcm) return 0;
  auto decoder = d.plainOgg ? platform::openOggDecoder(data + d.start, d.length)
                            : platform::openDecoder(d.format, data + d.start, d.length);
  if (!decoder) return 0;
  decodeTwice(*decoder);
  return 0;
}
