// How the game frame (BGR rows) is drawn into the window's pixels (32-bit XRGB): where it sits
// (aspect kept, black bars), how it is scaled, and which window pixels a changed rectangle of the
// frame touches, so that only those are drawn again. No window-system calls: tests and benchmarks
// run it on plain memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/update_region.h"

namespace platform {

// "sharp": nearest-neighbour up to the largest whole factor, then smoothed by area for the rest:
// the picture fills the window, and only window pixels that an edge between two game pixels
// crosses mix their colours. "pixel-exact whole factors": only
// whole factors, the rest is black. "smooth": one smooth filter over the whole way.
enum class ScaleMode { Sharp, WholeFactors, Smooth };

// The settings' names: "sharp", "whole", "smooth"; unknown names give Sharp.
ScaleMode scaleModeFromName(const std::string& name);
const char* scaleModeName(ScaleMode mode);

// Where the frame is drawn inside the window's drawable area, letterboxed and centred.
struct FrameBox {
  int x = 0, y = 0, w = 0, h = 0;
};

// The box for a game screen of gameW × gameH in an output of outW × outH pixels, aspect kept;
// with `integer`, the largest whole scale when the output holds the frame at least once.
FrameBox fitFrame(int outW, int outH, int gameW, int gameH, bool integer);
FrameBox fitFrame(int outW, int outH, int gameW, int gameH, ScaleMode mode);

// Converts output coordinates to game-screen coordinates through `box`, clamped into the screen;
// false when the point lies outside the picture (in the letterbox). The game pixel is the one
// drawn at the output pixel's centre.
bool outputToGame(const FrameBox& box, int gameW, int gameH, int ox, int oy, int& gx, int& gy);

// Packed BGR pixels to 32-bit XRGB (blue in the lowest byte); vectorised where the processor can.
void bgrToXrgb(const uint8_t* bgr, uint32_t* out, int pixels);

class FrameScaler {
 public:
  // Prepares drawing a gameW × gameH frame into `box` (window pixels) with `mode`.
  void configure(const FrameBox& box, int gameW, int gameH, ScaleMode mode);
  const FrameBox& box() const { return box_; }
  bool unscaled() const { return box_.w == gameW_ && box_.h == gameH_; }

  // The window pixels (absolute, within the box) that show the frame's rectangle `changed`.
  PixelRect outputRect(const PixelRect& changed) const;
  // Draws the window pixels of outputRect(changed) from `frame` (BGR rows of `frameStride` bytes)
  // into `out` (rows of `outPitch` bytes; its first byte is window pixel (outLeft, outTop), and it
  // holds at least that rectangle); returns the rectangle.
  PixelRect draw(const uint8_t* frame, int frameStride, const PixelRect& changed, uint8_t* out, int outPitch,
                 int outLeft = 0, int outTop = 0) const;

 private:
  // Per output column (or row): the two source pixels it blends and the weight of the second
  // (0 to 256; 0 means the first alone).
  struct Tap {
    int first, second, weight;
  };
  static std::vector<Tap> linearTaps(int outLen, int gameLen, int factor);
  static std::vector<Tap> coverageTaps(int outLen, int gameLen);
  static void outputSpan(const std::vector<Tap>& taps, int from, int to, int& begin, int& end);

  FrameBox box_;
  int gameW_ = 0, gameH_ = 0;
  std::vector<Tap> columns_, rows_;
};

}  // namespace platform
