// The parts of the message window that both kinds share: settings, font, page text, text drawing
// and the page redraw, the voice of the page and the animation timers.
#include "engine/scene/message_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/scene/message_window_markup.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "engine/engine.h"
#include "engine/script/frame_parts.h"

MessageWindow::MessageWindow(int32_t screenWidth, int32_t screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {
  const MessageSettings& settings = engine().messageSettings;
  current_ = builtinWindowType(screenWidth, screenHeight, settings.msgBkColor.load(), settings.clickMarkCount.load(),
                               settings.clickMarkSpeed.load(), settings.cursorAnime.load());
  // defaultMarkup takes the font size from current_, so the window type must be filled in first.
  pageText_ = defaultMarkup();
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::attach(Picture* screen, Picture* snapshot, Picture* parts) {
  screen_ = screen;
  snapshot_ = snapshot;
  parts_ = parts;
}

// Remembers one step back only: two calls with the same value leave both flags equal.
void MessageWindow::setOpen(bool open) {
  previousOpen_ = open_;
  open_ = open;
}

// Any readable window setting other than 0 overrides the player's wish for translucency.
bool MessageWindow::translucent() const {
  const MessageSettings& settings = engine().messageSettings;
  return settings.msgTrans.load() != 0 && settings.readableWindow.load() == 0;
}

void MessageWindow::applyUserSettings() {
  if (isSkinned()) return;  // a skin brings its own colours
  const uint32_t colour = engine().messageSettings.msgBkColor.load();
  // current_ is a copy of a type, not a reference to one, so the list and the copy are both
  // changed.
  for (WindowType& t : types_) t.colour = colour;
  current_.colour = colour;
}

// A negative charDelay_ means that no delay of its own is set and the player's speed applies. That
// speed is held at 0 or more, since a negative one would turn into a huge unsigned wait.
uint32_t MessageWindow::charDelay() const {
  if (charDelay_ >= 0) return static_cast<uint32_t>(charDelay_);
  return static_cast<uint32_t>(std::max(engine().messageSettings.msgSpeed.load(), 0));
}

// Only the first change of a series saves the old delay. Starting from -1, calls with 50 and then
// 20 save just the -1, and restoreCharDelay brings that back.
void MessageWindow::setCharDelay(uint32_t ms) {
  if (saveDelayArmed_) {
    savedDelay_ = charDelay_;
    saveDelayArmed_ = false;
  }
  charDelay_ = ms;
}

void MessageWindow::restoreCharDelay() {
  // With nothing saved the delay must stay untouched; savedDelay_ then holds no real value.
  if (!saveDelayArmed_) charDelay_ = savedDelay_;
  savedDelay_ = -1;
  saveDelayArmed_ = true;
}

void MessageWindow::setFontRecord(const FontRecord& record) {
  fontRecord_ = record;
  // makeFont compares heights only, so a new face or weight at the same height would be missed
  // without this.
  fontHeightMade_ = -1;
  makeFont();
}

// Changes the number alone; the font itself follows at the next makeFont. Sizes of 0 or less are
// ignored.
void MessageWindow::setFontSize(int32_t size) {
  if (size > 0) current_.fontSize = renderableFontSize(size);
}

// The size comes from the window type: the selected one for a skin, the first for a built-in
// window. If there is no such type, the present size stays.
void MessageWindow::resetFont() {
  size_t index = static_cast<size_t>(isSkinned() ? typeNumber_ : 0);
  if (index < types_.size()) current_.fontSize = types_[index].fontSize;
  current_.textColour = 0xFFFFFF;
  makeFont();
}

void MessageWindow::makeFont() {
  if (font_ && fontHeightMade_ == current_.fontSize) return;
  const char* face = fontRecord_.face.data();
  int weight = fontRecord_.weight > 0 ? fontRecord_.weight : 400;
  // The face is a fixed array that may be full without a terminator, hence the bounded length.
  font_ = platform::Font::open(std::string_view(face, strnlen(face, fontRecord_.face.size())),
                               current_.fontSize, weight);
  fontHeightMade_ = current_.fontSize;
}

// Uses the size in force now, so resetFont has to run first where the type's own size is meant.
// For size 24 the tag reads FONT SIZE=24 COLOR="#FFFFFF"; the space after the number comes from
// the format string.
std::string MessageWindow::defaultMarkup() const {
  char size[16];
  std::snprintf(size, sizeof size, "%u ", static_cast<unsigned>(current_.fontSize));
  return std::string("<") + "FONT" + " " + "SIZE=" + size + "COLOR=" + "\"#FFFFFF\"" + ">";
}

LineFrame MessageWindow::lineFrame() const {
  LineFrame frame;
  frame.fontSize = current_.fontSize;
  frame.rightLimit = rightLimit(open_, current_.textRect.w, screenWidth_, current_.margin);
  frame.areaHeight = current_.textRect.h;
  return frame;
}

void MessageWindow::markRect(const BlitRect& rect) const {
  CornerRect r{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
  markDirty(&r);
}

// Lays the run out first and draws it only if some of it can be seen. The result is the layout's
// overflow flag, so it is the same whether or not anything was drawn.
bool MessageWindow::drawRun(const char* run, int length) {
  uint32_t colour = getMode() == mode::History ? current_.secondColour : current_.textColour;
  RunPlace place = placeRun(cursor_, run, length, lineFrame(), lists_);
  int32_t x = place.x, y = place.y;
  if (open_) {
    // In an open window, positions count from the text area, with the margin twice on the left and
    // once at the top. With the area at 40, 300 and a margin of 8, a run at 24, 0 lands at 80,
    // 308. In a closed window they are screen positions.
    x = addClamped(x, addClamped(current_.textRect.x, addClamped(current_.margin, current_.margin)));
    y = addClamped(y, addClamped(current_.textRect.y, current_.margin));
  }
  // A run far off the screen (LOCATE can put it anywhere) shows nothing and is not drawn, so the
  // font's arithmetic stays far from the int32 limits. No run is wider or taller than 4096.
  constexpr int32_t kFarOff = -4096;
  bool onScreen = screen_ && x > kFarOff && y > kFarOff && x < screen_->width() && y < screen_->height();
  if (onScreen && screen_->valid() && font_) {
    std::string_view text(run, static_cast<size_t>(length));
    uint8_t* pixels = screen_->pixels();
    int stride = screen_->stride(), w = screen_->width(), h = screen_->height();
    // The black shadow lies one pixel right and down and goes first, so that the glyphs cover it.
    // The extra pixel in the marked box is for this shadow.
    font_->draw(pixels, stride, w, h, x + 1, y + 1, text, 0x000000);
    int advance = font_->draw(pixels, stride, w, h, x, y, text, colour);
    markRect({x, y, advance + 1, font_->pixelHeight() + 1});
    // The ink map is addressed by the window's own screen size, so a screen picture of another
    // size must not write to it.
    if (open_ && place.y >= 0 && current_.fontSize > 0 && w == screenWidth_ && h == screenHeight_ &&
        engine().messageSettings.readableWindow.load() >= 2) {
      // Glyphs and shadows reach past their line's band; the readable window tells the lines apart.
      lineInk_.resize(static_cast<size_t>(w) * h);
      const auto line = static_cast<uint8_t>(std::min<int32_t>(place.y / current_.fontSize + 1, 255));
      font_->markInk(lineInk_.data(), w, w, h, x + 1, y + 1, text, line);
      font_->markInk(lineInk_.data(), w, w, h, x, y, text, line);
      ++lineInkVersion_;
    }
  }
  return place.overflow;
}

bool MessageWindow::typeCharacter(const char* ch, int length) {
  // The break is decided before drawRun, which places the run and moves the cursor. Storing it in
  // the page text lets a replay break at the same character.
  if (breakBeforeCharacter(cursor_, ch, length, lineFrame(), lists_)) appendPageText("<BR>");
  appendPageText(std::string_view(ch, static_cast<size_t>(length)));
  return drawRun(ch, length);
}

// The sum is taken in 64 bits because the cursor can be near the int32 limit. With an area 96 high
// and font size 24, y 72 still fits and 73 does not.
bool MessageWindow::belowTextArea() const {
  LineFrame frame = lineFrame();
  return frame.areaHeight < int64_t{cursor_.y} + frame.fontSize;
}

void MessageWindow::lineBreak() {
  newLine(cursor_, current_.fontSize);
  appendPageText("<BR>");
}

// Replays the stored page from its start position. It calls drawRun and newLine directly, since
// typeCharacter and lineBreak would append to the page text again.
void MessageWindow::redrawPage() {
  uint16_t m = getMode();
  if (m != mode::Script && m != mode::History) return;
  cursor_ = pageStart_;
  std::string text = pageText_;  // a replayed FONT may not change what is being replayed
  const char* p = text.c_str();
  for (PagePiece piece = nextPagePiece(p); piece.kind != PagePiece::End; piece = nextPagePiece(p)) {
    switch (piece.kind) {
      case PagePiece::Character:
        drawRun(piece.text.data(), static_cast<int>(piece.text.size()));
        break;
      case PagePiece::Break:
        newLine(cursor_, current_.fontSize);
        break;
      case PagePiece::Locate: {
        std::string tag(piece.text);
        applyLocate(tag.data(), cursor_);
        break;
      }
      case PagePiece::Font:
        // In the history view the font tags are skipped, so the whole page appears in the font and
        // size in use.
        if (m == mode::Script) {
          std::string tag(piece.text);
          applyFontTag(*this, tag.data());
        }
        break;
      case PagePiece::End:
        break;
    }
  }
}

// The order matters: the old ink goes first, because redrawPage records it anew, and the frame is
// drawn before the text that lies on it.
void MessageWindow::redrawWindow() {
  forgetLineInk();
  if (open_) drawFrame(framePart::Window);
  redrawPage();
}

void MessageWindow::forgetLineInk() {
  if (lineInk_.empty()) return;
  lineInk_.clear();
  // The version tells lineInk that its cached copy is out of date, so every change of the map must
  // raise it.
  ++lineInkVersion_;
}

void MessageWindow::forgetLineInk(const BlitRect& rect) {
  const int32_t w = screenWidth_, h = screenHeight_;
  // Another size means that there is no map for this screen, and so nothing to forget.
  if (lineInk_.size() != static_cast<size_t>(w) * h) return;
  const int32_t x0 = std::max(rect.x, 0), x1 = std::min(addClamped(rect.x, rect.w), w);
  const int32_t y0 = std::max(rect.y, 0), y1 = std::min(addClamped(rect.y, rect.h), h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int32_t y = y0; y < y1; ++y) std::memset(lineInk_.data() + static_cast<size_t>(y) * w + x0, 0, static_cast<size_t>(x1 - x0));
  ++lineInkVersion_;
}

// Hands out a copy that stays unchanged while the window goes on drawing, and reuses it until the
// map or the rectangle changes. An empty rectangle gives null; parts outside the screen read as 0.
std::shared_ptr<const std::vector<uint8_t>> MessageWindow::lineInk(const BlitRect& rect) const {
  if (rect.w <= 0 || rect.h <= 0) return nullptr;
  const BlitRect& had = lineInkCopyRect_;
  if (lineInkCopy_ && lineInkCopyVersion_ == lineInkVersion_ && had.x == rect.x && had.y == rect.y &&
      had.w == rect.w && had.h == rect.h)
    return lineInkCopy_;
  // A fresh buffer is made each time, since a caller may still hold the previous one.
  auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rect.w) * rect.h, uint8_t{0});
  const int32_t w = screenWidth_, h = screenHeight_;
  if (lineInk_.size() == static_cast<size_t>(w) * h) {
    const int32_t x0 = std::max(rect.x, 0), x1 = std::min(addClamped(rect.x, rect.w), w);
    // Target offsets count from the unclipped corner: with rect.x at -10, screen column 0 goes to
    // column 10 of the copy.
    for (int32_t y = std::max(rect.y, 0); y < std::min(addClamped(rect.y, rect.h), h) && x0 < x1; ++y)
      std::memcpy(copy->data() + static_cast<size_t>(y - rect.y) * rect.w + (x0 - rect.x),
                  lineInk_.data() + static_cast<size_t>(y) * w + x0, static_cast<size_t>(x1 - x0));
  }
  lineInkCopy_ = std::move(copy);
  lineInkCopyRect_ = rect;
  lineInkCopyVersion_ = lineInkVersion_;
  return lineInkCopy_;
}

// The page text and cursor are reset before drawing. An open window is cleared by its new frame, a
// closed one by putting back the picture behind closedArea.
void MessageWindow::clearPage(const BlitRect& closedArea) {
  forgetLineInk();
  resetPageText();
  cursor_ = TextCursor{};
  if (open_) {
    drawFrame(framePart::Window);
  } else {
    restoreFromSnapshot(closedArea);
  }
}

// Packs the pixel with its first byte lowest, the order drawPiece uses for its key. Outside the
// sheet the result is 0, the same as for a black pixel.
uint32_t MessageWindow::partsPixel(int32_t x, int32_t y) const {
  if (!parts_ || !parts_->valid() || x < 0 || y < 0 || x >= parts_->width() || y >= parts_->height()) return 0;
  const uint8_t* k = parts_->pixelAt(x, y);
  return k[0] | (k[1] << 8) | (static_cast<uint32_t>(k[2]) << 16);
}

void MessageWindow::restoreFromSnapshot(const BlitRect& rect) {
  if (!screen_ || !snapshot_ || !snapshot_->valid()) return;
  BlitRect r = rect;
  // The far edges are worked out before x and y are raised to 0, so that clipping on the left does
  // not shift them: x -10 with width 50 ends at 40.
  int32_t right = std::min({r.x + r.w, screen_->width(), snapshot_->width()});
  int32_t bottom = std::min({r.y + r.h, screen_->height(), snapshot_->height()});
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  if (right <= r.x || bottom <= r.y) return;
  // The text in this area is about to be overwritten, so its ink must go too.
  forgetLineInk({r.x, r.y, right - r.x, bottom - r.y});
  for (int32_t y = r.y; y < bottom; ++y)
    std::memcpy(screen_->pixelAt(r.x, y), snapshot_->pixelAt(r.x, y), static_cast<size_t>(right - r.x) * 3);
  markRect({r.x, r.y, right - r.x, bottom - r.y});
}

// An empty or null name only forgets the name; a voice already playing goes on. A new name stops
// the earlier voice first and is cut to 31 bytes.
void MessageWindow::setVoiceName(const char* name) {
  if (!name || !*name) {
    voiceName_.clear();
    return;
  }
  if (!playId_.empty()) engine().soundControl->stopVoice(playId_.c_str());
  voiceName_.assign(name, strnlen(name, 31));
  // Each voice gets its own play id, so the id of a stopped voice never names the next one.
  uint32_t now = platform::nowMs();
  // The id is made from the millisecond clock, so a second call within the same millisecond waits
  // for the clock to move.
  while (now == lastPlayIdTime_) {
    platform::sleepMs(1);
    now = platform::nowMs();
  }
  lastPlayIdTime_ = now;
  char id[24];
  std::snprintf(id, sizeof id, "TALK%016llX", static_cast<unsigned long long>(now));
  playId_ = id;
}

// Unlike setVoiceName with an empty name, this also stops the voice that is playing.
void MessageWindow::clearVoice() {
  if (!playId_.empty()) engine().soundControl->stopVoice(playId_.c_str());
  voiceName_.clear();
}

uint32_t MessageWindow::msUntilClickMark() const {
  return clickMark_.msUntilNextFrame(platform::nowMs(), static_cast<uint32_t>(std::max(current_.markSpeed, 0)));
}

// Asking for the frame is also what steps the timer.
int32_t MessageWindow::cursorFrame() {
  cursorTimer_.step(platform::nowMs(), static_cast<uint32_t>(std::max(current_.mouseSpeed, 0)),
                    static_cast<int32_t>(current_.mouseFrames) - 1);
  return cursorTimer_.frame.load();
}

// Keeps 4 pixels free at every edge: on a screen 640 wide, x 0 with width 640 becomes x 4 with
// width 632. If nothing is left, the size is 0.
BlitRect MessageWindow::clampToScreen(const BlitRect& rect) const {
  int32_t left = std::max(rect.x, 4), top = std::max(rect.y, 4);
  int32_t right = std::min(rect.x + rect.w, screenWidth_ - 4);
  int32_t bottom = std::min(rect.y + rect.h, screenHeight_ - 4);
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

// Fills the area with the window colour, or in translucent mode scales each source channel by it:
// 200 with a colour of 128 gives 100. A mask pixel must be at least 128 to count when translucent,
// otherwise just not 0.
void MessageWindow::tint(const BlitRect& rect, const Picture& source, const Picture* maskPicture,
                         int32_t maskX, int32_t maskY) {
  if (!screen_ || !screen_->valid()) return;
  int32_t right = std::min(rect.x + rect.w, screen_->width());
  int32_t bottom = std::min(rect.y + rect.h, screen_->height());
  int32_t left = std::max(rect.x, 0), top = std::max(rect.y, 0);
  bool fromSource = source.valid() && source.width() >= right && source.height() >= bottom;
  bool glass = translucent();
  uint32_t c = current_.colour;
  const uint32_t cb = c & 0xFF, cg = (c >> 8) & 0xFF, cr = (c >> 16) & 0xFF;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      if (maskPicture) {
        // Measured from the unclipped corner, so the mask keeps its place when the area is cut at
        // a screen edge.
        int32_t mx = x - rect.x + maskX, my = y - rect.y + maskY;
        if (mx < 0 || my < 0 || mx >= maskPicture->width() || my >= maskPicture->height()) continue;
        uint8_t m = *maskPicture->pixelAt(mx, my);
        if (glass ? m < 128 : m == 0) continue;
      }
      uint8_t* d = screen_->pixelAt(x, y);
      if (glass) {
        // Reading from a separate source keeps repeated drawing from darkening the area further. A
        // source too small for the area is replaced by the screen's own pixels.
        const uint8_t* s = fromSource ? source.pixelAt(x, y) : d;
        d[0] = static_cast<uint8_t>((s[0] * cb) >> 8);
        d[1] = static_cast<uint8_t>((s[1] * cg) >> 8);
        d[2] = static_cast<uint8_t>((s[2] * cr) >> 8);
      } else {
        d[0] = static_cast<uint8_t>(cb);
        d[1] = static_cast<uint8_t>(cg);
        d[2] = static_cast<uint8_t>(cr);
      }
    }
  }
  if (right > left && bottom > top) markRect({left, top, right - left, bottom - top});
}

