// The message window's tags (MSGOPEN, MSGCLOSE, BR, P, FONT, /FONT, LOCATE), the choice and text
// input tags, and the window as the typing loop, the game loop, the mode switch, choices and text
// input reach it (TextWindow).
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/scene/colour.h"
#include "engine/scene/history_view.h"
#include "engine/scene/message_tags.h"
#include "engine/scene/message_window.h"
#include "engine/scene/message_window_markup.h"
#include "engine/scene/message_window_texts.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/choice.h"
#include "engine/script/input.h"
#include "engine/script/input_events.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/script/reader.h"
#include "engine/script/registration.h"
#include "engine/script/text_input.h"
#include "engine/script/waits.h"
#include "engine/core/report.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"
#include "engine/engine.h"

namespace {

MessageWindow& window() { return *engine().messageWindow; }
bool haveWindow() { return engine().messageWindow != nullptr; }

int32_t next() {
  setCommandCode(code::Next);
  return 1;
}

}  // namespace

int32_t tagMsgOpen(Engine& engine, char* tagText) {
  trace(TraceLevel::Info, msgwin::WindowTrace, msgwin::Opened);
  MessageWindow& w = *engine.messageWindow;
  if (const char* p = findKey(tagText, "TYPE=")) {
    if (!w.selectType(readValue(p, nullptr))) trace(TraceLevel::Error, "%s", msgwin::NoSuchType);
  }
  if (const char* p = findKey(tagText, "BORDER=")) w.setMargin(readValue(p, nullptr));
  if (const char* p = findKey(tagText, "BGCOLOR=")) {
    std::string text = *p == '"' ? std::string() : rawToken(p);
    if (*p == '"') {
      char value[256];
      readValue(p, value);
      text = value;
    }
    if (!text.empty() && text[0] == '#') {
      uint32_t colour = 0;
      if (!parseColour(text, colour)) return next();  // a bad colour ends the tag
      w.setColour(colour);
    } else {
      w.setColour(engine.messageSettings.msgBkColor.load());
    }
  }
  w.setOpen(true);
  return next();
}

int32_t tagMsgClose(Engine& engine, char*) {
  trace(TraceLevel::Info, msgwin::WindowTrace, msgwin::Closed);
  MessageWindow& w = *engine.messageWindow;
  w.setOpen(false);
  copyPixels(engine.pictures.ScreenPicture, engine.pictures.SnapshotPicture);
  w.resetPageText();
  w.cursor() = TextCursor{};
  markDirty(nullptr);
  engine.pageWait.forget();
  return next();
}

int32_t tagBr(Engine& engine, char*) {
  engine.messageWindow->lineBreak();
  return next();
}

int32_t tagFont(Engine& engine, char* tagText) {
  if (!applyFontTag(*engine.messageWindow, tagText)) return next();
  engine.messageWindow->appendPageText(std::string("<") + tagText + ">");
  return next();
}

int32_t tagFontEnd(Engine& engine, char*) {
  MessageWindow& w = *engine.messageWindow;
  w.resetFont();
  // The page keeps its text: a redraw or the history entry would otherwise lose what came before
  // the tag. The default font's markup replays the return to it at this place.
  w.appendPageText(w.defaultMarkup());
  w.restoreCharDelay();
  return next();
}

int32_t tagLocate(Engine& engine, char* tagText) {
  TextCursor& c = engine.messageWindow->cursor();
  applyLocate(tagText, c);
  trace(TraceLevel::Info, msgwin::Locate, static_cast<unsigned>(c.x), static_cast<unsigned>(c.y));
  setCommandCode(code::Next);
  return 0;
}

namespace {

// The engine's message window as the script engine sees it. Registration has made the window, so
// only the queries that may come before it check for it.
class MessageTextWindow : public TextWindow {
 public:
  bool isOpen() override { return haveWindow() && window().isOpen(); }
  uint32_t charDelay() override { return haveWindow() ? window().charDelay() : 0; }
  bool typeCharacter(const char* ch, int length, const char*) override {
    bool wrappedOver = window().typeCharacter(ch, length);
    return wrappedOver || window().belowTextArea();
  }
  void resetPageText() override { window().resetPageText(); }
  void appendPageText(const char* text) override { window().appendPageText(text); }
  // The interpreter redraws the frame after every step of a background transition and after mode
  // changes; a closed window has no frame, and drawing its background would undo the transition.
  void redrawFrame(int part) override {
    if (window().isOpen()) window().drawFrame(part);
  }
  void redrawText() override { window().redrawPage(); }
  void advanceClickMark() override { window().stepClickMark(); }
  void setOpen(bool open) override { window().setOpen(open); }
  void resetTextPosition() override { window().cursor() = TextCursor{}; }
  void historyTick() override { ::historyTick(); }

