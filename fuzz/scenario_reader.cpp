// Runs arbitrary bytes as a scenario: the reader's steps, the attribute reader, labels and the
// variable and condition tags, until the script stops or a step budget is used up.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/registration.h"
#include "engine/storage/scenario_file.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    platform::setVirtualClock(true);
    return true;
  }();
  (void)ready;
  Engine fresh;  // every input starts from a new engine
  buildTagTable();
  registerScriptTags();
  auto block = std::make_unique<ResourceBlock>();
  block->bytes.assign(data, data + size);
  block->bytes.push_back(0);
  block->size = size;
  foldScenarioCase(reinterpret_cast<char*>(block->bytes.data()), size, "FUZZ.TXT");
  setScenarioText(std::move(block));
  buildLabelIndex();
  setState(code::Next, mode::Script);
  for (int step = 0; step < 20000 && getCommandCode() != code::Stopped; ++step) {
    uint16_t c = getCommandCode();
    // Jumps to other files and waits for the player end the run here: there is no game folder.
    if (c == code::Open || c == code::Wait || c == code::P || c == code::Test) break;
    dispatchStep();
  }
  return 0;
}