// Copies a piece of the parts sheet, leaving out pixels equal to key. A key above 0xFFFFFF matches
// no pixel, so everything is copied. Marking the area dirty is left to the caller.
void MessageWindow::drawPiece(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, uint32_t key) {
  if (!screen_ || !parts_ || !screen_->valid() || !parts_->valid()) return;
  // Clipped once against both pictures; the copy then runs without checks.
  int32_t i0 = std::max({0, -x, -sx}), j0 = std::max({0, -y, -sy});
  // The start and end are offsets within the piece: at x -5 with width 20, columns 5 to 19 are
  // copied.
  int32_t i1 = std::min({w, screen_->width() - x, parts_->width() - sx});
  int32_t j1 = std::min({h, screen_->height() - y, parts_->height() - sy});
  for (int32_t j = j0; j < j1; ++j) {
    const uint8_t* s = parts_->pixelAt(sx + i0, sy + j);
    uint8_t* d = screen_->pixelAt(x + i0, y + j);
    for (int32_t i = i0; i < i1; ++i, s += 3, d += 3) {
      if ((s[0] | (s[1] << 8) | (static_cast<uint32_t>(s[2]) << 16)) == key) continue;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

// Replaces the engine's window, so references to the old one end here. If the skin's settings fail
// to load, a built-in window takes its place and the result is still 0, which tells the caller of
// the change.
int createMessageWindow(bool skinned) {
  ScreenPictures& pictures = engine().pictures;
  std::unique_ptr<MessageWindow>& window = engine().messageWindow;
  int32_t w = engine().config.screenWidth, h = engine().config.screenHeight;
  int status = 1;
  if (skinned) {
    window = makeSkinnedWindow(w, h);
    window->attach(&pictures.ScreenPicture, &pictures.SnapshotPicture, &pictures.PartsSheet);
    status = window->loadSettings();
  }
  if (!skinned || status == 0) {
    window = makeBuiltinWindow(w, h);
    window->attach(&pictures.ScreenPicture, &pictures.SnapshotPicture, &pictures.PartsSheet);
  }
  window->applyUserSettings();
  window->setFontRecord(engine().state.messageFont);
  window->resetPageText();
  return status;
}

// Loads into a work picture first, so that a file that cannot be read leaves the present sheet
// alone. The sheet object itself stays, and the pointer given to attach remains good.
int loadPartsSheet(bool skinned) {
  Picture work;
  bool loaded = skinned ? work.load("GRDAT.BMP", 1) != 0
                        : (work.load("GRDAT.PDT", 1) != 0 || work.load("GRDAT.BMP", 1) != 0);
  if (!loaded || !work.valid()) return 0;
  Picture& sheet = engine().pictures.PartsSheet;
  if (sheet.create(work.width(), work.height(), 0) == 0) return 0;
  copyPixels(sheet, work);
  return 1;
}
