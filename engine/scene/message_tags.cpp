// The message window's tags (MSGOPEN, MSGCLOSE, BR, P, FONT, /FONT, LOCATE), the choice and text
// input tags, and the interpreter hooks through which the typing loop, the game loop and the mode
// switch reach the window.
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
#include "engine/script/hooks.h"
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
  w.resetPageText();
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

// Interpreter hooks.
bool hookWindowIsOpen() { return haveWindow() && window().isOpen(); }
uint32_t hookCharDelay() { return haveWindow() ? window().charDelay() : 0; }
bool hookTypeCharacter(const char* ch, int length, const char*) { return window().typeCharacter(ch, length); }
void hookStoreTextPosition() {}  // the window keeps its text position itself
void hookResetPageText() { window().resetPageText(); }
void hookAppendPageText(const char* text) { window().appendPageText(text); }
// The interpreter redraws the frame after every step of a background transition and after mode
// changes; a closed window has no frame, and drawing its background would undo the transition.
void hookRedrawFrame(int part) {
  if (window().isOpen()) window().drawFrame(part);
}
void hookRedrawText() { window().redrawPage(); }
void hookAdvanceClickMark() { window().stepClickMark(); }
void hookSetWindowOpen(bool open) { window().setOpen(open); }
void hookResetTextPosition() { window().cursor() = TextCursor{}; }
void hookHistoryTick() { historyTick(); }

// What choices and text input draw with.
void accessTextRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  BlitRect r = window().textRect();
  x = r.x, y = r.y, w = r.w, h = r.h;
}
void accessSetTextRect(int32_t x, int32_t y, int32_t w, int32_t h) { window().setTextRect({x, y, w, h}); }
int32_t accessMargin() { return window().margin(); }
int32_t accessLineHeight() { return window().fontSize(); }
void accessTextPosition(int32_t& x, int32_t& y) {
  x = window().cursor().x;
  y = window().cursor().y;
}
void accessSetTextPosition(int32_t x, int32_t y) { window().setTextPosition(x, y); }
void accessDrawText(const char* text) {
  for (const char* p = text; *p;) {
    int length = characterLength(p);
    window().drawRun(p, length);
    p += length;
  }
}
void accessClearText() { window().clearText(); }
void accessSetPageText(const char* text) { window().setPageText(text); }
void accessInvert(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t mask) {
  if (w <= 0 || h <= 0 || x + w <= 0 || y + h <= 0) return;  // nothing of it lies on the screen
  BlitRect r{x, y, w, h};
  engine().pictures.ScreenPicture.invert(&r, mask);
}

void raiseFlag(int32_t InputFlags::*flag) {
  engine().input.change([](InputFlags& f, void* m) { f.*(*static_cast<int32_t InputFlags::**>(m)) = 1; }, &flag);
}

void call(void (*hook)()) {
  if (hook) hook();
}

// The UI thread leaves the history view with the game thread parked at a safe point, since the
// view's state belongs to the game thread.
void leaveHistoryFromUi() {
  pauseGameThread(1000);
  leaveHistoryView();
  setPauseRequest(0);
}

}  // namespace

SystemButtonHooks gSystemButtonHooks;

bool messageWindowButtonClick(int32_t x, int32_t y) {
  if (!haveWindow() || !window().isSkinned() || !window().isOpen()) return false;
  bool history = getMode() == mode::History;
  switch (window().hitTestSystemButton(x, y)) {
    case SysMenu:
      if (history) leaveHistoryFromUi();
      call(gSystemButtonHooks.systemMenu);
      return false;
    case HistoryBack:
      raiseFlag(&InputFlags::historyBack);
      return false;
    case HistoryForward:
      raiseFlag(&InputFlags::historyForward);
      return false;
    case QuickSave:
      call(gSystemButtonHooks.quickSave);
      return true;
    case QuickLoad:
      call(gSystemButtonHooks.quickLoad);
      return true;
    case HideWindow:
      if (history) leaveHistoryFromUi();
      call(gSystemButtonHooks.hideWindow);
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

  gHooks.windowIsOpen = hookWindowIsOpen;
  gHooks.charDelay = hookCharDelay;
  gHooks.typeCharacter = hookTypeCharacter;
  gHooks.storeTextPosition = hookStoreTextPosition;
  gHooks.resetPageText = hookResetPageText;
  gHooks.appendPageText = hookAppendPageText;
  gHooks.redrawWindowFrame = hookRedrawFrame;
  gHooks.redrawWindowText = hookRedrawText;
  gHooks.advanceClickMark = hookAdvanceClickMark;
  gHooks.setWindowOpen = hookSetWindowOpen;
  gHooks.resetTextPosition = hookResetTextPosition;
  gHooks.rehighlightChoice = rehighlightChoice;
  gHooks.markChoiceInterrupted = markChoiceInterrupted;
  gHooks.resetChoiceHighlight = resetChoiceHighlight;
  gHooks.historyTick = hookHistoryTick;

  gWindowAccess.textRect = accessTextRect;
  gWindowAccess.setTextRect = accessSetTextRect;
  gWindowAccess.margin = accessMargin;
  gWindowAccess.lineHeight = accessLineHeight;
  gWindowAccess.textPosition = accessTextPosition;
  gWindowAccess.setTextPosition = accessSetTextPosition;
  gWindowAccess.drawText = accessDrawText;
  gWindowAccess.clearText = accessClearText;
  gWindowAccess.setPageText = accessSetPageText;
  gWindowAccess.invert = accessInvert;

  gHistoryClearedHook = dropHistoryViewCopy;
  gWindowEventHooks.windowButtonClick = [](int x, int y) { return messageWindowButtonClick(x, y); };
}