  void textRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) override {
    BlitRect r = window().textRect();
    x = r.x, y = r.y, w = r.w, h = r.h;
  }
  void setTextRect(int32_t x, int32_t y, int32_t w, int32_t h) override { window().setTextRect({x, y, w, h}); }
  int32_t margin() override { return window().margin(); }
  int32_t lineHeight() override { return window().fontSize(); }
  void textPosition(int32_t& x, int32_t& y) override {
    x = window().cursor().x;
    y = window().cursor().y;
  }
  void setTextPosition(int32_t x, int32_t y) override { window().setTextPosition(x, y); }
  void drawText(const char* text) override {
    for (const char* p = text; *p;) {
      int length = characterLength(p);
      window().drawRun(p, length);
      p += length;
    }
  }
  void clearText() override { window().clearText(); }
  void setPageText(const char* text) override { window().setPageText(text); }
  void setPageStart(int32_t x, int32_t y) override { window().setPageStart(x, y); }
  void invert(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t mask) override {
    if (w <= 0 || h <= 0 || x + w <= 0 || y + h <= 0) return;  // nothing of it lies on the screen
    BlitRect r{x, y, w, h};
    engine().pictures.ScreenPicture.invert(&r, mask);
  }

  bool buttonClick(int x, int y) override { return messageWindowButtonClick(x, y); }
  // The back-to-title command is not connected to the window yet: it stays as it is.
  void resetForTitle() override {}
};
MessageTextWindow messageTextWindow;  // holds nothing: one serves every engine

void raiseFlag(int32_t InputFlags::*flag) {
  engine().input.change([](InputFlags& f, void* m) { f.*(*static_cast<int32_t InputFlags::**>(m)) = 1; }, &flag);
}

// The UI thread leaves the history view with the game thread parked at a safe point, since the
// view's state belongs to the game thread.
void leaveHistoryFromUi() {
  pauseGameThread(1000);
  leaveHistoryView();
  setPauseRequest(0);
}

}  // namespace

bool messageWindowButtonClick(int32_t x, int32_t y) {
  if (!haveWindow() || !window().isSkinned() || !window().isOpen()) return false;
  bool history = getMode() == mode::History;
  switch (window().hitTestSystemButton(x, y)) {
    case SysMenu:
      if (history) leaveHistoryFromUi();
      engine().windowHost->systemMenu();
      return false;
    case HistoryBack:
      raiseFlag(&InputFlags::historyBack);
      return false;
    case HistoryForward:
      raiseFlag(&InputFlags::historyForward);
      return false;
    case QuickSave:
      engine().windowHost->quickSave();
      return true;
    case QuickLoad:
      engine().windowHost->quickLoad();
      return true;
    case HideWindow:
      if (history) leaveHistoryFromUi();
      engine().windowHost->hideWindow();
      return true;
    case SkipText:
      if (history) {
        raiseFlag(&InputFlags::viewCancel);  // the history view's own command: it ends the view
      } else {
        engine().input.clear();
        raiseFlag(&InputFlags::skipMode);
      }
      return true;
    default:
      return false;
  }
}

void registerMessageTags() {
  // Start-up normally has made the pictures and the window of the kind MSGWND= chose by now; a
  // start without them gets the screen pictures and a built-in window with the project's sheet.
  if (!engine().pictures.ScreenPicture.valid()) createEnginePictures();
  if (!haveWindow()) createMessageWindow(false);
  if (!engine().pictures.PartsSheet.valid()) loadPartsSheet(window().isSkinned());

  installTagHandlers(TagGroup::Message);

  engine().textWindow.install(messageTextWindow);
  listenToHistory();
}

int32_t tagTalk(Engine& engine, char* t) {
  if (const char* p = findKey(t, "SRC=")) {
    char name[256] = {};
    readValue(p, name);
    if (engine.messageWindow) {
      MessageWindow& window = *engine.messageWindow;
      window.setVoiceName(name);
      const InputFlags flags = engine.input.flags();
      bool skipping = engine.state.textSkipFlag.load() != 0 || flags.skipMode != 0 || flags.skipKey != 0;
      if (!skipping && engine.sound.voiceVolume.load() != 0 && !window.voiceName().empty())
        engine.soundControl->playVoice(window.voiceName().c_str(), window.playId().c_str());
    }
  }
  setCommandCode(code::Next);
  return 0;
}
