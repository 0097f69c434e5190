// The skin file and the skinned window: records and keys, the mask half that places the window
// background, the system button hit test, and the missing skin file.
#include <atomic>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/graphics/image_loader.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/window_skin.h"
#include "engine/script/window_host.h"
#include "tests/message/message_test_support.h"
#include "tools/parts_sheet/parts_sheet.h"
#include "engine/engine.h"
#include "engine/script/frame_parts.h"

namespace {

TEST(SkinFile, RecordsAreAppendedByNumberAndKeysFillTheLastOne) {
  std::string text =
      "; a skin\r\n"
      "NORMAL=IGNORED.GRD\r\n"  // before any record: no record to set
      "[0]\r\n"
      "MSGRECT=10,20,300,80\r\n"
      "PUT=5,300\r\n"
      "NORMAL=WIN0.GRD\r\nOVER=\"WIN0O.GRD\"\r\nCLICK=WIN0C.GRD\r\n"
      "FONTSIZE=22\r\nBACKTRANS=16,32,48\r\n"
      "HISTMSGR=20\r\nSKIPMSG=70\r\n"
      "CLICKMARKPOS=400,90\r\nCLICKMARKSIZE=24,20\r\nCLICKMARKCOUNT=8\r\nCLICKMARKSPEED=60\r\n"
      "MOUSEANIMECOUNT=4\r\nMOUSEANIMESPEED=250\r\n"
      "[0]\r\n"  // a record 0 exists already
      "[5]\r\n"  // one more record, numbered 1
      "FONTSIZE=30\r\n";
  std::vector<WindowType> types = parseSkinFile(text.data(), text.size());
  ASSERT_EQ(types.size(), 2u);
  const WindowType& t = types[0];
  EXPECT_EQ(t.normalImage, "WIN0.GRD");
  EXPECT_EQ(t.overImage, "WIN0O.GRD");
  EXPECT_EQ(t.clickImage, "WIN0C.GRD");
  EXPECT_EQ(t.textRect.x, 15) << "MSGRECT= is relative to PUT=, whichever came first";
  EXPECT_EQ(t.textRect.y, 320);
  EXPECT_EQ(t.textRect.w, 300);
  EXPECT_EQ(t.fontSize, 22);
  EXPECT_EQ(t.colour, 0x102030u);
  EXPECT_EQ(t.buttonValues[1], 20);
  EXPECT_EQ(t.buttonValues[6], 70);
  EXPECT_EQ(t.buttonValues[0], 0);
  EXPECT_EQ(t.markX, 405);
  EXPECT_EQ(t.markY, 390);
  EXPECT_EQ(t.markW, 24);
  EXPECT_EQ(t.markLastFrame, 7);
  EXPECT_EQ(t.markSpeed, 60);
  EXPECT_EQ(t.mouseFrames, 4);
  EXPECT_EQ(t.mouseSpeed, 250);
  EXPECT_EQ(t.textColour, 0xFFFFFFu);
  EXPECT_EQ(t.secondColour, 0xA0A0FFu);
  EXPECT_EQ(types[1].fontSize, 30);
}

TEST(SkinFile, ValuesThatDoNotFitTheirKeyAreIgnored) {
  const char bytes[] = "[\xff\xfe]\n[1]\nMSGRECT=1,2\nFONTSIZE=-5\nPUT=x\n[-3]\nCLICKMARKCOUNT=0\n[";
  std::vector<WindowType> types = parseSkinFile(bytes, sizeof bytes - 1);
  ASSERT_EQ(types.size(), 1u) << "only [1] makes a record";
  EXPECT_EQ(types[0].textRect.w, 0) << "MSGRECT= needs four numbers";
  EXPECT_EQ(types[0].fontSize, 26);
  EXPECT_EQ(types[0].putX, 0);
  EXPECT_EQ(types[0].markLastFrame, 0) << "at least one frame";
}

TEST(SkinFile, AFontSizeBeyondWhatTheFontDrawsIsClamped) {
  const char bytes[] = "[0]\nFONTSIZE=2147483647\n[1]\nFONTSIZE=3\n[2]\nFONTSIZE=30\n";
  std::vector<WindowType> types = parseSkinFile(bytes, sizeof bytes - 1);
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0].fontSize, 1024);
  EXPECT_EQ(types[1].fontSize, 4);
  EXPECT_EQ(types[2].fontSize, 30);
}

