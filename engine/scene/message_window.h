// The message window: the box in which scenario text is typed. One object of one of two kinds,
// the built-in window drawn from pieces of the parts sheet and the skinned window whose images
// and layout come from "ORGWIN.INI". It keeps the page text, the text position, the font, the
// click mark, the voice of the page, and draws onto the screen picture. Game thread, except the
// cursor frame and the system button hit test, which the UI thread asks.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/scene/click_mark.h"
#include "engine/scene/text_layout.h"
#include "engine/scene/window_skin.h"
#include "engine/script/engine_state.h"
#include "engine/script/frame_parts.h"

class Engine;

namespace platform {
class Font;
}

// The message window's settings. The shell fills them at start-up, the settings screen may change
// them from the UI thread, and the game thread reads them.
struct MessageSettings {
  // User settings.
  std::atomic<uint32_t> msgBkColor{0xA07050};  // window colour, 0xRRGGBB (red 160, green 112, blue 80)
  std::atomic<int32_t> msgTrans{1};            // 1: the window tints the scene; 0: solid colour
  std::atomic<int32_t> msgSpeed{50};           // ms between typed characters
  // The readable window: 0 off; else the window is solid whatever msgTrans says, and the window
  // shows its picture magnified by this whole factor (2 to 4; 1 only makes it solid).
  std::atomic<int32_t> readableWindow{0};
  // Initialisation-file keys of the built-in window (section GameData).
  std::atomic<int32_t> clickMarkCount{16};   // frames
  std::atomic<int32_t> clickMarkSpeed{100};  // ms per frame
  std::atomic<int32_t> cursorAnime{0};       // mouse cursor frames
};

class MessageWindow {
 public:
  MessageWindow(int32_t screenWidth, int32_t screenHeight);
  virtual ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // The window kinds' operations.
  virtual bool isSkinned() const = 0;
  // Draws the next click-mark frame when its time has come.
  virtual void stepClickMark() = 0;
  // Resets the page text and gives the text area back its empty window (or the scene when closed).
  virtual void clearText() = 0;
  // Tints (translucent) or fills (solid) the rectangle, clamped 4 pixels inside the screen.
  virtual void fillBackground(const BlitRect& rect) = 0;
  // Draws a part of the frame (framePart); an unknown part draws nothing.
  virtual void drawFrame(int part) = 0;
  // Reads the window's own settings; 0 when the skin file is missing (reported as error 1).
  virtual int loadSettings() = 0;
  // Selects window type n; false (and nothing changes) when there is no such type.
  virtual bool selectType(int n) = 0;
  // 1 to 7 for a system button of the skin under the screen point, else 0.
  virtual int hitTestSystemButton(int32_t x, int32_t y) const { return (void)x, (void)y, 0; }
  // Where the click mark is drawn on the screen.
  virtual BlitRect clickMarkRect() const = 0;
  // The part of the screen that the open window draws its frame and background on.
  virtual BlitRect coveredArea() const = 0;

  // The pictures it draws with: the screen, the snapshot it restores from, the parts sheet.
  void attach(Picture* screen, Picture* snapshot, Picture* parts);

  int typeNumber() const { return typeNumber_; }
  const WindowType& current() const { return current_; }
  const std::vector<WindowType>& types() const { return types_; }

  bool isOpen() const { return open_; }
  bool previousOpen() const { return previousOpen_; }
  void setOpen(bool open);
  bool translucent() const;
  int32_t style() const { return style_; }
  void setStyle(int32_t style) { style_ = style; }

  BlitRect textRect() const { return current_.textRect; }
  void setTextRect(const BlitRect& rect) { current_.textRect = rect; }
  int32_t margin() const { return current_.margin; }
  void setMargin(int32_t margin) { current_.margin = margin; }
  uint32_t colour() const { return current_.colour; }
  void setColour(uint32_t colour) { current_.colour = colour; }
  int32_t fontSize() const { return current_.fontSize; }
  uint32_t textColour() const { return current_.textColour; }
  void setTextColour(uint32_t colour) { current_.textColour = colour; }
  // Applies the user settings that belong to the window record (the window colour).
  void applyUserSettings();

