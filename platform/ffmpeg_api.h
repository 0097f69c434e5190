// The FFmpeg functions the media files and videos use, loaded with their libraries the first time
// one is asked for: loading FFmpeg with the program would add tens of milliseconds to every start.
// Only platform/ includes this.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace platform {

#define NVQ_FFMPEG_FUNCTIONS(X)                                                                        \
  X(av_log_set_level) X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit) \
  X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_packet_alloc) X(av_packet_free)              \
  X(av_packet_unref) X(av_rescale) X(av_rescale_q) X(av_find_best_stream) X(av_read_frame)               \
  X(av_seek_frame) X(avformat_open_input) X(avformat_find_stream_info) X(avformat_close_input)           \
  X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_parameters_to_context) X(avcodec_open2)    \
  X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_flush_buffers) X(swr_alloc_set_opts2)        \
  X(swr_set_matrix) X(swr_init) X(swr_get_out_samples) X(swr_convert) X(swr_free) X(sws_getContext)      \
  X(sws_scale) X(sws_freeContext)

struct FfmpegApi {
#define NVQ_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  NVQ_FFMPEG_FUNCTIONS(NVQ_FFMPEG_POINTER)
#undef NVQ_FFMPEG_POINTER
};

// The functions, loading the libraries on the first call (any thread); null when they cannot be
// loaded, and then ffmpegLoadError says why.
const FfmpegApi* ffmpegApi();
const std::string& ffmpegLoadError();

}  // namespace platform
