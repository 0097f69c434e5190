/*
 * Decodes media files through FFmpeg in two ways that share the same opening helpers and sound
 * converter. Sound files are pulled: the caller reads frames, and decoding goes just far enough to
 * serve the request. Videos are pushed: one playback thread reads packets, holds each picture
 * until its time on the clock, hands it to the sink and feeds sound to the mixer. Stopping sets a
 * flag under the lock, wakes that thread and joins it before the sound buffer is let go.
 */
#include "platform/video.h"

#include "platform/ffmpeg_api.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/threads.h"
#include "platform/unavailable.h"

namespace platform {
namespace {

// The FFmpeg functions, once mediaLibrariesLoaded said yes.
const FfmpegApi& ff() { return *ffmpegApi(); }

// Loads FFmpeg on first use; false (said once) when it cannot be loaded.
bool mediaLibrariesLoaded() {
  // ff() dereferences this same pointer unchecked, so both open functions pass through here before
  // anything else uses FFmpeg.
  if (ffmpegApi()) return true;
  std::string text = "video: not available (" + ffmpegLoadError() + "); videos end at once";
  noteUnavailable("video", text.c_str());
  return false;
}

// FFmpeg's close call wants the address of the pointer so that it can null it; here that is the
// deleter's own copy. unique_ptr does not call a deleter for null.
struct FormatCloser {
  void operator()(AVFormatContext* f) const { ff().avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { ff().avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { ff().av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { ff().av_packet_free(&p); }
};
struct ResamplerCloser {
  void operator()(SwrContext* s) const { ff().swr_free(&s); }
};
struct ScalerCloser {
  void operator()(SwsContext* s) const { ff().sws_freeContext(s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerCloser>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerCloser>;

FormatPtr openInput(const std::filesystem::path& path) {
  ff().av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* raw = nullptr;
  if (ff().avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  // Owned from here on, so a failure to read the stream info still closes the file.
  FormatPtr f(raw);
  if (ff().avformat_find_stream_info(f.get(), nullptr) < 0) return nullptr;
  return f;
}

// Opens the decoder of the best stream of `type`; index -1 when there is none.
CodecPtr openStream(AVFormatContext* f, AVMediaType type, int& index) {
  const AVCodec* codec = nullptr;
  index = ff().av_find_best_stream(f, type, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    index = -1;
    return nullptr;
  }
  CodecPtr c(ff().avcodec_alloc_context3(codec));
  // The stream's parameters must be in the context before the decoder is opened. On failure the
  // index goes back to -1, so it is valid exactly when a decoder is returned.
  if (!c || ff().avcodec_parameters_to_context(c.get(), f->streams[index]->codecpar) < 0 ||
      ff().avcodec_open2(c.get(), codec, nullptr) < 0) {
    index = -1;
    return nullptr;
  }
  return c;
}

// Converts decoded sound of any layout, format and rate to the mixer's 44100 Hz stereo 16 bit.
class SoundConverter {
 public:
  bool open(const AVCodecContext* c) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    AVChannelLayout source{};
    if (ff().av_channel_layout_copy(&source, &c->ch_layout) < 0) return false;
    // Some files give a channel count but no layout; the usual layout for that count is taken, so
    // two channels become left and right.
    if (source.order == AV_CHANNEL_ORDER_UNSPEC) ff().av_channel_layout_default(&source, source.nb_channels);
    int r = ff().swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, kMixRate, &source, c->sample_fmt,
                            c->sample_rate, 0, nullptr);
    ff().av_channel_layout_uninit(&source);
    if (r < 0) return false;
    swr_.reset(raw);
    // A mono source plays at full strength on both sides, as a mono WAVE file does.
    if (c->ch_layout.nb_channels == 1) {
      // One weight per output side for the single input channel: a sample of 1000 gives 1000 left
      // and 1000 right. It has to be set before swr_init, which would otherwise build its own
      // matrix.
      const double both[2] = {1.0, 1.0};
      ff().swr_set_matrix(swr_.get(), both, 1);
    }
    return ff().swr_init(swr_.get()) >= 0;
  }
  // Appends the frame's sound, converted, to `out`.
  void convert(const AVFrame* frame, std::vector<int16_t>& out) {
    // This is an upper bound, as the resampler may hold samples back. The vector grows by that
    // much and is then cut to what was really written; a conversion error counts as zero frames,
    // leaving `out` as it was.
    int room = ff().swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (room <= 0) return;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    int n = ff().swr_convert(swr_.get(), &dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    out.resize(at + static_cast<size_t>(std::max(n, 0)) * 2);
  }
  // Building a new resampler discards samples the old one still held from before a seek.
  void reset(const AVCodecContext* c) { open(c); }

 private:
  ResamplerPtr swr_;
};

}  // namespace

bool mediaFilesAvailable() { return mediaLibrariesLoaded(); }

// ---- Sound files ----

struct MediaAudioFile::State {
  FormatPtr format;
  CodecPtr codec;
  int stream = -1;
  SoundConverter converter;
  // Allocated through ff(), so a State may be created only once FFmpeg is loaded.
  PacketPtr packet{ff().av_packet_alloc()};
  FramePtr frame{ff().av_frame_alloc()};
  std::vector<int16_t> pending;  // converted frames not read yet
  size_t pendingPos = 0;         // in samples (two per frame)
  uint64_t skip = 0;             // frames still to drop after a seek
  int64_t seekTarget = -1;       // the frame a seek aimed at, until the first frame decodes
  bool ended = false;
  static constexpr AVRational kFrames{1, static_cast<int>(kMixRate)};

  // Decodes the next packets until some sound is pending or the file ends.
  bool fill() {
    // Ask the decoder first and read a packet only when it wants more input. A frame that is
    // skipped whole leaves nothing pending, so the loop goes on to the next one.
    while (pendingPos >= pending.size() && !ended) {
      pending.clear();
      pendingPos = 0;
      int r = ff().avcodec_receive_frame(codec.get(), frame.get());
      if (r == 0) {
        if (seekTarget >= 0) {
          // The first frame after a seek: drop what lies before the target.
          const AVStream* st = format->streams[stream];
          int64_t pts = frame->best_effort_timestamp;
          // Timestamps may not start at zero; seekFrame adds the same start time that is taken off
          // here.
          if (pts != AV_NOPTS_VALUE && st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
          int64_t at = pts == AV_NOPTS_VALUE ? seekTarget : ff().av_rescale_q(pts, st->time_base, kFrames);
          // A seek to frame 44100 that lands on 43000 drops 1100 frames. Without a timestamp the
          // landing point is taken to be the target and nothing is dropped.
          skip = static_cast<uint64_t>(std::max<int64_t>(0, seekTarget - at));
          seekTarget = -1;
        }
        converter.convert(frame.get(), pending);
        dropSkipped();
        continue;
      }
      // Anything but a call for more input ends the file, be it the end of the stream or a
      // decoding error.
      if (r != AVERROR(EAGAIN)) {
        ended = true;
        break;
      }
      if (ff().av_read_frame(format.get(), packet.get()) < 0) {
        // The null packet makes the decoder give up the frames it still holds; after them it
        // reports the end, which sets `ended`.
        ff().avcodec_send_packet(codec.get(), nullptr);  // drain
        continue;
      }
      if (packet->stream_index == stream) ff().avcodec_send_packet(codec.get(), packet.get());
      ff().av_packet_unref(packet.get());
    }
    return pendingPos < pending.size();
  }
  void dropSkipped() {
    // A skip can span several decoded frames: with 1152 frames pending and 1500 to skip, all 1152
    // go and 348 remain for the next one.
    uint64_t frames = (pending.size() - pendingPos) / 2;
    uint64_t n = std::min(frames, skip);
    pendingPos += static_cast<size_t>(n) * 2;
    skip -= n;
  }
};

std::unique_ptr<MediaAudioFile> MediaAudioFile::open(const std::filesystem::path& path) {
  if (!mediaLibrariesLoaded()) return nullptr;
  auto state = std::make_unique<State>();
  state->format = openInput(path);
  if (!state->format) return nullptr;
  state->codec = openStream(state->format.get(), AVMEDIA_TYPE_AUDIO, state->stream);
  if (!state->codec || !state->converter.open(state->codec.get()) || !state->packet || !state->frame) return nullptr;
  std::unique_ptr<MediaAudioFile> file(new MediaAudioFile);
  file->state_ = std::move(state);
  return file;
}

MediaAudioFile::~MediaAudioFile() = default;

// The stream's own duration is preferred, then the container's, which counts microseconds: 3000000
// gives 132300 frames. 0 means that neither is known.
uint64_t MediaAudioFile::lengthFrames() const {
  const AVFormatContext* f = state_->format.get();
  const AVStream* s = f->streams[state_->stream];
  if (s->duration > 0)
    return static_cast<uint64_t>(ff().av_rescale_q(s->duration, s->time_base, AVRational{1, static_cast<int>(kMixRate)}));
  if (f->duration > 0) return static_cast<uint64_t>(ff().av_rescale(f->duration, kMixRate, AV_TIME_BASE));
  return 0;
}

bool MediaAudioFile::seekFrame(uint64_t frame) {
  State& s = *state_;
  const AVStream* stream = s.format->streams[s.stream];
  int64_t ts = ff().av_rescale_q(static_cast<int64_t>(frame), State::kFrames, stream->time_base);
  if (stream->start_time != AV_NOPTS_VALUE) ts += stream->start_time;
  // Backward lands at or before the target, so the surplus can be decoded and dropped. On failure
  // the pending sound and the flags stay as they were.
  if (ff().av_seek_frame(s.format.get(), s.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  // Besides old frames this clears the drained state, so reading works again after the end was
  // reached.
  ff().avcodec_flush_buffers(s.codec.get());
  s.converter.reset(s.codec.get());
  s.pending.clear();
  s.pendingPos = 0;
  s.ended = false;
  s.skip = 0;
  // How much to skip is known only once fill() sees the first frame's timestamp.
  s.seekTarget = static_cast<int64_t>(frame);
  return true;
}

// Returns fewer frames than asked only when the file has ended. `out` must hold two samples per
// frame, hence 4 bytes a frame in the copy.
uint32_t MediaAudioFile::read(int16_t* out, uint32_t frames) {
  State& s = *state_;
  uint32_t got = 0;
  while (got < frames && s.fill()) {
    if (s.skip > 0) {
      s.dropSkipped();
      continue;
    }
    size_t n = std::min<size_t>(frames - got, (s.pending.size() - s.pendingPos) / 2);
    std::memcpy(out + 2 * got, s.pending.data() + s.pendingPos, n * 4);
    s.pendingPos += n * 2;
    got += static_cast<uint32_t>(n);
  }
  return got;
}

// ---- Video ----

struct VideoPlayback::State {
  FormatPtr format;
  CodecPtr video, audio;
  int videoStream = -1, audioStream = -1;
  SoundConverter converter;
  ScalerPtr scaler;
  int width = 0, height = 0;   // the picture handed over
  // Where the video sits inside the picture; the rest stays black.
  int boxX = 0, boxY = 0, boxW = 0, boxH = 0;
  std::vector<uint8_t> picture;
  std::shared_ptr<SoundBuffer> sound;
  FrameSink sink;
  std::function<void()> ended;
  EngineThread thread;
  // Guards `stopping`, which stop() sets from another thread while the playback thread polls it.
  std::mutex lock;
  std::condition_variable changed;
  bool stopping = false;
  bool soundStarted = false;
  uint32_t startMs = 0;

  bool shouldStop() {
    std::lock_guard guard(lock);
    return stopping;
  }
  void wake() {
    std::lock_guard guard(lock);
    changed.notify_all();
  }
  // Waits up to `ms` engine milliseconds or until stopped (or woken by the mixer).
  void pause(uint32_t ms) {
    std::unique_lock guard(lock);
    waitForMixer(changed, guard, ms, [this] { return stopping; });
  }

  // Fits the video into the picture, keeping its shape: 1920x1080 in 640x480 gives a 640x360 box
  // at y = 60. The pixel aspect widens or narrows it first: 720x576 with 16:15 pixels counts as
  // 4:3. An unset aspect means square pixels.
  void fitBox(int srcW, int srcH, AVRational aspect) {
    double dar = static_cast<double>(srcW) / srcH;
    if (aspect.num > 0 && aspect.den > 0) dar *= av_q2d(aspect);
    boxW = width;
    boxH = static_cast<int>(width / dar + 0.5);
    if (boxH > height) {
      boxH = height;
      boxW = static_cast<int>(height * dar + 0.5);
    }
    boxW = std::clamp(boxW, 1, width);
    boxH = std::clamp(boxH, 1, height);
    boxX = (width - boxW) / 2;
    boxY = (height - boxH) / 2;
  }

  void showFrame(const AVFrame* f) {
    if (!scaler || f->width != lastW || f->height != lastH || f->format != lastFormat) {
      fitBox(f->width, f->height, f->sample_aspect_ratio);
      // The new box may be smaller than the last, and the bars around it would keep old pixels.
      std::fill(picture.begin(), picture.end(), 0);
      scaler.reset(ff().sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), boxW, boxH,
                                  AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
      lastW = f->width;
      lastH = f->height;
      lastFormat = f->format;
      if (!scaler) return;
    }
    int stride = width * 3;
    // Starts at the box's top left corner but steps by full picture rows, so the bars are left
    // alone.
    uint8_t* dst[4] = {picture.data() + static_cast<size_t>(boxY) * stride + boxX * 3, nullptr, nullptr, nullptr};
    int dstStride[4] = {stride, 0, 0, 0};
    ff().sws_scale(scaler.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
    // Runs on the playback thread, and the next frame overwrites the same buffer.
    if (sink) sink(picture.data(), stride, width, height);
  }
  int lastW = 0, lastH = 0, lastFormat = -1;

  // Writes converted sound into the mixer, waiting while its buffer is full.
  void playSound(const std::vector<int16_t>& samples) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(samples.data());
    uint32_t left = static_cast<uint32_t>(samples.size() * 2);
    while (left > 0 && !shouldStop()) {
      uint32_t n = sound->write(p, left);
      p += n;
      left -= n;
      // Started after the first write, so that there is something to play.
      if (!soundStarted) {
        sound->play(true);
        soundStarted = true;
      }
      // `left` bytes fit once the played total reaches this mark: with size 352800, 400000 written
      // and 10000 left, that is 57200. A notice that comes before the wait begins is covered by
      // the 100 ms limit.
      if (left > 0 && sound->armNotice(sound->writtenTotal() + left - sound->size())) pause(100);
    }
  }

  void waitUntil(double seconds) {
    // The sum may wrap, so the loop compares by signed difference: due 5 at time 4294967290 still
    // means 11 ms to go. A frame that is already late is shown at once, not dropped.
    uint32_t due = startMs + static_cast<uint32_t>(std::max(0.0, seconds) * 1000.0);
    while (!shouldStop() && static_cast<int32_t>(due - nowMs()) > 0) pause(std::min<uint32_t>(10, due - nowMs()));
  }

  // Takes frames until the decoder has no more, which leaves it ready for the next packet. Waiting
  // for a picture also holds up reading; the sound already in the buffer plays on meanwhile.
  void receive(AVCodecContext* c, AVFrame* frame, bool isVideo) {
    while (!shouldStop() && ff().avcodec_receive_frame(c, frame) == 0) {
      if (isVideo) {
        int64_t pts = frame->best_effort_timestamp;
        AVRational tb = format->streams[videoStream]->time_base;
        if (pts != AV_NOPTS_VALUE) waitUntil(pts * av_q2d(tb) - startOffset);
        showFrame(frame);
      } else {
        std::vector<int16_t> samples;
        converter.convert(frame, samples);
        playSound(samples);
      }
      ff().av_frame_unref(frame);
    }
  }
  double startOffset = 0;

  int run() {
    PacketPtr packet(ff().av_packet_alloc());
    FramePtr frame(ff().av_frame_alloc());
    if (!packet || !frame) return 0;
    startMs = nowMs();
    // Makes the file's first moment time zero: a start time of 1400000 becomes 1.4 seconds, taken
    // off every picture's timestamp.
    if (format->start_time != AV_NOPTS_VALUE) startOffset = static_cast<double>(format->start_time) / AV_TIME_BASE;
    while (!shouldStop() && ff().av_read_frame(format.get(), packet.get()) >= 0) {
      if (packet->stream_index == videoStream) {
        ff().avcodec_send_packet(video.get(), packet.get());
        receive(video.get(), frame.get(), true);
      } else if (audio && packet->stream_index == audioStream) {
        ff().avcodec_send_packet(audio.get(), packet.get());
        receive(audio.get(), frame.get(), false);
      }
      ff().av_packet_unref(packet.get());
    }
    // Decoders hold frames back; a null packet releases the last ones.
    ff().avcodec_send_packet(video.get(), nullptr);
    receive(video.get(), frame.get(), true);
    if (audio) {
      ff().avcodec_send_packet(audio.get(), nullptr);
      receive(audio.get(), frame.get(), false);
    }
    // Let the sound play out before saying that the video has ended.
    while (sound && soundStarted && !shouldStop() && sound->playedTotal() < sound->writtenTotal()) {
      if (sound->armNotice(sound->writtenTotal())) pause(100);
    }
    if (sound) sound->stop();
    // Called only when playback ran to its end, not after stop(), and on the playback thread,
    // which stop() joins.
    if (!shouldStop() && ended) ended();
    return 0;
  }
};

std::unique_ptr<VideoPlayback> VideoPlayback::open(const std::filesystem::path& path, int width, int height) {
  // The size limit keeps the picture at 8192 * 8192 * 3 = 201326592 bytes at most.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !mediaLibrariesLoaded()) return nullptr;
  auto s = std::make_unique<State>();
  s->format = openInput(path);
  if (!s->format) return nullptr;
  s->video = openStream(s->format.get(), AVMEDIA_TYPE_VIDEO, s->videoStream);
  if (!s->video) return nullptr;
  s->audio = openStream(s->format.get(), AVMEDIA_TYPE_AUDIO, s->audioStream);
  // Trouble with the sound does not fail the video: `audio` is emptied, and run() then ignores the
  // sound packets.
  if (s->audio && !s->converter.open(s->audio.get())) s->audio.reset();
  if (s->audio) {
    s->sound = SoundBuffer::create(PcmFormat{}, kMixRate * 4 * 2);  // two seconds ahead
    if (!s->sound) s->audio.reset();
  }
  s->width = width;
  s->height = height;
  s->picture.assign(static_cast<size_t>(width) * height * 3, 0);
  std::unique_ptr<VideoPlayback> v(new VideoPlayback);
  v->state_ = std::move(s);
  return v;
}

// The playback thread works on the State by reference, so it must be finished before the State
// goes.
VideoPlayback::~VideoPlayback() { stop(); }

bool VideoPlayback::start(FrameSink frame, std::function<void()> ended) {
  State& s = *state_;
  if (s.thread.running()) return false;
  s.sink = std::move(frame);
  s.ended = std::move(ended);
  // Set before the thread starts, as playSound relies on the notice to be woken.
  if (s.sound) s.sound->setNotice([&s] { s.wake(); });
  return s.thread.start([&s] { return s.run(); });
}

void VideoPlayback::stop() {
  State& s = *state_;
  {
    std::lock_guard guard(s.lock);
    // Set under the lock, so a thread about to wait cannot miss it. Nothing sets it back to false.
    s.stopping = true;
    s.changed.notify_all();
  }
  // The thread writes to the sound buffer, so it has to be gone before the buffer is stopped and
  // loses its notice, which refers to this State.
  s.thread.join();
  if (s.sound) {
    s.sound->stop();
    s.sound->setNotice(nullptr);
  }
}

bool VideoPlayback::active() const { return state_->thread.running(); }

}  // namespace platform
