/*
 * Gives message tests a small game and a running engine, and lets them drive it one step at a
 * time. A tag's text goes into the command buffer, the state is set to its code and one step is
 * dispatched; runWhile then carries on a tag that waits. Input and pictures live in the global
 * engine, so SetUp and TearDown reset what a test may leave behind.
 */
#include "tests/message/message_test_support.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/history_view.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/choice.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/storage/message_history.h"
#include "engine/storage/resources.h"
#include "tools/parts_sheet/parts_sheet.h"
#include "engine/engine.h"

// Copies the block's bytes into out; when the image is not found, out stays as it was.
bool lookUpGameImage(const char* name, void*, int record, std::vector<uint8_t>& out) {
  auto block = readResourceBlock(name, resourceKind::Image, record != 0);
  if (!block) return false;
  out.assign(block->data(), block->data() + block->size);
  return true;
}

void MessageTest::SetUp() {
  GameFixture::simple(game, "");
  script = std::make_unique<ScriptHarness>(game, [] {
    initLibrary(false, 640, 480);
    createEnginePictures();
    // Draws into a picture that createEnginePictures has to have made first.
    drawPartsSheet(engine().pictures.PartsSheet, SheetLayout::Builtin);
    engine().messageWindow.reset();
    registerMessageTags();
  });
  clearHistory();
  engine().input.clear();
  engine().input.setPointerPosition(0, 0);
  engine().choice.abandon();
  engine().input.windowActive = 1;
  engine().messageSettings.msgTrans = 1;
  setState(code::Next, 4);
}

void MessageTest::TearDown() {
  // Leaves the view while the window and the script still exist.
  if (historyViewActive()) leaveHistoryView();
  engine().input.clear();
  clearHistory();
  engine().messageWindow.reset();
  script.reset();
}

int32_t MessageTest::tag(const std::string& utf8Tag) {
  std::string text = sjis(utf8Tag);
  // For a tag without attributes find gives npos, and substr then takes the whole text as the
  // name.
  std::string name = text.substr(0, text.find(' '));
  uint16_t c = engine().tags.names.at(name);
  engine().state.commandBuffer.fill(0);
  // Copying at most size - 1 bytes into the zeroed buffer keeps a final zero.
  std::memcpy(engine().state.commandBuffer.data(), text.data(), std::min(text.size(), engine().state.commandBuffer.size() - 1));
  setState(c, 4);
  return dispatchStep();
}

int MessageTest::runWhile(uint16_t c, int maxSteps) {
  int steps = 0;
  // A change of mode ends the loop too, as when a page wait opens the history view.
  while (getCommandCode() == c && getMode() == 4 && steps < maxSteps) {
    dispatchStep();
    ++steps;
  }
  return steps;
}

void MessageTest::type(const std::string& utf8Run) {
  std::string text = sjis(utf8Run);
  engine().state.commandBuffer.fill(0);
  std::memcpy(engine().state.commandBuffer.data(), text.data(), text.size());
  engine().state.typingOffset = 0;
  engine().state.textSkipFlag = 1;  // the whole run in one step
  setState(code::TypeText, 4);
  runWhile(code::TypeText);
  engine().state.textSkipFlag = 0;
}

void MessageTest::paintScene(uint32_t colour) {
  engine().pictures.ScreenPicture.fill(nullptr, colour);
  engine().pictures.SnapshotPicture.fill(nullptr, colour);
}

// The function pointer travels as the context argument, so only lambdas without captures fit.
void MessageTest::raise(void (*change)(InputFlags&)) {
  engine().input.change([](InputFlags& f, void* c) { reinterpret_cast<void (*)(InputFlags&)>(c)(f); },
              reinterpret_cast<void*>(change));
}

uint32_t MessageTest::pixel(const Picture& p, int32_t x, int32_t y) {
  const uint8_t* d = p.pixelAt(x, y);
  // The lowest byte comes first in memory: 60 40 20 reads as 0x204060.
  return d[0] | (d[1] << 8) | (static_cast<uint32_t>(d[2]) << 16);
}
