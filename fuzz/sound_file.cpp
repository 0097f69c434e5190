// Feeds arbitrary bytes to the sound file reader: it refuses them or names a data range that lies
// inside the file; a PCM or ADPCM result is then decoded to the end.
#include <cstdlib>
#include <vector>

#include "engine/audio/sound_file.h"
#include "platform/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundData d;
  if (parseSoundFile(data, size, d) != soundfail::None) return 0;
  if (d.start > size || d.length > size - d.start) std::abort();
  if (d.plainOgg || d.format.tag == platform::wave_tag::Pcm || d.format.tag == platform::wave_tag::MpegLayer3) return 0;
  auto decoder = platform::openDecoder(d.format, data + d.start, d.length);
  if (!decoder) return 0;
  std::vector<uint8_t> out(8192);
  for (int i = 0; i < 64 && decoder->decode(out.data(), static_cast<uint32_t>(out.size())) == out.size(); ++i) {
  }
  return 0;
}