  // Character delay in ms: the MsgSpeed setting until a FONT WAIT= sets one.
  uint32_t charDelay() const;
  void setCharDelay(uint32_t ms);   // FONT WAIT=: the first after /FONT keeps the delay it replaces
  void restoreCharDelay();          // /FONT

  // Font: the message font record gives face and weight; the size is the window's font size.
  void setFontRecord(const FontRecord& record);
  void setFontSize(int32_t size);   // FONT SIZE=
  void resetFont();                 // /FONT: the type's size, white text
  void makeFont();
  const platform::Font* font() const { return font_.get(); }

  // Page text: the text and tags of the current page, starting with the default font markup.
  const std::string& pageText() const { return pageText_; }
  void setPageText(std::string_view text) { pageText_.assign(text); }
  void appendPageText(std::string_view text) { pageText_.append(text); }
  std::string defaultMarkup() const;
  // Also brings the place where a redraw starts back to the start of the text area.
  void resetPageText() {
    pageText_ = defaultMarkup();
    pageStart_ = TextCursor{};
  }
  // Where a redraw of the page starts: the start of the text area, but during text input the place
  // where the text had got to when the field opened.
  void setPageStart(int32_t x, int32_t y) { pageStart_.x = x, pageStart_.y = y; }

  // Text position in the text area and the wrap state.
  TextCursor& cursor() { return cursor_; }
  void setTextPosition(int32_t x, int32_t y) { cursor_.x = x, cursor_.y = y; }
  BreakLists& breakLists() { return lists_; }
  void setBreakLists(const BreakLists& lists) { lists_ = lists; }
  LineFrame lineFrame() const;

  // Draws one text run (normally one character) at the text position, wrapping first when it
  // would cross the right limit, with its shadow. True when the page overflowed.
  bool drawRun(const char* run, int length);
  // The typing loop's character: the NOLINEHEAD= break, the page text and the drawing.
  bool typeCharacter(const char* ch, int length);
  // The text position's line reaches below the text area (after BR or LOCATE as after a wrap):
  // what is typed there does not show in the window.
  bool belowTextArea() const;
  // BR: back to the indent one line lower, recorded in the page text.
  void lineBreak();
  // Replays the page text from the start of the text area (engine modes 4 and 6 only).
  void redrawPage();
  // Frame and text: what a repaint of the whole window needs.
  void redrawWindow();
  // Restores a rectangle of the screen from the snapshot and marks it dirty.
  void restoreFromSnapshot(const BlitRect& rect);

  // Which line of the page's text inked each pixel of `rect` (rows of rect.w bytes): 1 for the
  // first line one font size high from the text's start, 2 for the next..., 0 where no text was
  // typed since the window's ground was last drawn. The same map while nothing changes; null
  // for an empty rectangle.
  std::shared_ptr<const std::vector<uint8_t>> lineInk(const BlitRect& rect) const;

  // Voice of the page (TALK): a new name stops the previous voice and makes a new play id.
  void setVoiceName(const char* name);
  void clearVoice();
  const std::string& voiceName() const { return voiceName_; }
  const std::string& playId() const { return playId_; }

  // Click mark timing: how long a waiter may sleep before the next frame is due.
  uint32_t msUntilClickMark() const;
  // Mouse cursor animation (UI thread): the frame to show now.
  int32_t cursorFrame();

  int32_t screenWidth() const { return screenWidth_; }
  int32_t screenHeight() const { return screenHeight_; }

