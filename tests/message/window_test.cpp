// The message window on the screen: its background in both modes, frames, typed Japanese text,
// fonts, the page redraw and closing.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/frame_parts.h"
#include "platform/font.h"
#include "tests/message/message_test_support.h"

namespace {

// Translucent: (255 × colour) >> 8 per channel over white.
uint32_t overWhite(uint32_t colour) {
  uint32_t out = 0;
  // In integer arithmetic a non-zero channel comes out one lower: 0xA0 gives 255 × 160 = 40800,
  // and 40800 >> 8 = 159 = 0x9F. So 0xA07050 becomes 0x9F6F4F, and a zero channel stays zero. That
  // step of one is what tells a tinted window from a filled one in the cases below.
  for (int shift = 0; shift < 24; shift += 8) out |= ((255 * ((colour >> shift) & 0xFF)) >> 8) << shift;
  return out;
}

// The right and bottom edges are exclusive, so an empty rectangle counts 0. The test is a plain
// function pointer, so a lambda passed here cannot capture anything.
int countPixels(const Picture& p, const BlitRect& r, bool (*test)(uint32_t)) {
  int n = 0;
  for (int32_t y = r.y; y < r.y + r.h; ++y)
    for (int32_t x = r.x; x < r.x + r.w; ++x) n += test(MessageTest::pixel(p, x, y)) ? 1 : 0;
  return n;
}

bool sameScreen(const Picture& a, const Picture& b) {
  // The sizes are compared first; memcmp would otherwise read past the end of the smaller picture.
  return a.byteSize() == b.byteSize() && std::memcmp(a.pixels(), b.pixels(), static_cast<size_t>(a.byteSize())) == 0;
}

class WindowTest : public MessageTest {};

TEST_F(WindowTest, TheBackgroundTintsTheSceneOrFillsItWithTheWindowColour) {
  struct Case {
    int32_t trans;
    const char* tag;
    uint32_t inside;
  } cases[] = {
      {1, "MSGOPEN", overWhite(0xA07050)},
      {0, "MSGOPEN", 0xA07050},
      {1, "MSGOPEN BGCOLOR=#336699", overWhite(0x336699)},
      {0, "MSGOPEN BGCOLOR=#336699", 0x336699},
      {1, "MSGOPEN BGCOLOR=0", overWhite(0xA07050)},  // not a colour: the setting
  };
  for (const Case& c : cases) {
    engine().messageSettings.msgTrans = c.trans;
    // The scene goes back to white for each case, because a translucent window would otherwise
    // tint what the case before it had drawn.
    paintScene(0xFFFFFF);
    // Each case starts from the configured colour, whatever BGCOLOR= the previous one used. The
    // last case depends on this: it expects the setting again right after two windows in 0x336699.
    engine().messageWindow->setColour(engine().messageSettings.msgBkColor.load());
    tag(c.tag);
    BlitRect r = engine().messageWindow->textRect();
    EXPECT_EQ(r.x, 26);
    EXPECT_EQ(r.y, 354);
    EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x + r.w / 2, r.y + r.h / 2), c.inside) << c.tag << " trans " << c.trans;
    EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x + 6, r.y + r.h - 30), c.inside) << "near the left edge, inside the frame";
    EXPECT_EQ(pixel(engine().pictures.ScreenPicture, 320, 100), 0xFFFFFFu) << "above the window the scene stays";
    // The tag leaves the command code at Next, so opening a window does not hold up the script.
    EXPECT_EQ(getCommandCode(), code::Next);
  }
}

TEST_F(WindowTest, AClosedWindowDrawsNoFrameWhenTheInterpreterAsks) {
  paintScene(0xFFFFFF);
  // The point (300, 400) lies inside the window, as the second half of the test shows, so an
  // unchanged white pixel here means that the closed window really painted nothing.
  engine().textWindow->redrawFrame(framePart::Window);  // as after every step of a background transition
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, 300, 400), 0xFFFFFFu);
  tag("MSGOPEN");
  EXPECT_NE(pixel(engine().pictures.ScreenPicture, 300, 400), 0xFFFFFFu);
}

