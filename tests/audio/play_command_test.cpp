// The PLAY tag and the sound manager: the kind of each file, volumes and the music channel,
// STOP, PAUSE and RESTART, level fades, the fade-out of the whole output, and the playing-media
// list that saved games record.
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/audio/audio_texts.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "platform/clock.h"
#include "platform/mixer.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/script_harness.h"

namespace {

class PlayTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sound("SE.WAV", pcmWave(patternStereo(44100 * 2), 2, 44100));
    sound("M.WAV", pcmWave(patternStereo(44100 * 2), 2, 44100));
  }
};

TEST_F(PlayTest, TheKindIsTheFirstOfTheKnownTextsFoundInTheName) {
  struct Case {
    const char* name;
    const char* kind;
  };
  for (Case c : {Case{"SE.WAV", "sound"}, Case{"M.WAV", "sound"}, Case{"MIDNIGHT.WAV", "midi"},
                 Case{"SONG.MID", "midi"}, Case{"03.CDA", "cd"}, Case{"OPENING.MPG", "video"},
                 Case{"X.WMV", "video"}, Case{"README.TXT", "nothing"}}) {
    resetSoundManager();
    sound(c.name, pcmWave(patternStereo(1000), 2, 44100));
    play(std::string("PLAY FILE=\"") + c.name + "\"");
    std::string kind = isWavePlaying(c.name) ? "sound"
                       : gSound.midiPlaying  ? "midi"
                       : gSound.cdTrack == 3 ? "cd"
                       : gSound.videoPlaying ? "video"
                                             : "nothing";
    EXPECT_EQ(kind, c.kind) << c.name;
    stopWave(nullptr);
    stopMidi();
    gSound.videoPlaying = false;
  }
}

TEST_F(PlayTest, VolumesDecideTheLevelAndZeroStartsNothing) {
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"A\" VOLUME=50");
  EXPECT_EQ(waveLevel("A"), 64);
  setEffectVolume(25);
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"B\"");
  EXPECT_EQ(waveLevel("B"), 32);
  setEffectVolume(0);
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"C\"");
  EXPECT_FALSE(isWavePlaying("C"));
  play("PLAY FILE=\"SE.WAV\"");  // an empty alias becomes the name
  EXPECT_FALSE(isWavePlaying("SE.WAV"));
  setEffectVolume(100);
  play("PLAY FILE=\"SE.WAV\"");
  EXPECT_TRUE(isWavePlaying("SE.WAV"));
}

TEST_F(PlayTest, TheMusicChannelIsRememberedAndFollowsTheMusicVolume) {
  setMusicVolume(0);
  play("PLAY FILE=\"M.WAV\" ALIAS=\"CD\" LOOP");
  EXPECT_FALSE(isWavePlaying("CD"));
  EXPECT_EQ(gSound.musicFile, "M.WAV");
  setMusicVolume(80);
  ASSERT_TRUE(isWavePlaying("CD"));
  EXPECT_EQ(waveLevel("CD"), 102);
  auto sounds = playingSounds();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0].loop);
  EXPECT_EQ(getMusicVolume(), 80);
  setMusicVolume(0);
  EXPECT_FALSE(isWavePlaying("CD"));
  EXPECT_EQ(gSound.musicFile, "M.WAV") << "stopping by volume keeps the music for later";
}

TEST_F(PlayTest, StopWithoutAnAliasStopsSoundsMidiAndVideoButNotTheCd) {
  sound("SONG.MID", oneNoteMidi());
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"SE\" LOOP");
  play("PLAY FILE=\"SONG.MID\"");
  ASSERT_TRUE(gSound.midiPlaying);
  gSound.videoPlaying = true;
  gSound.cdPlaying = true;
  gSound.cdTrack = 2;
  play("PLAY STOP");
  EXPECT_FALSE(isWavePlaying("SE"));
  EXPECT_FALSE(gSound.midiPlaying);
  EXPECT_FALSE(gSound.videoPlaying);
  EXPECT_TRUE(gSound.cdPlaying);
  EXPECT_EQ(gSound.cdTrack, 2);
  EXPECT_TRUE(traced(0, audiomsg::WaveStopped));
  EXPECT_FALSE(traced(0, audiomsg::CdStopped));

  play("PLAY FILE=\"M.WAV\" ALIAS=\"CD\"");
  play("PLAY STOP ALIAS=\"CD\"");
  EXPECT_FALSE(isWavePlaying("CD"));
  EXPECT_FALSE(gSound.cdPlaying);
  EXPECT_EQ(gSound.cdTrack, 0);
  EXPECT_TRUE(gSound.musicFile.empty());
  EXPECT_TRUE(traced(0, audiomsg::CdStopped));
}

TEST_F(PlayTest, PauseRestartAndVolumeFadeThroughTheTag) {
  platform::setSpeedFactor(10);
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"SE\" LOOP");
  play("PLAY PAUSE ALIAS=\"SE\"");
  EXPECT_TRUE(eventually([] { return !playingSounds().empty() && playingSounds()[0].paused; }));
  play("PLAY RESTART ALIAS=\"SE\"");
  EXPECT_TRUE(eventually([] { return !playingSounds().empty() && !playingSounds()[0].paused; }));
  play("PLAY VOLUME=0 TIME=500 ALIAS=\"SE\"");
  EXPECT_TRUE(eventually([] { return waveLevel("SE") == 0; }));
}

