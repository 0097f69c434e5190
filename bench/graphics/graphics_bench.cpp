// Cost of the graphics library over full 800 × 600 frames: every blit mode, the row blend both
// ways, the stretch, and the image loaders. Every result is also given as a ratio to a memcpy of
// the frame ("x_memcpy"), the loaders also to libjpeg-turbo decoding the same JPEG on its own
// ("x_DecodeJpeg").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/support/ratio_report.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "tests/graphics/image_fixtures.h"

namespace {

// A frame is 800 × 3 × 600 = 1,440,000 bytes, the same amount as kFrameBytes in ratio_report.cpp;
// with another size here, "x_memcpy" would compare frames of different sizes.
constexpr int32_t kWidth = 800, kHeight = 600;

// The data shared by all benchmarks of this file. The blits and row blends write into dst and
// nothing refills it, so each iteration starts from what the last one left there.
struct Frames {
  Picture src, dst, under;
  gfx_test::Image image;
  std::vector<uint8_t> jpeg, grd, pdt10;
  Frames() {
    initLibrary(true, kWidth, kHeight);
    image = gfx_test::photoImage(kWidth, kHeight, true);
    for (Picture* p : {&src, &dst, &under}) p->create(kWidth, kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
      std::memcpy(src.pixelAt(0, y), image.at(0, y), 3 * kWidth);
      // Grey rows from 0x60 to 0x66, repeating every seven rows: row 8 gets 0x60 + 1 = 0x61.
      std::memset(dst.pixelAt(0, y), 0x60 + y % 7, 3 * kWidth);
      std::memset(under.pixelAt(0, y), 0x30, 3 * kWidth);
    }
    // The alpha plane must exist before the copy below, which moves it as one block and so relies
    // on rows of exactly kWidth bytes without padding.
    src.allocAlpha();
    std::memcpy(src.alpha(), image.alpha.data(), image.alpha.size());
    // A key colour at (0, 0) and wherever the sprite is transparent, as in a character picture.
    for (int32_t i = 0; i < kWidth * kHeight; ++i)
      if (image.alpha[static_cast<size_t>(i)] == 0) std::memset(src.pixels() + (i / kWidth) * src.stride() + 3 * (i % kWidth), 0, 3);
    // The streams are made from image, not src, so the pixels blackened above keep their photo
    // colours here. The GRD wraps these same JPEG bytes, which keeps LoadGrd comparable with
    // LoadJpeg and DecodeJpeg.
    jpeg = gfx_test::encodeJpeg(image, 90);
    grd = gfx_test::writeGrd(jpeg, gfx_test::encodeGrdAlpha(image.alpha, kWidth, kHeight));
    pdt10 = gfx_test::encodePdt10(image);
  }
};

// Built on the first call. The benchmarks call it before their timed loops, so the encoding is not
// measured.
Frames& frames() {
  static Frames f;
  return f;
}

const BlitRect kFrame{0, 0, kWidth, kHeight};

void blitMode(benchmark::State& state, uint32_t mode) {
  Frames& f = frames();
  // Repeated for each benchmark because the constructor of Frames runs only once.
  initLibrary(true, kWidth, kHeight);
  for (auto _ : state) {
    // Every mode is handed the under picture, so the calls differ in nothing but the mode word.
    blit(f.dst, kFrame, f.src, kFrame, mode, &f.under);
    benchmark::ClobberMemory();
  }
}

void BlitCopy(benchmark::State& s) { blitMode(s, blt::Copy); }
void BlitKey(benchmark::State& s) { blitMode(s, blt::Key); }
void BlitKeySmooth(benchmark::State& s) { blitMode(s, blt::KeySmooth); }
void BlitKeyLuma(benchmark::State& s) { blitMode(s, blt::KeyLuma); }
void BlitKeyEdge(benchmark::State& s) { blitMode(s, blt::KeyEdge); }
void BlitTint(benchmark::State& s) { blitMode(s, blt::Tint | 0x15); }
void BlitWhiten(benchmark::State& s) { blitMode(s, blt::Whiten | 0x80); }
void BlitBlend(benchmark::State& s) { blitMode(s, blt::Blend | 0x80); }
void BlitAlpha(benchmark::State& s) { blitMode(s, blt::Alpha); }
void BlitKeyBlend(benchmark::State& s) { blitMode(s, blt::KeyBlend | 0x80); }
void BlitKeyScreen(benchmark::State& s) { blitMode(s, blt::KeyScreen); }

void rowBlendFrame(benchmark::State& state, RowBlend routine) {
  Frames& f = frames();
  for (auto _ : state) {
    // The length is in bytes, 2400 a row, not in pixels. Taking each row's address from pixelAt
    // keeps the loop independent of the stride.
    for (int32_t y = 0; y < kHeight; ++y) routine(f.dst.pixelAt(0, y), f.src.pixelAt(0, y), 3 * kWidth, 0x80);
    benchmark::ClobberMemory();
  }
}
void RowBlendPlain(benchmark::State& s) { rowBlendFrame(s, blendRowPlain); }
void RowBlendVector(benchmark::State& s) { rowBlendFrame(s, blendRowVector); }

// A 400 × 300 picture stretched over the whole frame.
void BlitStretch(benchmark::State& state) {
  Frames& f = frames();
  for (auto _ : state) {
    // The small picture is the top left quarter of src, 800 / 2 by 600 / 2, so no second source is
    // needed.
    blit(f.dst, {0, 0, kWidth - 1, kHeight - 1}, f.src, {0, 0, kWidth / 2, kHeight / 2}, blt::Copy, nullptr);
    benchmark::ClobberMemory();
  }
}

// libjpeg-turbo alone: the stream decoded to red, green, blue rows in one buffer.
void DecodeJpeg(benchmark::State& state) {
  Frames& f = frames();
  // Allocated outside the loop, so only the decoding is timed.
  std::vector<uint8_t> out(3 * static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    // The error manager must be set before jpeg_create_decompress, which already reports through
    // it. The standard one ends the process on a fatal error, hence no checks below.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.jpeg.data(), static_cast<unsigned long>(f.jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The library advances output_scanline with each row read, which also moves the target: row 2
    // starts at byte 4800.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.data() + 3 * static_cast<size_t>(kWidth) * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
}

void loadWith(benchmark::State& state, int (*decoder)(Picture&, const uint8_t*, size_t), const std::vector<uint8_t>& data) {
  Picture p;
  for (auto _ : state) {
    // A decoder returns 0 on failure. The run is then marked as an error, and RatioReporter adds
    // no ratios to it.
    if (decoder(p, data.data(), data.size()) == 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(p.pixels());
  }
}
void LoadJpeg(benchmark::State& s) { loadWith(s, decodeJpeg, frames().jpeg); }
void LoadGrd(benchmark::State& s) { loadWith(s, decodeGrd, frames().grd); }
void LoadPdt10(benchmark::State& s) { loadWith(s, decodePdt10, frames().pdt10); }

}  // namespace

BENCHMARK(BlitCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitKeySmooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitKeyLuma)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitKeyEdge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitTint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitWhiten)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitKeyBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitKeyScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(RowBlendPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(RowBlendVector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitStretch)->Unit(benchmark::kMicrosecond);
// Keep this ahead of the Load benchmarks: RatioReporter looks up the baseline's time as each run
// is reported, so a loader reported before it, or with it filtered out, gets no "x_DecodeJpeg".
BENCHMARK(DecodeJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadGrd)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadPdt10)->Unit(benchmark::kMicrosecond);

// The loaders are also measured against libjpeg-turbo alone.
int main(int argc, char** argv) { return bench::runWithRatios(argc, argv, {{"Load", "DecodeJpeg"}}); }