TEST_F(WindowTest, ABadColourEndsTheTagWithoutOpeningTheWindow) {
  paintScene(0xFFFFFF);
  // Three digits after the # are refused and the window stays closed, unlike BGCOLOR=0 in the
  // first test, which opens it in the configured colour.
  tag("MSGOPEN BGCOLOR=#F00");
  EXPECT_FALSE(engine().messageWindow->isOpen());
  bool traced = false;
  // The rejected value is searched for as part of a line, so the test does not depend on the rest
  // of the message.
  for (const std::string& line : script->tracesAt(TraceLevel::Warning)) traced = traced || line.find("[#F00]がおかしいです") != std::string::npos;
  EXPECT_TRUE(traced);
}

TEST_F(WindowTest, TheFramePiecesLineUpAroundTheTextRectangleInTheChosenStyle) {
  paintScene(0x000000);
  tag("MSGOPEN");
  BlitRect r = engine().messageWindow->textRect();
  // Style 0 draws a light line two pixels outside the rectangle on every side.
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x - 2, r.y + 40), 0xE8E8F4u) << "left edge";
  // The last column of the rectangle is r.x + r.w - 1, so + 1 is the second pixel outside it, the
  // mirror of r.x - 2 on the left. The bottom edge is counted the same way.
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x + r.w + 1, r.y + 40), 0xE8E8F4u) << "right edge";
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x + 200, r.y - 2), 0xE8E8F4u) << "top edge";
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x + 200, r.y + r.h + 1), 0xE8E8F4u) << "bottom edge";
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x - 4, r.y + 40), 0x000000u) << "key pixels leave the scene";
  tag("MSGOPEN TYPE=2");
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, r.x - 2, r.y + 40), 0x80BCFFu) << "style 2 is blue";
  // The type checked next is the 2 left by the tag before, so the order of these two tags matters.
  tag("MSGOPEN TYPE=7");
  EXPECT_EQ(engine().messageWindow->typeNumber(), 2) << "an undefined type keeps the previous one";
  EXPECT_TRUE(script->traced(TraceLevel::Error, "指定されたｳｨﾝﾄﾞｳ番号は定義されていません"));
}

