// The transition record, the transition setting, the pacer and the choice of the transition kind.
#include <algorithm>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions_run.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "platform/clock.h"
#include "engine/engine.h"

namespace {
// These types default to SPEED=100, and the fast setting shortens their time instead of changing
// their step.
bool isTimedType(int32_t type) { return type == 3 || type == 4 || (type >= 16 && type <= 19); }
}  // namespace

bool skipActive() {
  const InputFlags flags = engine().input.flags();
  return flags.skipKey != 0 || flags.skipMode != 0;
}

TransitionParams parseTransitionParams(const char* tagText) {
  TransitionParams p;
  p.type = readNumberOr(tagText, "FADE=", 0);
  // The type has to be read first, because the defaults of STEP and SPEED depend on it.
  p.step = readNumberOr(tagText, "STEP=", p.type == 4 ? 4 : 16);
  p.speed = readNumberOr(tagText, "SPEED=", isTimedType(p.type) ? 100 : 1);
  if (p.speed == 0) p.speed = 1;
  p.from = readNumberOr(tagText, "FROM=", 0);
  p.to = readNumberOr(tagText, "TO=", 0);

  const TransitionSettings& settings = engine().transitions.settings;
  const int32_t setting = std::max(settings.user, settings.scenario);
  if (setting <= 0) {
    // Zeroing the whole type also drops the blit mode in its upper bits, so the switch becomes a
    // plain copy.
    p.type = 0;
  } else if (setting == 1) {  // fast
    // The default 100 becomes 20; 1 to 4 become 0, which start() raises to 1. Blinds (20 to 23)
    // take STEP steps, so they finish sooner with STEP halved, while a fade needs it doubled.
    if (isTimedType(p.type)) p.speed /= 5;
    else if (p.type >= 24 && p.type <= 27) p.step *= 2;
    else if ((p.type >> 2) == 5) p.step /= 2;
    else p.step *= 2;
  }
  return p;
}

void Pacer::begin(int32_t pacedSpeed, uint32_t stepCount) {
  start = platform::nowMs();
  speed = pacedSpeed;
  // afterStep divides by the step count, so it must not be 0.
  steps = std::max<uint32_t>(stepCount, 1);
}

void Pacer::afterStep(uint32_t done) const {
  if (speed < 5 || skipActive()) return;
  const uint64_t target = static_cast<uint64_t>(speed) * std::min(done, steps) / steps;
  // Unsigned subtraction keeps the difference right when the 32-bit clock value wraps.
  const uint32_t elapsed = platform::nowMs() - start;
  // With speed 100 and 4 steps, step 1 is due at 25 ms: at 10 ms elapsed it sleeps 15, at 21 it
  // returns at once.
  if (target < static_cast<uint64_t>(elapsed) + 5) return;
  platform::sleepMs(static_cast<uint32_t>(target - elapsed));
}

uint32_t elapsedMs(const TransitionRun& run) { return platform::nowMs() - run.startMs; }

void endTransition(TransitionRun& run) {
  run.step = nullptr;
  run.progress = 0;
  run.previous = 0;
  run.done = 0;
  run.order.clear();
  setCommandCode(code::Next);
}

// The plain copy shows whatever the last step left uncovered, ignoring the type's blit mode.
void endWithCopy(TransitionRun& run) {
  copyPixels(*run.dst, *run.src);
  markAll();
  endTransition(run);
}

void awaitNextFrame() { platform::sleepMs(1); }

void paceStep(TransitionRun& run) {
  // Counted before pacing, so the last step also waits, until the full speed has passed.
  ++run.done;
  run.pacer.afterStep(run.done);
}

// The pictures are kept by pointer and must outlive the transition. The kind's start function runs
// last, since it relies on the clamped parameters and cleared counters.
void Transitions::start(const TransitionParams& params, Picture& dst, const Picture& src, Picture& old,
                        bool fromBackground) {
  TransitionRun& run = run_;
  run.order.clear();
  run.params = params;
  run.dst = &dst;
  run.src = &src;
  run.old = &old;
  run.fromBackground = fromBackground;
  run.mode = static_cast<uint32_t>(params.type);
  run.width = sceneWidth();
  run.height = sceneHeight();
  getViewRect(run.viewLeft, run.viewTop, run.viewRight, run.viewBottom);
  run.startMs = platform::nowMs();
  run.progress = 0;
  run.previous = 0;
  run.done = 0;
  run.step = nullptr;
  // A step below 1 would never end a fade or divide by zero, and one beyond the screen only
  // multiplies the work; a speed below 1 (SPEED=1 in the fast setting) would divide by zero.
  run.params.step = std::clamp(run.params.step, 1, std::max({run.width, run.height, 1}));
  run.params.speed = std::max(run.params.speed, 1);

  const uint32_t lowByte = run.mode & 0xFF;
  if (lowByte < 16) {
    startFirstGroup(run);
    return;
  }
  // Bits 2 to 6 select the group, bits 0 and 1 its variant: type 37 is group 9, variant 1.
  const int group = static_cast<int>((run.mode >> 2) & 31);
  if ((group >= 4 && group <= 9) || group == 13 || group == 14) startBandGroup(run, group);
  else if (group == 10 || group == 11) startZoomGroup(run, group);
  else if (group == 12) startClockWipe(run);
  else startImmediate(run);
}

void Transitions::step() {
  if (run_.step == nullptr) {
    setCommandCode(code::Next);
    return;
  }
  run_.step(run_);
}

// A later step() finds no step function and just sets the command code.
void Transitions::cancel() {
  run_.step = nullptr;
  run_.progress = 0;
  run_.previous = 0;
  run_.done = 0;
  run_.order.clear();
}
