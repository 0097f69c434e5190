// The shown-text stream: a reading tool connected to the socket gets what the player is shown, in
// order, with the scenario line each text came from, and the same lines go to --text-log.
#include "engine/shell/page_reader.h"
#include "engine/shell/text_stream.h"
#include "engine/shell/user_settings.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

TEST(TextStream, ASpeakerIsTakenFromBeforeTheTalkBracket) {
  struct Case {
    const char* run;
    const char* speaker;
    const char* text;
  } cases[] = {
      {"ななみ「おはよう」", "ななみ", "「おはよう」"},
      {"【太郎】こんにちは", "太郎", "こんにちは"},
      {"ななみ『夢みたい』", "ななみ", "『夢みたい』"},
      {"「名前のない声」", "", "「名前のない声」"},
      {"朝になった。彼は「行こう」と言った。", "", "朝になった。彼は「行こう」と言った。"},
      {"地の文です。", "", "地の文です。"},
  };
  for (const Case& c : cases) {
    SpokenText spoken = splitSpeaker(c.run);
    EXPECT_EQ(spoken.speaker, c.speaker) << c.run;
    EXPECT_EQ(spoken.text, c.text) << c.run;
  }
  EXPECT_EQ(jsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  // A page's markup as the text it shows (what the history lines and the copied page carry).
  EXPECT_EQ(platform::sjisToUtf8(plainPageText(platform::utf8ToSjis("<FONT SIZE=20 COLOR=#FF0000>一行目<BR>二行目<LOCATE GX=1>。"))),
            "一行目\n二行目。");
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(TextStream, AConnectedClientReadsTheGameAsItIsShown) {
  GameFixture game;
  // The first timed wait, which no player action answers, gives the client time to connect (200
  // engine seconds at --speed 1000 are 200 ms) before anything is shown.
  GameFixture::simple(game,
                      "<WAIT SPEED=200000><MSGOPEN>\n"
                      "ななみ「おはよう」<P>\n"
                      "【太郎】こんにちは\n"
                      "<BR>二行目です。<P>\n"
                      "<SELECT ALT1=\"はい\" ALT2=\"いいえ\" RES=R>\n"
                      "名前は？<INPUT RES=NAME LEN=8>\n");
  game.file("input.txt", bytesOf("click\nclick\nkey Down\nkey Down\nkey Return\ntext \"ね\"\nkey Return\nkey Return\n"));
  const std::string socket = game.path("text.sock").string(), textLog = game.path("text.jsonl").string();

  ProgramRun run;
  std::thread player([&] {
    run = runGame(game.dir(), {"--speed", "1000", "--exit-on-stop", "--input", game.path("input.txt").string(),
                               "--text-socket", socket, "--text-log", textLog});
  });
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  bool connected = false;
  for (int i = 0; i < 5000 && !connected; ++i) {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string received;
  if (connected) {
    char chunk[4096];
    ssize_t n;
    while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) received.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  player.join();
  ASSERT_TRUE(connected);
  EXPECT_EQ(run.exitCode, 0) << run.err;

  const std::vector<std::string> expected{
      R"({"kind":"text","scenario":"START.TXT","line":2,"page":1,"speaker":"ななみ","text":"「おはよう」"})",
      R"({"kind":"page","scenario":"START.TXT","page":1})",
      R"({"kind":"text","scenario":"START.TXT","line":3,"page":2,"speaker":"太郎","text":"こんにちは"})",
      R"({"kind":"text","scenario":"START.TXT","line":4,"page":2,"text":"二行目です。"})",
      R"({"kind":"page","scenario":"START.TXT","page":2})",
      R"({"kind":"choice","scenario":"START.TXT","rows":["はい","いいえ"]})",
      R"({"kind":"chosen","row":2,"text":"いいえ"})",
      R"({"kind":"text","scenario":"START.TXT","line":6,"page":3,"text":"名前は？"})",
      R"({"kind":"input","text":""})",
  };
  EXPECT_EQ(lines(received), expected);
  std::vector<uint8_t> logged;
  ASSERT_TRUE(platform::readWholeFile(textLog, logged));
  EXPECT_EQ(lines(std::string(logged.begin(), logged.end())), expected) << "the text log has the same lines";
  EXPECT_EQ(varValue(run, "NAME"), "str\tね");
}

// The reading aids are user settings: the safe mode's menu item changes it for the next runs too,
// a text log named in the settings is written, and the options win over the settings.
TEST(TextStream, TheReadingAidsAreUserSettingsThatTheOptionsOverride) {
  GameFixture game;
  GameFixture::simple(game, "一<P>二<P>");
  game.extensionSettings("TITLE=\"Test\"\nKEY=\"\\NVQ\\Test\"\nSCREENSIZE=640,480\nMSGWND=0\n");
  const std::string key = "Software\\NVQ\\Test", fromSettings = game.path("settings.jsonl").string();
  {
    // The settings the runs will read (runGame gives them this folder).
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", game.path("settings").c_str(), 1);
    UserSettings settings;
    settings.load(key, 0);
    settings.textLog = fromSettings;
    const bool saved = settings.save(key, game.dir());
    if (old) ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(saved);
  }
  auto textLogLines = [](const std::string& path) {
    std::vector<uint8_t> bytes;
    return platform::readWholeFile(path, bytes) ? lines(std::string(bytes.begin(), bytes.end()))
                                                : std::vector<std::string>{"<missing>"};
  };
  const std::string turnOn = "W\tsafe flashes on", turnOff = "W\tsafe flashes off";
  auto toggled = [&](const ProgramRun& run) {
    for (const std::string& line : run.log)
      if (line == turnOn || line == turnOff) return line;
    return std::string("<none>");
  };
  const std::string menuThenQuit = "menu 点滅を抑える\nclick\nquit\n";
  game.file("input.txt", bytesOf(menuThenQuit));
  const std::vector<std::string> input{"--input", game.path("input.txt").string()};

  ProgramRun first = runGame(game.dir(), input);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(toggled(first), turnOn) << "off by default";
  EXPECT_EQ(textLogLines(fromSettings).size(), 3u) << "two texts and a page end, in the settings' text log";

  ProgramRun second = runGame(game.dir(), input);
  EXPECT_EQ(toggled(second), turnOff) << "the menu's choice was kept";

  // The setting is off again; the options turn the mode on and write the stream elsewhere.
  std::filesystem::remove(fromSettings);
  const std::string fromOption = game.path("option.jsonl").string();
  std::vector<std::string> withOptions = input;
  withOptions.insert(withOptions.end(), {"--safe-flashes", "--text-log", fromOption});
  ProgramRun third = runGame(game.dir(), withOptions);
  EXPECT_EQ(toggled(third), turnOff) << "--safe-flashes turned it on for this run";
  EXPECT_EQ(textLogLines(fromOption).size(), 3u);
  EXPECT_EQ(textLogLines(fromSettings), std::vector<std::string>{"<missing>"}) << "the option's file instead";
}

class RecordingSpeaker : public Speaker {
 public:
  bool ready(std::string& why) override {
    if (!available) why = "no service";
    return available;
  }
  void say(const std::string& utf8) override { calls.push_back("say " + utf8); }
  void cancel() override { calls.push_back("cancel"); }
  std::vector<std::string> calls;
  bool available = true;
};

// Pages are read as they are typed unless they have a voice of their own, choices with their
// numbers, and the click that turns the page or makes the choice stops the reading.
TEST(PageReader, ReadsPagesWithoutAVoiceAndStopsAtTheClick) {
  RecordingSpeaker speaker;
  PageReader reader;
  std::string why;
  EXPECT_FALSE(reader.setOn(true, why)) << "nothing to speak with";
  reader.typedRun(platform::utf8ToSjis("読まれない").c_str(), false);
  reader.setSpeaker(&speaker);
  reader.typedRun(platform::utf8ToSjis("まだ切れている").c_str(), false);
  EXPECT_TRUE(speaker.calls.empty()) << "off until the player turns it on";
  speaker.available = false;
  EXPECT_FALSE(reader.setOn(true, why));
  EXPECT_EQ(why, "no service");
  reader.typedRun(platform::utf8ToSjis("まだ読まない").c_str(), false);
  speaker.available = true;
  EXPECT_TRUE(reader.setOn(true, why));
  reader.typedRun(platform::utf8ToSjis("一行目").c_str(), false);
  reader.typedRun(platform::utf8ToSjis("声のある行").c_str(), true);
  reader.pageEnded();
  reader.choiceOffered({platform::utf8ToSjis("はい"), platform::utf8ToSjis("いいえ")});
  reader.choiceMade();
  reader.setOn(false, why);
  reader.typedRun(platform::utf8ToSjis("もう読まない").c_str(), false);
  EXPECT_EQ(speaker.calls, (std::vector<std::string>{"say 一行目", "cancel", "say 1、はい。2、いいえ。", "cancel", "cancel"}));
}

}  // namespace