// Whatever BORDER= an earlier window set and whatever size the text rectangle has, the four frame
// lines run unbroken from corner to corner.
TEST_F(WindowTest, TheFrameLinesHaveNoGapsForAnyMarginOrRectangle) {
  // The cases run in order on one window and build on each other: the third gives no BORDER= and
  // inherits 16 from the second.
  struct Case {
    const char* opens;
    BlitRect rect;
  } cases[] = {
      {"MSGOPEN", {26, 354, 583, 103}},
      {"MSGOPEN TYPE=2 BORDER=16", {26, 354, 583, 103}},
      {"MSGOPEN", {26, 354, 583, 103}},  // the margin of 16 stays for the windows after it
      {"MSGOPEN BORDER=0", {26, 354, 583, 103}},
      {"MSGOPEN BORDER=18", {40, 100, 300, 200}},
      {"MSGOPEN BORDER=3", {10, 20, 150, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opens);
    paintScene(0x000000);
    // The rectangle is set before the tag, so the window is opened and its frame drawn around the
    // new place.
    engine().messageWindow->setTextRect(c.rect);
    tag(c.opens);
    const Picture& s = engine().pictures.ScreenPicture;
    // The colour of the left line at half height is the reference for all four sides, which keeps
    // the check independent of the frame style.
    const uint32_t line = pixel(s, c.rect.x - 2, c.rect.y + c.rect.h / 2);
    // Without this check a frame that was not drawn at all would pass, since black would match
    // black everywhere.
    ASSERT_NE(line, 0u);
    const BlitRect& r = c.rect;
    int gaps = 0;
    // Four pixels at both ends are left to the corner pieces. For the rectangle {10, 20, 150, 60}
    // this walks x from 14 to 155 and, in the next loop, y from 24 to 75.
    for (int32_t x = r.x + 4; x < r.x + r.w - 4; ++x) {
      gaps += pixel(s, x, r.y - 2) != line ? 1 : 0;
      gaps += pixel(s, x, r.y + r.h + 1) != line ? 1 : 0;
    }
    for (int32_t y = r.y + 4; y < r.y + r.h - 4; ++y) {
      gaps += pixel(s, r.x - 2, y) != line ? 1 : 0;
      gaps += pixel(s, r.x + r.w + 1, y) != line ? 1 : 0;
    }
    EXPECT_EQ(gaps, 0);
    // Nothing of the frame lies below or beside the rectangle's own frame.
    for (int32_t y = r.y + r.h + 8; y < 480; y += 7) EXPECT_EQ(pixel(s, r.x - 2, y), 0u) << y;
  }
}

TEST_F(WindowTest, JapaneseTextIsTypedOnTheGridWithAShadow) {
  const platform::Font* font = engine().messageWindow->font();
  ASSERT_NE(font, nullptr) << "IPAGothic is the default face";
  // A full-width character advances 24 and a half-width one 12, which is why the cursor stands at
  // 24 + 12 = 36 after the two typed below.
  EXPECT_EQ(font->advance(sjis("あ")), 24);
  EXPECT_EQ(font->advance("a"), 12);

  paintScene(0x808080);
  // A solid window in the same grey as the scene leaves a uniform background, so the white and
  // dark pixels counted in the cell can only come from the text.
  engine().messageSettings.msgTrans = 0;
  engine().messageWindow->setColour(0x808080);
  tag("MSGOPEN");
  type("あa");
  EXPECT_EQ(engine().messageWindow->cursor().x, 36);
  EXPECT_EQ(engine().messageWindow->pageText(), engine().messageWindow->defaultMarkup() + sjis("あa"));
  // The first cell starts at the text rectangle plus two margins across and one down.
  BlitRect cell{26 + 20, 354 + 10, 24, 27};
  EXPECT_GT(countPixels(engine().pictures.ScreenPicture, cell, [](uint32_t p) { return p == 0xFFFFFF; }), 15) << "white strokes";
  // The mask accepts a pixel when its three channels are all below 64. The grey background has
  // 0x80 in each channel and fails it.
  EXPECT_GT(countPixels(engine().pictures.ScreenPicture, cell, [](uint32_t p) { return (p & 0xC0C0C0) == 0; }), 5) << "its dark shadow";
}

TEST_F(WindowTest, FontChangesColourAndDelayAndTheDefaultFontUndoesThem) {
  // This delay is set before the window opens and is the one that /FONT has to bring back at the
  // end.
  engine().messageSettings.msgSpeed = 50;
  tag("MSGOPEN");
  tag("FONT WAIT=5 COLOR=\"#FF0000\"");
  EXPECT_EQ(engine().messageWindow->charDelay(), 5u);
  EXPECT_EQ(engine().messageWindow->textColour(), 0xFF0000u);
  // Only the delay is given, so the red of the first tag stays in force; a FONT tag changes just
  // the attributes it names.
  tag("FONT WAIT=7");
  EXPECT_EQ(engine().messageWindow->charDelay(), 7u);
  EXPECT_EQ(engine().messageWindow->pageText(), engine().messageWindow->defaultMarkup() + "<FONT WAIT=5 COLOR=\"#FF0000\"><FONT WAIT=7>");
  // The refused tag also leaves no trace on the page: the page text compared at the end does not
  // contain it.
  tag("FONT COLOR=#12");
  EXPECT_EQ(engine().messageWindow->textColour(), 0xFF0000u) << "a bad colour changes nothing";
  tag("/FONT");
  EXPECT_EQ(engine().messageWindow->textColour(), 0xFFFFFFu);
  // The tags do not nest. A single /FONT undoes both of them and returns to 50, not to the 5 that
  // was in force before WAIT=7.
  EXPECT_EQ(engine().messageWindow->charDelay(), 50u) << "the delay the first WAIT= replaced";
  EXPECT_EQ(engine().messageWindow->defaultMarkup(), "<FONT SIZE=26 COLOR=\"#FFFFFF\">");
  EXPECT_EQ(engine().messageWindow->pageText(), engine().messageWindow->defaultMarkup() +
                                                    "<FONT WAIT=5 COLOR=\"#FF0000\"><FONT WAIT=7>" +
                                                    engine().messageWindow->defaultMarkup())
      << "the page keeps what came before the tag, and a redraw returns to the default font there";
}

TEST_F(WindowTest, SizesAndPositionsBeyondWhatTheFontDrawsAreHeldInRange) {
  tag("MSGOPEN");
  struct Case {
    const char* tag;
    int32_t size;
    const char* warning;  // null: none
  } cases[] = {
      {"FONT SIZE=2147483647", 1024, "ﾌｫﾝﾄｻｲｽﾞ2147483647は描画できないので1024にします"},
      {"FONT SIZE=2", 4, "ﾌｫﾝﾄｻｲｽﾞ2は描画できないので4にします"},
      {"FONT SIZE=40", 40, nullptr},
  };
  for (const Case& c : cases) {
    // The warnings are compared as a complete list, so those of the previous case have to go
    // first. A null warning means that the list must be empty.
    script->traces.clear();
    tag(c.tag);
    EXPECT_EQ(engine().messageWindow->fontSize(), c.size) << c.tag;
    EXPECT_NE(engine().messageWindow->font(), nullptr) << c.tag << ": the font can draw the size";
    EXPECT_EQ(script->tracesAt(TraceLevel::Warning), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}) << c.tag;
    // Typing starts at the origin, so a negative cursor afterwards could only come from an advance
    // or line height that overflowed.
    tag("LOCATE GX=0 GY=0");
    type("ab");
    EXPECT_GE(engine().messageWindow->cursor().x, 0) << c.tag;
    EXPECT_GE(engine().messageWindow->cursor().y, 0) << c.tag;
  }
  // A line break below the largest position stays there instead of wrapping to the top.
  tag("FONT SIZE=2147483647");
  // The size is held at 1024 here, so a plain addition of the line height to INT32_MAX would
  // overflow.
  tag("LOCATE GX=2147483647 GY=2147483647");
  type("a");
  EXPECT_EQ(engine().messageWindow->cursor().y, INT32_MAX);
  // The x is the width of one run counted from the start of the line, not from the located
  // position, which shows that the break did happen although y could not move.
  EXPECT_EQ(engine().messageWindow->cursor().x, runWidth(1, 1024));

  // A margin so wide that nothing fits: every run goes to a line of its own.
  tag("/FONT");
  // After /FONT the size is 26 again. Both characters break the line before they are drawn, so
  // from y = 0 the cursor ends at 2 × 26 = 52.
  tag("MSGOPEN BORDER=2147483647");
  tag("LOCATE GX=0 GY=0");
  type("ab");
  EXPECT_EQ(engine().messageWindow->cursor().y, 2 * 26);
}

