// What the script engine asks of the message window: typing, the page text, redraws and the
// click mark, the history view's turn, what choices and text input draw with, the window's own
// buttons and the back-to-title reset. The scene library's message window implements it. Calls
// come from the game thread, except buttonClick (UI thread) and resetForTitle (UI thread while
// the game thread is paused). Without a window the null one shows nothing: the script runs on.
#pragma once
#include <cstdint>

class TextWindow {
 public:
  virtual ~TextWindow() = default;

  // --- typing and the page ---
  virtual bool isOpen() = 0;
  virtual uint32_t charDelay() = 0;  // ms between typed characters
  // Types one character (1 or 2 bytes) at the text position: breaks the line first when the
  // window says so (`rest` is the text after the character), appends it to the page text and
  // draws it. True when the page is full: the character wrapped below the last line, or stands on
  // a line below it.
  virtual bool typeCharacter(const char* ch, int length, const char* rest) = 0;
  virtual void resetPageText() = 0;  // back to the default font markup
  virtual void appendPageText(const char* text) = 0;
  // Redraws the frame part `part` (framePart, frame_parts.h).
  virtual void redrawFrame(int part) = 0;
  virtual void redrawText() = 0;
  virtual void advanceClickMark() = 0;
  virtual void setOpen(bool open) = 0;  // hide or show without a transition
  virtual void resetTextPosition() = 0;
  // One turn of the history view, which shows the history in the window (modes 0, 1, 6).
  virtual void historyTick() = 0;

  // --- what choices and text input draw with; rectangles are origin and size on the screen ---
  virtual void textRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) = 0;
  virtual void setTextRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual int32_t margin() = 0;
  virtual int32_t lineHeight() = 0;  // the font size
  virtual void textPosition(int32_t& x, int32_t& y) = 0;
  virtual void setTextPosition(int32_t x, int32_t y) = 0;
  virtual void drawText(const char* text) = 0;  // character by character at the text position
  virtual void clearText() = 0;
  virtual void setPageText(const char* text) = 0;
  // Where a redraw of the page starts (text position); resetting the page text returns it to 0, 0.
  virtual void setPageStart(int32_t x, int32_t y) = 0;
  // Inverts the channels of `channelMask` (1 blue, 2 green, 4 red) in the screen picture.
  virtual void invert(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t channelMask) = 0;

  // --- the UI thread ---
  // A left release at (x, y) while the script or the history view runs: the window's own buttons
  // (system menu, history, quick save and load, hide, skip). True when a button used the click,
  // so that no plain click follows.
  virtual bool buttonClick(int x, int y) = 0;
  // The back-to-title command: close the window, give it the message font, clear its text.
  virtual void resetForTitle() = 0;
};

class NullTextWindow : public TextWindow {
 public:
  bool isOpen() override { return false; }
  uint32_t charDelay() override { return 0; }
  bool typeCharacter(const char*, int, const char*) override { return false; }
  void resetPageText() override {}
  void appendPageText(const char*) override {}
  void redrawFrame(int) override {}
  void redrawText() override {}
  void advanceClickMark() override {}
  void setOpen(bool) override {}
  void resetTextPosition() override {}
  void historyTick() override {}
  void textRect(int32_t&, int32_t&, int32_t&, int32_t&) override {}
  void setTextRect(int32_t, int32_t, int32_t, int32_t) override {}
  int32_t margin() override { return 0; }
  int32_t lineHeight() override { return 0; }
  void textPosition(int32_t&, int32_t&) override {}
  void setTextPosition(int32_t, int32_t) override {}
  void drawText(const char*) override {}
  void clearText() override {}
  void setPageText(const char*) override {}
  void setPageStart(int32_t, int32_t) override {}
  void invert(int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
  bool buttonClick(int, int) override { return false; }
  void resetForTitle() override {}
};
