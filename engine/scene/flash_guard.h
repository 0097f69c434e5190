// The safe mode's limit on flashes of the whole screen, whatever makes them: cuts between light
// and dark backgrounds, buffer copies, transitions without a fade. Every presented frame passes
// through it; it measures the frame's mean brightness and, once three flashes (six opposing
// changes of a tenth of the range) were shown within the last second, holds the next change back
// to a small step and lets it through as a short fade when the second has passed. It changes only
// what reaches the window: the screen picture, and so the script and its timing, stay as they are.
// Game thread.
#pragma once
#include <cstdint>
#include <deque>

#include "engine/graphics/picture.h"
#include "engine/script/engine_state.h"

// The flash measure: a change of the mean brightness (0 to 255) of at least this much is one of
// the two halves of a flash.
constexpr double kFlashSwing = 25.5;
constexpr int32_t kSafeFadeMs = 200;  // how long a held-back change takes to reach the window

class FlashGuard {
 public:
  // Presents the box (corners) of `screen` through the guard, with what is still held back.
  void present(const Picture& screen, CornerRect box);
  // A change is still on its way to the window: the next turn should present again.
  bool fading() const { return !pending_.empty(); }
  // Forgets what was shown (the mode was turned off): the next frame is taken as it is.
  void reset();
  bool active() const { return shown_.pixels() != nullptr; }

 private:
  // The brightness state of what was shown, as the flash measure follows it.
  void follow(double level, uint32_t now);
  // Whether showing a frame of `level` would begin one more opposing change than allowed.
  bool overBudget(double level, uint32_t now);

  Picture shown_;        // the frame the window shows
  CornerRect pending_;   // where the window does not show the screen yet
  uint32_t fadeStart_ = 0;
  bool fadeStarted_ = false;
  double anchor_ = 0;    // the brightness the next change is measured from
  int direction_ = 0;    // of the last change: 1 brighter, -1 darker, 0 none yet
  std::deque<uint32_t> swings_;  // times of the opposing changes of the last second
};

// The mean brightness of `picture` (0 to 255), where the box `from` comes from `inside`; every
// fourth pixel of every fourth row.
double meanBrightness(const Picture& picture, const Picture& inside, CornerRect from);