 protected:
  // The rectangle clamped 4 pixels inside the screen.
  BlitRect clampToScreen(const BlitRect& rect) const;
  // Every pixel of `rect` becomes (source × colour) >> 8 per channel, or the colour when solid;
  // `mask` (optional, same size as the rect) limits the change to its marked pixels.
  void tint(const BlitRect& rect, const Picture& source, const Picture* maskPicture, int32_t maskX,
            int32_t maskY);
  // Keyed copy of a parts-sheet piece: pixels equal to `key` leave the screen as it is.
  void drawPiece(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, uint32_t key);
  void markRect(const BlitRect& rect) const;
  // clearText of both kinds: the page starts afresh; an open window gets its empty frame back, a
  // closed one gives `closedArea` back to the scene.
  void clearPage(const BlitRect& closedArea);
  // The window's ground was drawn again (over `rect`): no pixel there holds text any more.
  void forgetLineInk();
  void forgetLineInk(const BlitRect& rect);
  // The parts sheet's pixel as 0xRRGGBB (a key colour), 0 without a sheet or outside it.
  uint32_t partsPixel(int32_t x, int32_t y) const;

  int32_t screenWidth_, screenHeight_;
  Picture* screen_ = nullptr;
  Picture* snapshot_ = nullptr;
  Picture* parts_ = nullptr;
  std::vector<WindowType> types_;
  WindowType current_;
  int typeNumber_ = 0;
  std::atomic<bool> open_{false};  // the UI thread's system-button hit test reads it
  bool previousOpen_ = false;
  int32_t style_ = 0;
  std::string pageText_;
  TextCursor cursor_;
  TextCursor pageStart_;
  BreakLists lists_;
  FontRecord fontRecord_;
  std::shared_ptr<platform::Font> font_;
  int32_t fontHeightMade_ = -1;
  int64_t charDelay_ = -1;    // −1: the MsgSpeed setting
  int64_t savedDelay_ = -1;   // delay to restore at /FONT, −1 none
  bool saveDelayArmed_ = true;
  std::string voiceName_, playId_;
  uint32_t lastPlayIdTime_ = 0;
  FrameTimer clickMark_;
  FrameTimer cursorTimer_;
  // The page line each screen pixel's text belongs to (see lineInk), changed at each run, and the
  // last copy handed out.
  std::vector<uint8_t> lineInk_;
  uint64_t lineInkVersion_ = 0;
  mutable std::shared_ptr<const std::vector<uint8_t>> lineInkCopy_;
  mutable BlitRect lineInkCopyRect_{};
  mutable uint64_t lineInkCopyVersion_ = 0;
};

// The built-in window: four types sharing one record, frames from the parts sheet.
std::unique_ptr<MessageWindow> makeBuiltinWindow(int32_t screenWidth, int32_t screenHeight);
// The skinned window from "ORGWIN.INI".
std::unique_ptr<MessageWindow> makeSkinnedWindow(int32_t screenWidth, int32_t screenHeight);

// UI thread: a left release at (x, y) while the script or the history view runs. The skinned
// window's buttons raise history requests, skip mode or the system commands of the engine's
// window host. True when the button used the click, so that no plain click follows (QSAVE,
// QLOAD, HIDEMSG and SKIPMSG).
bool messageWindowButtonClick(int32_t x, int32_t y);

// P, the page wait: called on every step until the page ends (code 1).
int32_t tagPage(Engine& engine, char* tagText);

// The page wait in progress.
struct PageWait {
  bool started = false;
  bool wasRead = false;
  bool ctrlAtStart = false;
  uint32_t start = 0;
  uint32_t autoAdvanceMs = 0;  // 0: only the player ends the page
  // A click ended the page: the buttons' poll of the same step takes it (the page used it up).
  bool endedByClick = false;

  // Forgets the wait (the page ended, the window closed, a game was loaded).
  void forget() { *this = PageWait{}; }
};

// Start-up: makes the engine's window of the kind that MSGWND= chose, drawing on its pictures, and
// lets it read its settings and select type 0. 0 when the skinned kind has no skin file (then
// error 1 has been reported and a built-in window stands in).
int createMessageWindow(bool skinned);
// Loads the parts sheet into PartsSheet: "GRDAT.BMP" for the skinned window, else "GRDAT.PDT"
// and, failing that, "GRDAT.BMP". 1 on success.
int loadPartsSheet(bool skinned);
