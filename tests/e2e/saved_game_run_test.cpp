// Saved games through the real program and the slot format's offsets alone: a slot put together
// byte by byte, as another engine would have written it, loaded through `load N`; the engine's own
// slot read field by field; a slot loaded by a new run that shows the saved page again; and what
// else a load brings back (black before any background, the screen effect).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/storage/zlib_blocks.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"
#include "tools/image_writers/image_writers.h"

namespace {

namespace fs = std::filesystem;

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void putText(std::vector<uint8_t>& b, size_t at, const std::string& text) { std::memcpy(&b[at], text.data(), text.size()); }
void append32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The text of a NUL-terminated field of `size` bytes (all of it when it has no NUL).
std::string field(const std::vector<uint8_t>& b, size_t at, size_t size) {
  std::string text(reinterpret_cast<const char*>(&b[at]), size);
  return text.substr(0, text.find('\0'));
}

struct Colour {
  uint8_t r, g, b;
};

// A picture of one colour; with `keyedTopRow` its top row has another colour, which a sprite
// without an alpha plane takes as its transparent colour (that of its top-left pixel).
std::vector<uint8_t> solidBmp(int32_t width, int32_t height, Colour c, bool keyedTopRow = false) {
  imageWriters::Image image;
  image.width = width;
  image.height = height;
  for (int32_t i = 0; i < width * height; ++i) {
    if (keyedTopRow && i < width) image.bgr.insert(image.bgr.end(), {255, 0, 255});
    else image.bgr.insert(image.bgr.end(), {c.b, c.g, c.r});
  }
  return imageWriters::encodeBmp(image);
}

// An opaque sprite of one colour, as CHAR shows them.
std::vector<uint8_t> solidGrd(int32_t width, int32_t height, Colour c) {
  imageWriters::Image image;
  image.width = width;
  image.height = height;
  for (int32_t i = 0; i < width * height; ++i) image.bgr.insert(image.bgr.end(), {c.b, c.g, c.r});
  image.alpha.assign(static_cast<size_t>(width) * height, 255);
  return imageWriters::encodeGrd(image, 95);
}

// A stereo 16-bit PCM WAVE file holding one second of a square wave.
std::vector<uint8_t> tune() {
  const uint32_t frames = 44100;
  std::vector<uint8_t> out(44, 0);
  putText(out, 0, "RIFF");
  put32(out, 4, 36 + frames * 4);
  putText(out, 8, "WAVEfmt ");
  put32(out, 16, 16);
  put16(out, 20, 1);
  put16(out, 22, 2);
  put32(out, 24, 44100);
  put32(out, 28, 44100 * 4);
  put16(out, 32, 4);
  put16(out, 34, 16);
  putText(out, 36, "data");
  put32(out, 40, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    uint16_t v = (i / 50) % 2 ? 8000 : static_cast<uint16_t>(-8000);
    for (int channel = 0; channel < 2; ++channel) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return out;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Colour at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool readShot(const fs::path& path, Shot& shot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  shot.rgb.resize(PNG_IMAGE_SIZE(image));
  shot.width = static_cast<int>(image.width);
  shot.height = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr) != 0;
}

bool near(Colour a, Colour b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6; }
std::string show(Colour c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

constexpr Colour kNight{16, 32, 96}, kRed{220, 30, 30}, kGreen{30, 200, 40};

// The scenario of the saved game, as the slot holds it (tags already upper case).
const std::string kSavedScript =
    "<BACKGROUND SRC=\"NIGHT.BMP\"><MSGOPEN>夜の一ページ目<P>二ページ目です<P>三ページ目<P>";

// The slot's payload, field by field at the offsets of the format.
std::vector<uint8_t> tablePayload() {
  const std::string script = sjis(kSavedScript);
  const std::string page = sjis("二ページ目です"), older = sjis("夜の一ページ目");
  const size_t historyBytes = 49 + older.size();
  std::vector<uint8_t> p((2 + 1 + 9) * 512 + script.size() + historyBytes + 2 * 297 + 2 * 292, 0);
  putText(p, 0, sjis("このシナリオはパッケージファイルではありません"));
  putText(p, 80, "YORU.TXT");
  put32(p, 108, 2);
  putText(p, 112, "NIGHT.BMP");
  put32(p, 176, static_cast<uint32_t>(script.find(page)));  // the saved page's text run
  put32(p, 188, 2);
  put32(p, 192, 1);
  put32(p, 196, static_cast<uint32_t>(script.size()));
  p[200] = 1;  // the window was open
  p[201] = 2;
  p[202] = 1;
  p[203] = 2;
  size_t at = 512;
  putText(p, at, "SCORE");
  put32(p, at + 256, 7);
  at += 512;
  putText(p, at, "_KEEP");  // a system variable: never taken from a slot
  put32(p, at + 256, 99);
  at += 512;
  putText(p, at, "NAME");
  putText(p, at + 256, sjis("花子"));
  at += 512;
  putText(p, at, page);
  at += 4096;
  putText(p, at, script);
  at += script.size();
  const uint32_t history[] = {1, 26, 354, 583, 103};
  for (size_t i = 0; i < 5; ++i) put32(p, at + 4 * i, history[i]);
  putText(p, at + 20, older);
  putText(p, at + 21 + older.size(), "AOI01.WAV");  // the voice of the last page read
  at += historyBytes;
  // The character list from its last entry to its first: the back one is written first.
  putText(p, at, "back");
  put32(p, at + 261, 50);
  put32(p, at + 265, 100);
  putText(p, at + 269, "BACK.BMP");
  at += 297;
  putText(p, at, "front");
  put32(p, at + 261, 100);
  put32(p, at + 265, 100);
  putText(p, at + 269, "FRONT.BMP");
  at += 297;
  putText(p, at, "TUNE.WAV");
  putText(p, at + 28, "CD");  // the music channel
  p[at + 291] = 1;            // loops
  at += 292;
  putText(p, at, "AOI02.WAV");
  putText(p, at + 28, "TALK1");  // a voice that was playing: never restarted
  put16(p, at + 289, 100);
  at += 292;
  EXPECT_EQ(at, p.size());
  return p;
}

std::vector<uint8_t> tableSlotFile(const std::string& title) {
  const std::string notice = sjis("このファイルはセーブデータです。書き換えると正しく動作しなくなります。");
  EXPECT_EQ(notice.size(), 70u);
  std::vector<uint8_t> payload = tablePayload(), packed;
  EXPECT_TRUE(compressBlock(payload.data(), payload.size(), 9, packed));
  std::vector<uint8_t> file(notice.begin(), notice.end());
  file.insert(file.end(), {0xFF, 0xFF});
  file.insert(file.end(), title.begin(), title.end());
  file.insert(file.end(), {0xFF, 0xFF});
  append32(file, static_cast<uint32_t>(payload.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// The game goes on at the saved page with the slot's background, characters, message window text,
// music, voice and variables.
TEST(SavedGameRun, ASlotWrittenFromTheFormatAloneGoesOnAtItsPage) {
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>before<P>");
  game.scenario("YORU.TXT", kSavedScript);
  game.file("GRD/NIGHT.BMP", solidBmp(640, 480, kNight));
  game.file("GRD/BACK.BMP", solidBmp(100, 200, kRed, true));
  game.file("GRD/FRONT.BMP", solidBmp(100, 200, kGreen, true));
  game.file("SND/TUNE.WAV", tune());
  game.file("KOE/AOI01.WAV", tune());
  game.file("SND/AOI02.WAV", tune());  // where a restarted channel would find it
  game.file("SAVE07.DAT", tableSlotFile(sjis("第二章")));
  const fs::path shot = game.path("loaded.png"), sound = game.path("out.wav");
  game.file("input.txt", bytesOf("load 7\nshot " + shot.string() + "\nwait 500\nclick\nquit\n"));
  ProgramRun run = runGame(game.dir(), {"--input", game.path("input.txt").string(), "--audio-out", sound.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"before", "二ページ目です", "三ページ目"}))
      << "the saved page is typed again, and the script goes on from it";
  std::vector<std::string> captions = logLines(run, "C");
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "Test　第二章") << "the game's title and the slot's scene title";
  EXPECT_EQ(varValue(run, "SCORE"), "num\t7");
  EXPECT_EQ(varValue(run, "NAME"), "str\t花子");
  EXPECT_EQ(varValue(run, "_KEEP"), "<missing>") << "system variables come from SAVE00.DAT only";
  std::vector<std::string> notes = logLines(run, "0");
  for (const char* started : {"TUNE.WAV(PCM)再生", "AOI01.WAV(PCM)再生"})
    EXPECT_NE(std::find(notes.begin(), notes.end(), started), notes.end()) << "the music and the last page's voice";
  EXPECT_EQ(std::find(notes.begin(), notes.end(), "AOI02.WAV(PCM)再生"), notes.end()) << "a saved voice channel";

  Shot loaded;
  ASSERT_TRUE(readShot(shot, loaded));
  ASSERT_EQ(loaded.width, 640);
  ASSERT_EQ(loaded.height, 480);
  struct Spot {
    int x, y;
    Colour colour;
    const char* what;
  } spots[] = {{400, 100, kNight, "the slot's background"},
               {75, 300, kRed, "the back character"},
               {125, 300, kGreen, "the front character over the back one"},
               {175, 300, kGreen, "the front character"},
               {400, 300, kNight, "the background beside the characters"}};
  for (const Spot& spot : spots)
    EXPECT_TRUE(near(loaded.at(spot.x, spot.y), spot.colour)) << spot.what << ": " << show(loaded.at(spot.x, spot.y));
  int bright = 0;  // the page's white text in the open window
  for (int y = 354; y < 457; ++y)
    for (int x = 26; x < 609; ++x) {
      Colour c = loaded.at(x, y);
      if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    }
  EXPECT_GT(bright, 50) << "the message window shows the page's text";

  // The slot's music plays (the run's only sound) while the loaded page waits half a second.
  std::string wave = readText(sound);
  ASSERT_GT(wave.size(), 44u);
  int peak = 0;
  for (size_t at = 44; at + 1 < wave.size(); at += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, &wave[at], 2);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  EXPECT_GT(peak, 2000) << "the slot's music is silent";
}

}  // namespace

namespace {

// A game saved before the script showed any background comes back on black, not on the
// background that the game showed when it was loaded.
TEST(SavedGameRun, ASlotSavedBeforeAnyBackgroundLoadsOnBlack) {
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>first<P><BACKGROUND SRC=\"#FF0000\">second<P>");
  const fs::path red = game.path("red.png"), loaded = game.path("loaded.png");
  game.file("input.txt", bytesOf("save 1\nclick\nshot " + red.string() + "\nload 1\nshot " + loaded.string() + "\nquit\n"));
  ProgramRun run = runGame(game.dir(), {"--input", game.path("input.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"first", "second", "first"}));
  Shot before, after;
  ASSERT_TRUE(readShot(red, before));
  ASSERT_TRUE(readShot(loaded, after));
  EXPECT_TRUE(near(before.at(320, 100), {255, 0, 0})) << show(before.at(320, 100));
  EXPECT_TRUE(near(after.at(320, 100), {0, 0, 0})) << show(after.at(320, 100));
}

}  // namespace

namespace {

// The engine's own slot file read by the offsets of the format alone: a game with a title,
// variables, a background, two characters, music and two pages, saved at its second page.
void chapterThree(GameFixture& game) {
  GameFixture::simple(game,
                      "<SYSTEM TITLE=\"第三章\"><SET SCORE=7><SET NAME=\"花子\"><BACKGROUND SRC=\"NIGHT.BMP\">"
                      "<CHAR SRC=\"BACK.GRD\" ALIAS=\"back\" ALIGN=50><CHAR SRC=\"FRONT.GRD\" ALIAS=\"front\" ALIGN=100>"
                      "<PLAY FILE=\"TUNE.WAV\" ALIAS=\"CD\" LOOP><MSGOPEN>一ページ目<P>二ページ目です<P>三ページ目<P>");
  game.file("GRD/NIGHT.BMP", solidBmp(640, 480, kNight));
  game.file("GRD/BACK.GRD", solidGrd(100, 200, kRed));
  game.file("GRD/FRONT.GRD", solidGrd(80, 150, kGreen));
  game.file("SND/TUNE.WAV", tune());
}

TEST(SavedGameRun, TheEnginesSlotFileHoldsEachFieldAtItsOffset) {
  GameFixture game;
  chapterThree(game);
  game.file("input.txt", bytesOf("click\nsave 3\nquit\n"));
  ProgramRun run = runGame(game.dir(), {"--input", game.path("input.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  std::string bytes = readText(game.path("SAVE03.DAT"));
  const std::vector<uint8_t> file(bytes.begin(), bytes.end());

  const std::string notice = sjis("このファイルはセーブデータです。書き換えると正しく動作しなくなります。");
  const std::string title = sjis("第三章");
  const size_t n = title.size();
  ASSERT_GT(file.size(), 80 + n);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 70), notice);
  EXPECT_EQ(file[70], 0xFF);
  EXPECT_EQ(file[71], 0xFF);
  EXPECT_EQ(std::string(file.begin() + 72, file.begin() + 72 + static_cast<long>(n)), title);
  EXPECT_EQ(file[72 + n], 0xFF);
  EXPECT_EQ(file[73 + n], 0xFF);
  EXPECT_EQ(file[78 + n], 0x78);
  EXPECT_EQ(file[79 + n], 0xDA) << "deflate at level 9";
  std::vector<uint8_t> p(get32(file, 74 + n));
  ASSERT_EQ(inflateBlock(&file[78 + n], file.size() - 78 - n, p.data(), p.size()), static_cast<long>(p.size()));

  EXPECT_EQ(field(p, 0, 80), sjis("このシナリオはパッケージファイルではありません"));
  EXPECT_EQ(field(p, 80, 28), "START.TXT");
  EXPECT_EQ(get32(p, 108), 2u);
  EXPECT_EQ(field(p, 112, 29), "NIGHT.BMP");
  EXPECT_TRUE(std::all_of(p.begin() + 141, p.begin() + 176, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(p[180], 0);
  EXPECT_EQ(p[181], 0) << "no CD track";
  EXPECT_EQ(get32(p, 184), 0u);
  const uint32_t numbers = get32(p, 188), strings = get32(p, 192), textLength = get32(p, 196);
  EXPECT_EQ(p[200], 1) << "the window is open";
  EXPECT_EQ(p[201], 2);
  EXPECT_EQ(p[202], 2);
  EXPECT_EQ(p[203], 1);
  EXPECT_TRUE(std::all_of(p.begin() + 204, p.begin() + 512, [](uint8_t b) { return b == 0; })) << "no effect";

  size_t at = 512;
  std::map<std::string, int32_t> numberValues;
  for (uint32_t i = 0; i < numbers; ++i, at += 512) {
    numberValues[field(p, at, 256)] = static_cast<int32_t>(get32(p, at + 256));
    EXPECT_TRUE(std::all_of(p.begin() + static_cast<long>(at + 260), p.begin() + static_cast<long>(at + 512),
                            [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(numberValues["SCORE"], 7);
  std::map<std::string, std::string> stringValues;
  for (uint32_t i = 0; i < strings; ++i, at += 512) stringValues[field(p, at, 256)] = field(p, at + 256, 256);
  EXPECT_EQ(stringValues["NAME"], sjis("花子"));
  const std::string page = field(p, at, 4096);
  EXPECT_NE(page.find(sjis("二ページ目です")), std::string::npos) << "the window's page";
  at += 4096;
  const std::string script(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at + textLength));
  EXPECT_EQ(script.size(), readText(game.path("MES/START.TXT")).size());
  EXPECT_EQ(script.substr(get32(p, 176), sjis("二ページ目です").size()), sjis("二ページ目です"))
      << "the resume offset is where the saved page's text begins";
  at += textLength;

  std::vector<std::string> texts;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(get32(p, at), 1u) << "history entry " << i << ": window open";
    const uint32_t rect[] = {get32(p, at + 4), get32(p, at + 8), get32(p, at + 12), get32(p, at + 16)};
    EXPECT_EQ(std::vector<uint32_t>(rect, rect + 4), (std::vector<uint32_t>{26, 354, 583, 103}));
    texts.push_back(field(p, at + 20, p.size() - at - 20));
    at += 20 + texts.back().size() + 1;
    EXPECT_EQ(field(p, at, 28), "") << "no voice";
    at += 28;
  }
  EXPECT_NE(texts[0].find(sjis("一ページ目")), std::string::npos);
  EXPECT_NE(texts[1].find(sjis("二ページ目です")), std::string::npos);

  struct Character {
    const char* alias;
    uint32_t x, width;
    const char* image;
  } characters[] = {{"back", 50, 100, "BACK.GRD"}, {"front", 100, 80, "FRONT.GRD"}};  // the back-most first
  for (const Character& c : characters) {
    EXPECT_EQ(field(p, at, 261), c.alias);
    EXPECT_EQ(get32(p, at + 261), c.x) << c.alias;
    EXPECT_EQ(get32(p, at + 265), c.width) << c.alias;
    EXPECT_EQ(field(p, at + 269, 28), c.image);
    at += 297;
  }
  EXPECT_EQ(field(p, at, 28), "TUNE.WAV");
  EXPECT_EQ(field(p, at + 28, 261), "CD");
  EXPECT_EQ(p[at + 289] | (p[at + 290] << 8), 100) << "the channel's volume";
  EXPECT_EQ(p[at + 291], 1) << "looping, not paused";
  EXPECT_EQ(at + 292, p.size()) << "the sound record ends the payload";
}

// The same slot loaded by a new run of the program, which shows the saved page as it was shown
// when the slot was written (the click mark's animation in the window's corner may stand at
// another phase) and goes on from it.
TEST(SavedGameRun, ANewRunLoadsTheSlotAndShowsThePageAsItWasSaved) {
  GameFixture game;
  chapterThree(game);
  const fs::path saved = game.path("saved.png"), loaded = game.path("loaded.png");
  game.file("save.txt", bytesOf("click\nshot " + saved.string() + "\nsave 3\nquit\n"));
  ProgramRun first = runGame(game.dir(), {"--input", game.path("save.txt").string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  game.file("load.txt", bytesOf("load 3\nshot " + loaded.string() + "\nclick\nquit\n"));
  ProgramRun run = runGame(game.dir(), {"--input", game.path("load.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一ページ目", "二ページ目です", "三ページ目"}));
  EXPECT_EQ(varValue(run, "SCORE"), "num\t7");

  Shot before, after;
  ASSERT_TRUE(readShot(saved, before));
  ASSERT_TRUE(readShot(loaded, after));
  ASSERT_EQ(after.rgb.size(), before.rgb.size());
  constexpr int kClickMarkCorner = 64;
  int differing = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      if (x >= before.width - kClickMarkCorner && y >= before.height - kClickMarkCorner) continue;
      // The characters' transition blends the opaque scene over the screen at alpha 255, which
      // leaves a changed pixel one level below the scene's; the load shows the scene itself.
      Colour a = before.at(x, y), b = after.at(x, y);
      if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1) ++differing;
    }
  EXPECT_EQ(differing, 0) << "pixels of the loaded page differ from the saved one";
}

}  // namespace

namespace {

// A sheet of opaque magenta particles for EFFECT.
std::vector<uint8_t> magentaParticles() {
  imageWriters::Image sheet{64, 64, {}, std::vector<uint8_t>(64 * 64, 255)};
  for (int i = 0; i < 64 * 64; ++i) sheet.bgr.insert(sheet.bgr.end(), {255, 0, 255});
  return imageWriters::writeGrd(imageWriters::encodeJpeg(sheet, 95), imageWriters::encodeGrdAlpha(sheet.alpha, 64, 64));
}

int magentaPixels(const Shot& shot) {
  int count = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      Colour c = shot.at(x, y);
      if (c.r > 200 && c.g < 60 && c.b > 200) ++count;
    }
  return count;
}

// The particle effect that was on when the game was saved comes back with the load, after the
// script had turned it off.
TEST(SavedGameRun, TheScreenEffectComesBackWithTheLoad) {
  GameFixture game;
  // The last frame of the snow stays on the screen until a background is drawn anew.
  GameFixture::simple(game, "<EFFECT TYPE=1 POWER=40 SPEED=30><MSGOPEN>雪の頁<P><EFFECT><BACKGROUND SRC=\"#000000\">晴れの頁<P>");
  game.file("GRD/EFFECT.GRD", magentaParticles());
  const fs::path snow = game.path("snow.png"), clear = game.path("clear.png"), loaded = game.path("loaded.png");
  game.file("input.txt", bytesOf("wait 300\nshot " + snow.string() + "\nsave 2\nclick\nwait 300\nshot " + clear.string() +
                                 "\nload 2\nwait 300\nshot " + loaded.string() + "\nquit\n"));
  ProgramRun run = runGame(game.dir(), {"--input", game.path("input.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"雪の頁", "晴れの頁", "雪の頁"}));
  Shot before, off, after;
  ASSERT_TRUE(readShot(snow, before));
  ASSERT_TRUE(readShot(clear, off));
  ASSERT_TRUE(readShot(loaded, after));
  EXPECT_GT(magentaPixels(before), 16 * 16) << "the snow falls on the saved page";
  EXPECT_EQ(magentaPixels(off), 0) << "the script has turned it off";
  EXPECT_GT(magentaPixels(after), 16 * 16) << "the loaded game has its snow again";
}

}  // namespace