// A 64 × 32 skin: upper half invisible (alpha 0), lower half the mask: 255 in columns 0-31,
// 100 in 32-47 (enough for the solid window, not for the translucent one), 0 in 48-63; alpha of
// the lower half in bands of 16: 0, 20 (HISTMSGR), 70 (SKIPMSG), 99.
std::vector<uint8_t> skinImage() {
  Picture skin;
  skin.create(64, 32, 0);
  skin.allocAlpha();
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t* p = skin.pixelAt(x, y);
      bool lower = y >= 16;
      uint8_t mask = x < 32 ? 255 : x < 48 ? 100 : 0;
      p[0] = p[1] = p[2] = lower ? mask : 9;
      static const uint8_t band[4] = {0, 20, 70, 99};
      *skin.alphaAt(x, y) = lower ? band[x / 16] : 0;
    }
  return encodePdt10(skin);
}

class SkinnedWindowTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    game.file("GRD/SKIN.PDT", skinImage());
    setImageLookup(lookUpGameImage, nullptr, game.dir().string());
  }
  void TearDown() override {
    setImageLookup(nullptr, nullptr, "");
    MessageTest::TearDown();
  }
};

TEST_F(SkinnedWindowTest, TheHitTestReadsTheMaskAlphaAndIgnoresAlphaZero) {
  game.textFile("MES/ORGWIN.INI", "[0]\nNORMAL=SKIN.PDT\nPUT=100,200\nHISTMSGR=20\nSKIPMSG=70\nMSGRECT=10,2,40,12\n");
  ASSERT_EQ(createMessageWindow(true), 1);
  MessageWindow& w = *engine().messageWindow;
  EXPECT_TRUE(w.isSkinned());
  EXPECT_EQ(w.textRect().x, 110);
  struct Case {
    int32_t x, y, button;
  } cases[] = {
      {105, 203, 0},  // alpha 0 although SYSMENU's value is 0 too
      {120, 203, HistoryBack},
      {140, 215, SkipText},
      {150, 203, 0},  // alpha 99 belongs to no button
      {99, 203, 0},   // left of the skin
      {120, 216, 0},  // below it
  };
  for (const Case& c : cases) EXPECT_EQ(w.hitTestSystemButton(c.x, c.y), c.button) << c.x << "," << c.y;

  // A click on the buttons of an open window: history back is followed by the plain click, skip
  // uses the click up.
  w.setOpen(true);
  EXPECT_FALSE(messageWindowButtonClick(120, 203));
  EXPECT_EQ(engine().input.flags().historyBack, 1);
  EXPECT_TRUE(messageWindowButtonClick(140, 215));
  EXPECT_EQ(engine().input.flags().skipMode, 1);
  EXPECT_EQ(engine().input.flags().historyBack, 0) << "skip clears what was pending";
}