TEST_F(PlayTest, FadeStopFadesTheWholeOutputAndThenStopsEverything) {
  platform::setVirtualClock(true);
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"SE\" LOOP");
  uint32_t start = platform::nowMs();
  play("PLAY FADESTOP");
  EXPECT_TRUE(traced(0, "\xcc\xaa\xb0\xc4\xde\xb1\xb3\xc4" "1000\xd0\xd8\x95\x62"));
  ASSERT_TRUE(musicFadeRunning());
  uint32_t last = platform::masterVolume(), halfway = 0;
  while (musicFadeRunning() && platform::nowMs() - start < 3000) {
    platform::advanceMs(10);
    fadeTick();
    if (!musicFadeRunning()) break;
    EXPECT_LE(platform::masterVolume(), last) << "the volume only falls";
    last = platform::masterVolume();
    if (halfway == 0 && last < platform::kMaxMasterVolume / 2) halfway = platform::nowMs() - start;
  }
  uint32_t took = platform::nowMs() - start;
  platform::setVirtualClock(false);
  EXPECT_FALSE(musicFadeRunning());
  EXPECT_GT(took, 400u);
  EXPECT_LT(took, 1200u);
  EXPECT_GT(halfway, 100u);
  EXPECT_LT(last, platform::kMaxMasterVolume / 8) << "the fade reaches near silence before it stops";
  EXPECT_FALSE(isWavePlaying("SE"));
  EXPECT_EQ(platform::masterVolume(), platform::kMaxMasterVolume) << "the volume is given back";
  EXPECT_TRUE(traced(0, audiomsg::FadeOutDone));
}

TEST_F(PlayTest, StartingMusicCancelsAFadeOut) {
  play("PLAY FADESTOP SPEED=5000");
  platform::setMasterVolume(1000);  // as if partly faded
  play("PLAY FILE=\"M.WAV\" ALIAS=\"CD\"");
  EXPECT_FALSE(musicFadeRunning());
  EXPECT_EQ(platform::masterVolume(), platform::kMaxMasterVolume);
}

uint16_t volumeOf(const std::vector<uint8_t>& list, size_t record) {
  return static_cast<uint16_t>(list[record * 292 + 289] | list[record * 292 + 290] << 8);
}
std::string textAt(const std::vector<uint8_t>& list, size_t at) { return reinterpret_cast<const char*>(list.data() + at); }

TEST_F(PlayTest, ThePlayingMediaListRecordsSoundsTheRememberedMusicAndMidi) {
  EXPECT_TRUE(listPlayingMedia().empty());
  sound("SONG.MID", oneNoteMidi());
  std::string longName(40, 'N');
  sound(longName + ".WAV", pcmWave(patternStereo(44100 * 2), 2, 44100));
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"A\" LOOP VOLUME=70");
  play("PLAY FILE=\"" + longName + ".WAV\" ALIAS=\"B\"");
  play("PLAY PAUSE ALIAS=\"B\"");
  ASSERT_TRUE(eventually([] {
    auto s = playingSounds();
    return s.size() == 2 && s[1].paused;
  }));
  gSound.musicFile = "M.WAV";
  play("PLAY FILE=\"SONG.MID\" LOOP");
  auto list = listPlayingMedia();
  ASSERT_EQ(list.size(), 4u * 292);
  EXPECT_EQ(textAt(list, 0), "SE.WAV");
  EXPECT_EQ(textAt(list, 28), "A");
  EXPECT_EQ(volumeOf(list, 0), 70);
  EXPECT_EQ(list[291], 1);
  EXPECT_EQ(textAt(list, 292), std::string(27, 'N')) << "names are cut to 27 bytes";
  EXPECT_EQ(textAt(list, 292 + 28), "B");
  EXPECT_EQ(volumeOf(list, 1), 100);
  EXPECT_EQ(list[292 + 291], 2);
  EXPECT_EQ(textAt(list, 2 * 292), "M.WAV");
  EXPECT_EQ(textAt(list, 2 * 292 + 28), "CD");
  EXPECT_EQ(volumeOf(list, 2), 0);
  EXPECT_EQ(list[2 * 292 + 291], 1);
  EXPECT_EQ(textAt(list, 3 * 292), "SONG.MID");
  EXPECT_EQ(textAt(list, 3 * 292 + 28), "sequencer");
  EXPECT_EQ(volumeOf(list, 3), 100);
  EXPECT_EQ(list[3 * 292 + 291], 1);
}

TEST_F(PlayTest, AScenarioPlaysThroughTheRegisteredTag) {
  GameFixture::simple(game, "<PLAY FILE=\"SE.WAV\" ALIAS=\"se\" LOOP>\n<WAIT TIME=10>\n");
  ScriptHarness harness(game, [] { registerAudioTags(); });
  harness.start("START.TXT");
  for (int i = 0; i < 200 && !isWavePlaying("se"); ++i) gameThreadTurn();
  EXPECT_TRUE(isWavePlaying("se")) << "the alias keeps its case inside quotes";
  stopWave(nullptr);
}

}  // namespace
