#include "tests/message/message_test_support.h"

#include <cstring>

#include "engine/graphics/blit.h"
#include "engine/scene/history_view.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/choice.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/storage/message_history.h"
#include "tools/parts_sheet/parts_sheet.h"

void MessageTest::SetUp() {
  GameFixture::simple(game, "");
  script = std::make_unique<ScriptHarness>(game, [] {
    initLibrary(false, 640, 480);
    createEnginePictures();
    drawPartsSheet(PartsSheet, SheetLayout::Builtin);
    gMessageWindow.reset();
    registerMessageTags();
  });
  clearHistory();
  clearInput();
  setPointerPosition(0, 0);
  resetChoice();
  resetPageWait();
  gWindowActive = 1;
  gMsgTrans = 1;
  setState(code::Next, 4);
}

void MessageTest::TearDown() {
  resetPageWait();
  if (historyViewActive()) leaveHistoryView();
  clearInput();
  clearHistory();
  gMessageWindow.reset();
  script.reset();
}

int32_t MessageTest::tag(const std::string& utf8Tag) {
  std::string text = sjis(utf8Tag);
  std::string name = text.substr(0, text.find(' '));
  uint16_t c = gTagTable.at(name);
  gEngine.commandBuffer.fill(0);
  std::memcpy(gEngine.commandBuffer.data(), text.data(), std::min(text.size(), gEngine.commandBuffer.size() - 1));
  setState(c, 4);
  return dispatchStep();
}

int MessageTest::runWhile(uint16_t c, int maxSteps) {
  int steps = 0;
  while (getCommandCode() == c && getMode() == 4 && steps < maxSteps) {
    dispatchStep();
    ++steps;
  }
  return steps;
}

void MessageTest::type(const std::string& utf8Run) {
  std::string text = sjis(utf8Run);
  gEngine.commandBuffer.fill(0);
  std::memcpy(gEngine.commandBuffer.data(), text.data(), text.size());
  gEngine.typingOffset = 0;
  gEngine.textSkipFlag = 1;  // the whole run in one step
  setState(code::TypeText, 4);
  runWhile(code::TypeText);
  gEngine.textSkipFlag = 0;
}

void MessageTest::paintScene(uint32_t colour) {
  ScreenPicture.fill(nullptr, colour);
  SnapshotPicture.fill(nullptr, colour);
}

void MessageTest::raise(void (*change)(InputFlags&)) {
  changeInput([](InputFlags& f, void* c) { reinterpret_cast<void (*)(InputFlags&)>(c)(f); },
              reinterpret_cast<void*>(change));
}

uint32_t MessageTest::pixel(const Picture& p, int32_t x, int32_t y) {
  const uint8_t* d = p.pixelAt(x, y);
  return d[0] | (d[1] << 8) | (static_cast<uint32_t>(d[2]) << 16);
}