// The skin's quick save, quick load and hide buttons go to the window procedure and use the click
// up; the menu button goes there too and is followed by the plain click.
TEST_F(SkinnedWindowTest, TheQuickSaveLoadAndHideButtonsGoToTheWindow) {
  struct Host : NullWindowHost {
    std::string calls;
    void systemMenu() override { calls += "menu "; }
    void quickSave() override { calls += "save "; }
    void quickLoad() override { calls += "load "; }
    void hideWindow() override { calls += "hide "; }
  };
  struct Case {
    const char* key;  // the skin key given alpha 99 (the band at x 48-63)
    const char* call;
    bool usesClick;
  } cases[] = {{"SYSMENU", "menu ", false}, {"QSAVE", "save ", true}, {"QLOAD", "load ", true}, {"HIDEMSG", "hide ", true}};
  for (const Case& c : cases) {
    game.textFile("MES/ORGWIN.INI", std::string("[0]\nNORMAL=SKIN.PDT\nPUT=100,200\nMSGRECT=10,2,40,12\n") + c.key + "=99\n");
    ASSERT_EQ(createMessageWindow(true), 1);
    engine().messageWindow->setOpen(true);
    Host host;
    ScopedInstall installed(engine().windowHost, host);
    EXPECT_EQ(messageWindowButtonClick(150, 203), c.usesClick) << c.key;
    EXPECT_EQ(host.calls, c.call) << c.key;
    // A closed window has no buttons.
    engine().messageWindow->setOpen(false);
    EXPECT_FALSE(messageWindowButtonClick(150, 203)) << c.key;
    EXPECT_EQ(host.calls, c.call) << c.key;
  }
}

// The UI thread hit-tests while the game thread selects the other type again and again: each
// answer is one type's, never one taken while the mask was being replaced.
TEST_F(SkinnedWindowTest, TheHitTestIsWholeWhileAnotherTypeIsSelected) {
  game.textFile("MES/ORGWIN.INI",
                "[0]\nNORMAL=SKIN.PDT\nPUT=100,200\nHISTMSGR=20\n[1]\nNORMAL=SKIN.PDT\nPUT=100,200\nSKIPMSG=20\n");
  ASSERT_EQ(createMessageWindow(true), 1);
  MessageWindow& w = *engine().messageWindow;
  ASSERT_EQ(w.hitTestSystemButton(120, 203), HistoryBack);
  std::atomic<bool> testing{false}, done{false};
  std::thread gameThread([&] {
    while (!testing.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) w.selectType(i % 2 == 0 ? 1 : 0);
    done.store(true);
  });
  int torn = 0, answers = 0;
  testing.store(true);
  while (!done.load()) {
    int button = w.hitTestSystemButton(120, 203);
    if (button != HistoryBack && button != SkipText) ++torn;
    ++answers;
  }
  gameThread.join();
  EXPECT_EQ(torn, 0) << "of " << answers << " hit tests";
  EXPECT_EQ(w.hitTestSystemButton(120, 203), HistoryBack) << "type 0 was selected last";
}

TEST_F(SkinnedWindowTest, TheBackgroundGoesOnlyWhereTheMaskIsMarked) {
  game.textFile("MES/ORGWIN.INI", "[0]\nNORMAL=SKIN.PDT\nPUT=100,200\nBACKTRANS=255,0,0\nMSGRECT=0,0,64,16\n");
  ASSERT_EQ(createMessageWindow(true), 1);
  paintScene(0xFFFFFF);
  for (int32_t trans : {1, 0}) {
    engine().messageSettings.msgTrans = trans;
    engine().messageWindow->drawFrame(framePart::Window);
    engine().messageWindow->drawFrame(framePart::Window);  // drawing again gives the same picture, not a darker one
    EXPECT_EQ(pixel(engine().pictures.ScreenPicture, 110, 205), trans ? 0xFE0000u : 0xFF0000u) << "mask 255";
    EXPECT_EQ(pixel(engine().pictures.ScreenPicture, 140, 205), trans ? 0xFFFFFFu : 0xFF0000u) << "mask 100";
    EXPECT_EQ(pixel(engine().pictures.ScreenPicture, 155, 205), 0xFFFFFFu) << "mask 0: the scene shows";
  }
}

TEST_F(SkinnedWindowTest, AMissingSkinFileIsErrorOneAndTheBuiltInWindowStandsIn) {
  EXPECT_EQ(createMessageWindow(true), 0);
  ASSERT_FALSE(script->errors.empty());
  EXPECT_EQ(script->errors.back().first, errorCode::Fatal);
  EXPECT_EQ(script->errors.back().second, "メッセージウィンドウタイプ１を使用するのに設定ファイルが見つかりません");
  EXPECT_FALSE(engine().messageWindow->isSkinned());
}

}  // namespace
