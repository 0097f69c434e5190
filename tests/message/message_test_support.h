// A message window on the engine's own pictures with the project's parts sheet, driven by running
// tag texts through the dispatcher one step at a time on a virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "tests/support/script_harness.h"

// The image lookup of a game in folder mode: the file of kind image from the game's folders.
bool lookUpGameImage(const char* name, void*, int record, std::vector<uint8_t>& out);

class MessageTest : public ::testing::Test {
 public:
  static uint32_t pixel(const Picture& p, int32_t x, int32_t y);  // 0xRRGGBB

 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts the tag text (UTF-8, without "<" and ">") into the command buffer under its tag's code
  // and runs one dispatcher step. Returns the step's result.
  int32_t tag(const std::string& utf8Tag);
  // Runs steps of the current code until it changes or `maxSteps` ran; returns the steps run.
  int runWhile(uint16_t code, int maxSteps = 100000);
  // Types a text run (UTF-8) to its end, as the reader hands it over.
  void type(const std::string& utf8Run);

  // Every pixel of the screen and the snapshot becomes `colour` (0xRRGGBB).
  void paintScene(uint32_t colour);

  static void raise(void (*change)(InputFlags&));

  GameFixture game;
  std::unique_ptr<ScriptHarness> script;
};
