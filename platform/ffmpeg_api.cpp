/*
 * Loads the FFmpeg libraries on first use and hands out one shared table of their functions, or
 * the reason loading failed.
 */
#include "platform/ffmpeg_api.h"

#include "platform/shared_library.h"

namespace platform {
namespace {

using Loaded = LoadedFunctions<FfmpegApi>;

// The static keeps a failed result too, so later calls do not try again.
Loaded& loaded() {
  // The file names the build was made against, dependencies first.
  static Loaded* once = Loaded::load(
      {NVQ_LIBAVUTIL_FILE, NVQ_LIBSWRESAMPLE_FILE, NVQ_LIBSWSCALE_FILE, NVQ_LIBAVCODEC_FILE, NVQ_LIBAVFORMAT_FILE},
      "FFmpeg", [](const LibrarySet& libraries, FfmpegApi& api, std::string& missing) {
// For av_read_frame this gives libraries.resolve("av_read_frame", api.av_read_frame, missing).
#define NVQ_FFMPEG_FIND(name) libraries.resolve(#name, api.name, missing);
        NVQ_FFMPEG_FUNCTIONS(NVQ_FFMPEG_FIND)
#undef NVQ_FFMPEG_FIND
      });
  return *once;
}

}  // namespace

const FfmpegApi* ffmpegApi() { return loaded().ready ? &loaded().api : nullptr; }
const std::string& ffmpegLoadError() { return loaded().why; }

}  // namespace platform
