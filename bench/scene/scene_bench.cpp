// The cost of one step of every transition on an 800 × 600 screen, for BACKGROUND and for CHAR
// (alpha-blended) transitions, and of recomposing the scene with three sprites. The engine clock
// runs in virtual mode, so the waits of paced and timed transitions cost nothing here and the
// timed ones stay in their middle.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "tests/graphics/image_fixtures.h"

namespace {

void fillNoise(Picture& picture, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < picture.height(); ++y) {
    uint8_t* p = picture.pixelAt(0, y);
    for (int32_t i = 0; i < 3 * picture.width(); ++i) p[i] = static_cast<uint8_t>(rng());
  }
}

void setUpScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::setVirtualClock(true);
  engine().config.screenWidth = 800;
  engine().config.screenHeight = 600;
  initLibrary(true, 800, 600);
  createEnginePictures();
  fillNoise(engine().pictures.ScreenPicture, 1);
  copyPixels(engine().pictures.BackLayer, engine().pictures.ScreenPicture);
  copyPixels(engine().pictures.SnapshotPicture, engine().pictures.ScreenPicture);
  fillNoise(engine().pictures.ScenePicture, 2);
}

TransitionParams paramsFor(int32_t type) {
  TransitionParams p;
  p.type = type;
  const int32_t low = type & 0xFF;
  p.step = low == 4 ? 4 : 16;
  // The fades by time never reach their end while measured; the timed slides move about a pixel
  // per step (their frames scroll the whole screen however far they move).
  p.speed = (low == 3 || low == 4) ? 100000000 : (low >= 36 && low <= 39) ? 600 : 1;
  return p;
}

void transitionStepCost(benchmark::State& state, int32_t type) {
  setUpScreen();
  const bool charTransition = type >= 0x800;
  if (charTransition) engine().pictures.ScenePicture.allocAlphaOpaque();
  const TransitionParams params = paramsFor(type);
  engine().transitions.cancel();
  engine().transitions.start(params, engine().pictures.ScreenPicture, engine().pictures.ScenePicture, engine().pictures.BackLayer, !charTransition);
  for (auto _ : state) {
    engine().transitions.step();
    if (!engine().transitions.running()) {
      state.PauseTiming();
      engine().transitions.start(params, engine().pictures.ScreenPicture, engine().pictures.ScenePicture, engine().pictures.BackLayer, !charTransition);
      state.ResumeTiming();
    }
  }
  engine().transitions.cancel();
}

std::map<std::string, std::vector<uint8_t>> sprites;

bool serveSprite(const char* name, void*, int, std::vector<uint8_t>& out) {
  const auto found = sprites.find(name);
  if (found == sprites.end()) return false;
  out = found->second;
  return true;
}

void recomposeWithThreeSprites(benchmark::State& state) {
  setUpScreen();
  const gfx_test::Image sprite = gfx_test::photoImage(300, 560, true);
  const std::vector<uint8_t> grd =
      gfx_test::writeGrd(gfx_test::encodeJpeg(sprite, 90), gfx_test::encodeGrdAlpha(sprite.alpha, 300, 560));
  for (const char* name : {"A.GRD", "B.GRD", "C.GRD"}) sprites[name] = grd;
  setImageLookup(serveSprite, nullptr, "");
  engine().sprites.removeCharacter(nullptr);
  engine().sprites.addCharacter({"A", 0, 300, "A.GRD"}, 0);
  engine().sprites.addCharacter({"B", 250, 300, "B.GRD"}, 0);
  engine().sprites.addCharacter({"C", 500, 300, "C.GRD"}, 0);
  for (auto _ : state) recomposeScene();
  engine().sprites.removeCharacter(nullptr);
  setImageLookup(nullptr, nullptr, "");
}

const bool registered = [] {
  for (int32_t type = 0; type < 60; ++type) {
    benchmark::RegisterBenchmark(("TransitionStep/BACKGROUND/" + std::to_string(type)).c_str(), transitionStepCost,
                                 type)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("TransitionStep/CHAR/" + std::to_string(type)).c_str(), transitionStepCost,
                                 0x7800 + type)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("RecomposeScene/ThreeSprites", recomposeWithThreeSprites)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