TEST_F(WindowTest, ThePageRedrawReplaysTextBreaksLocatesAndFonts) {
  paintScene(0x204060);
  tag("MSGOPEN");
  type("いろは");
  tag("BR");
  tag("FONT COLOR=\"#FFFF00\"");
  type("にほ");
  tag("/FONT");  // the text before it stays on the page
  type("へと");
  // GY=52 is the third line of the default font, 2 × 26 pixels down.
  tag("LOCATE GX=300 GY=52");
  type("ち");
  EXPECT_TRUE(script->traced(TraceLevel::Info, "文字描画位置移動:(300,52)"));
  std::string page = engine().messageWindow->pageText();
  // The pixels are copied into a vector because the redraw below works on the same screen picture
  // and would overwrite the reference.
  std::vector<uint8_t> typed(engine().pictures.ScreenPicture.pixels(), engine().pictures.ScreenPicture.pixels() + engine().pictures.ScreenPicture.byteSize());

  // Lose the screen and the colour, then redraw as the loop does after restoring the snapshot.
  copyPixels(engine().pictures.ScreenPicture, engine().pictures.SnapshotPicture);
  engine().messageWindow->setTextColour(0xFFFFFF);
  // The window goes down first and the page is typed over it. The comparison with the first
  // drawing is byte for byte, so a different order or a second tint would show.
  engine().messageWindow->drawFrame(framePart::Window);
  engine().messageWindow->redrawPage();
  EXPECT_EQ(std::memcmp(engine().pictures.ScreenPicture.pixels(), typed.data(), typed.size()), 0);
  EXPECT_EQ(engine().messageWindow->pageText(), page) << "replaying appends nothing";
  EXPECT_EQ(engine().messageWindow->cursor().x, 300 + 24);
}

TEST_F(WindowTest, ClosingRestoresExactlyTheScreenOfTheLastTransition) {
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      uint8_t* p = engine().pictures.SnapshotPicture.pixelAt(x, y);
      // The three bytes depend on the position, so a restore from a shifted place shows up. The
      // casts keep the low byte: at x = 300 the first one is 44, and the pattern repeats every 256
      // columns.
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
    }
  copyPixels(engine().pictures.ScreenPicture, engine().pictures.SnapshotPicture);
  tag("MSGOPEN");
  type("さようなら");
  // The open window must have changed the screen; if it had not, the comparison after closing
  // would prove nothing.
  ASSERT_FALSE(sameScreen(engine().pictures.ScreenPicture, engine().pictures.SnapshotPicture));
  tag("MSGCLOSE");
  EXPECT_TRUE(sameScreen(engine().pictures.ScreenPicture, engine().pictures.SnapshotPicture));
  EXPECT_FALSE(engine().messageWindow->isOpen());
  // Closing also empties the page: just the default font markup is left, as for a window nobody
  // has typed into.
  EXPECT_EQ(engine().messageWindow->pageText(), engine().messageWindow->defaultMarkup());
  EXPECT_TRUE(script->traced(TraceLevel::Info, "ﾒｯｾｰｼﾞｳｨﾝﾄﾞｳｸﾛｰｽﾞ"));
}

TEST_F(WindowTest, EachVoiceGetsItsOwnPlayIdAndStopsThePreviousOne) {
  // A sound control that does nothing except note the ids it is told to stop.
  struct Voices : NullSoundControl {
    void stopVoice(const char* id) override { stopped.emplace_back(id); }
    std::vector<std::string> stopped;
  } voices;
  // Declared after voices and therefore destroyed before it, so the installation ends while the
  // object it refers to still exists.
  ScopedInstall installed(engine().soundControl, voices);
  engine().messageWindow->setVoiceName("KOE001.WAV");
  std::string first = engine().messageWindow->playId();
  engine().messageWindow->setVoiceName("KOE002.WAV");
  std::string second = engine().messageWindow->playId();
  EXPECT_EQ(first.size(), 20u);
  EXPECT_EQ(first.substr(0, 4), "TALK");
  EXPECT_NE(first, second) << "ids differ even when asked for in the same millisecond";
  // A single entry shows two things: the first name had nothing to stop, and the second stopped
  // the voice under the id it had been given, not under its file name.
  EXPECT_EQ(voices.stopped, std::vector<std::string>{first});
  EXPECT_EQ(engine().messageWindow->voiceName(), "KOE002.WAV");
}

}  // namespace
