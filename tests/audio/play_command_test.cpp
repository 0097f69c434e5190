// The PLAY tag and the sound manager: the kind of each file, volumes and the music channel,
// STOP, PAUSE and RESTART, level fades, the fade-out of the whole output, and the playing-media
// list that saved games record.
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/audio/audio_texts.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/mixer.h"
#include "engine/engine.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/script_harness.h"

namespace {

// Adds two files of two seconds each to the sound fixture, long enough for a sound to be still
// playing when a case looks at it. The cases send tags through play() and then read the engine's
// sound state, the list of playing sounds or the trace. Pausing, resuming and level fades are
// carried out later by a sound's own thread, so those cases poll with eventually() instead of
// checking at once.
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
  // MIDNIGHT.WAV counts as midi although it ends in .WAV, because the text MID is found anywhere
  // in the name. 03.CDA gives track 3 from its digits.
  for (Case c : {Case{"SE.WAV", "sound"}, Case{"M.WAV", "sound"}, Case{"MIDNIGHT.WAV", "midi"},
                 Case{"SONG.MID", "midi"}, Case{"03.CDA", "cd"}, Case{"OPENING.MPG", "video"},
                 Case{"X.WMV", "video"}, Case{"README.TXT", "nothing"}}) {
    // Every name gets the same wave data, so the kind can come from the name alone.
    sound(c.name, pcmWave(patternStereo(1000), 2, 44100));
    play(std::string("PLAY FILE=\"") + c.name + "\"");
    std::string kind = isWavePlaying(c.name) ? "sound"
                       : engine().sound.midiPlaying  ? "midi"
                       : engine().sound.cdTrack == 3 ? "cd"
                       : engine().sound.videoPlaying ? "video"
                                             : "nothing";
    EXPECT_EQ(kind, c.kind) << c.name;
    // Clears what this name started; a flag left set would be read as the kind of the next one.
    stopWave(nullptr);
    stopMidi();
    engine().sound.videoPlaying = false;
    engine().sound.cdTrack = 0;
  }
}

TEST_F(PlayTest, VolumesDecideTheLevelAndZeroStartsNothing) {
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"A\" VOLUME=50");
  // Levels run to 128, so 50 percent is 128 * 50 / 100 = 64. Without VOLUME the effect volume
  // takes its place, and 25 gives 32 below.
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
  // The same tag as before now plays, which shows that the zero volume alone had held it back.
  play("PLAY FILE=\"SE.WAV\"");
  EXPECT_TRUE(isWavePlaying("SE.WAV"));
}

TEST_F(PlayTest, TheMusicChannelIsRememberedAndFollowsTheMusicVolume) {
  setMusicVolume(0);
  play("PLAY FILE=\"M.WAV\" ALIAS=\"CD\" LOOP");
  EXPECT_FALSE(isWavePlaying("CD"));
  // The file is remembered even though nothing started, which is what lets the next volume change
  // start it.
  EXPECT_EQ(engine().sound.musicFile, "M.WAV");
  setMusicVolume(80);
  ASSERT_TRUE(isWavePlaying("CD"));
  // 80 percent of 128 is 102.4, cut to 102.
  EXPECT_EQ(waveLevel("CD"), 102);
  auto sounds = playingSounds();
  ASSERT_EQ(sounds.size(), 1u);
  // LOOP was given while the volume was zero, so it has to be remembered along with the file.
  EXPECT_TRUE(sounds[0].loop);
  EXPECT_EQ(getMusicVolume(), 80);
  setMusicVolume(0);
  EXPECT_FALSE(isWavePlaying("CD"));
  EXPECT_EQ(engine().sound.musicFile, "M.WAV") << "stopping by volume keeps the music for later";
}

TEST_F(PlayTest, StopWithoutAnAliasStopsSoundsMidiAndVideoButNotTheCd) {
  sound("SONG.MID", oneNoteMidi());
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"SE\" LOOP");
  play("PLAY FILE=\"SONG.MID\"");
  ASSERT_TRUE(engine().sound.midiPlaying);
  // The video and CD states are set by hand, so the case needs no clip, drive or ripped track to
  // see which of them STOP clears.
  engine().sound.videoPlaying = true;
  engine().sound.cdPlaying = true;
  engine().sound.cdTrack = 2;
  play("PLAY STOP");
  EXPECT_FALSE(isWavePlaying("SE"));
  EXPECT_FALSE(engine().sound.midiPlaying);
  EXPECT_FALSE(engine().sound.videoPlaying);
  EXPECT_TRUE(engine().sound.cdPlaying);
  EXPECT_EQ(engine().sound.cdTrack, 2);
  EXPECT_TRUE(traced(TraceLevel::Info, audiomsg::WaveStopped));
  EXPECT_FALSE(traced(TraceLevel::Info, audiomsg::CdStopped));

  play("PLAY FILE=\"M.WAV\" ALIAS=\"CD\"");
  // Naming the alias CD reaches further than the plain STOP above: it also clears the CD state and
  // forgets the remembered music.
  play("PLAY STOP ALIAS=\"CD\"");
  EXPECT_FALSE(isWavePlaying("CD"));
  EXPECT_FALSE(engine().sound.cdPlaying);
  EXPECT_EQ(engine().sound.cdTrack, 0);
  EXPECT_TRUE(engine().sound.musicFile.empty());
  EXPECT_TRUE(traced(TraceLevel::Info, audiomsg::CdStopped));
}

TEST_F(PlayTest, PauseRestartAndVolumeFadeThroughTheTag) {
  // At ten times the speed the fade of 500 ms below takes about 50 ms of real time.
  platform::setSpeedFactor(10);
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"SE\" LOOP");
  play("PLAY PAUSE ALIAS=\"SE\"");
  // The list is tested for being empty before its first entry is read, as the poll may run at any
  // moment.
  EXPECT_TRUE(eventually([] { return !playingSounds().empty() && playingSounds()[0].paused; }));
  play("PLAY RESTART ALIAS=\"SE\"");
  EXPECT_TRUE(eventually([] { return !playingSounds().empty() && !playingSounds()[0].paused; }));
  play("PLAY VOLUME=0 TIME=500 ALIAS=\"SE\"");
  EXPECT_TRUE(eventually([] { return waveLevel("SE") == 0; }));
}

TEST_F(PlayTest, FadeStopFadesTheWholeOutputAndThenStopsEverything) {
  // With the clock stepped by hand, the times measured below do not depend on how fast the machine
  // is.
  platform::setVirtualClock(true);
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"SE\" LOOP");
  uint32_t start = platform::nowMs();
  play("PLAY FADESTOP");
  // The literal is split before 1000 because a hex escape takes in every hex digit that follows
  // it; joined, the digits would become part of the last byte's escape.
  EXPECT_TRUE(traced(TraceLevel::Info, "\xcc\xaa\xb0\xc4\xde\xb1\xb3\xc4" "1000\xd0\xd8\x95\x62"));
  ASSERT_TRUE(musicFadeRunning());
  // halfway stays 0 until the volume first drops below half, then keeps that time.
  uint32_t last = platform::masterVolume(), halfway = 0;
  while (musicFadeRunning() && platform::nowMs() - start < 3000) {
    platform::advanceMs(10);
    fadeTick();
    // The tick that ends the fade also gives back the full volume. Leaving here keeps that jump
    // out of the falling check and leaves in last the final volume of the fade itself.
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
  EXPECT_TRUE(traced(TraceLevel::Info, audiomsg::FadeOutDone));
}

TEST_F(PlayTest, StartingMusicCancelsAFadeOut) {
  play("PLAY FADESTOP SPEED=5000");
  platform::setMasterVolume(1000);  // as if partly faded
  play("PLAY FILE=\"M.WAV\" ALIAS=\"CD\"");
  EXPECT_FALSE(musicFadeRunning());
  // The full volume returns with the new music, which would otherwise start at the level the fade
  // had reached.
  EXPECT_EQ(platform::masterVolume(), platform::kMaxMasterVolume);
}

// A record is 292 bytes: the name at 0, the alias at 28, the volume at 289 with its low byte
// first, and a state byte at 291. For record 1 the volume is read from bytes 581 and 582.
uint16_t volumeOf(const std::vector<uint8_t>& list, size_t record) {
  return static_cast<uint16_t>(list[record * 292 + 289] | list[record * 292 + 290] << 8);
}
// Reads up to the first zero byte, so the field at this offset must be terminated within the list.
std::string textAt(const std::vector<uint8_t>& list, size_t at) { return reinterpret_cast<const char*>(list.data() + at); }

TEST_F(PlayTest, ThePlayingMediaListRecordsSoundsTheRememberedMusicAndMidi) {
  EXPECT_TRUE(listPlayingMedia().empty());
  sound("SONG.MID", oneNoteMidi());
  std::string longName(40, 'N');
  sound(longName + ".WAV", pcmWave(patternStereo(44100 * 2), 2, 44100));
  play("PLAY FILE=\"SE.WAV\" ALIAS=\"A\" LOOP VOLUME=70");
  play("PLAY FILE=\"" + longName + ".WAV\" ALIAS=\"B\"");
  play("PLAY PAUSE ALIAS=\"B\"");
  // The sound's thread carries out the pause, and the list would show B as merely playing if it
  // were taken before that.
  ASSERT_TRUE(eventually([] {
    auto s = playingSounds();
    return s.size() == 2 && s[1].paused;
  }));
  // Set without starting a sound, so the third record can come from the remembered name alone.
  engine().sound.musicFile = "M.WAV";
  play("PLAY FILE=\"SONG.MID\" LOOP");
  auto list = listPlayingMedia();
  // Two sounds, the remembered music and the MIDI song make four records. The size is asserted
  // because the reads below use fixed offsets.
  ASSERT_EQ(list.size(), 4u * 292);
  EXPECT_EQ(textAt(list, 0), "SE.WAV");
  EXPECT_EQ(textAt(list, 28), "A");
  // The record holds the percent from the tag, not a level out of 128.
  EXPECT_EQ(volumeOf(list, 0), 70);
  EXPECT_EQ(list[291], 1);
  EXPECT_EQ(textAt(list, 292), std::string(27, 'N')) << "names are cut to 27 bytes";
  EXPECT_EQ(textAt(list, 292 + 28), "B");
  EXPECT_EQ(volumeOf(list, 1), 100);
  // The state byte is 2 for the paused sound and 1 for the looping ones.
  EXPECT_EQ(list[292 + 291], 2);
  EXPECT_EQ(textAt(list, 2 * 292), "M.WAV");
  EXPECT_EQ(textAt(list, 2 * 292 + 28), "CD");
  // Remembered music that is not sounding is listed with volume 0.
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
  // The tag takes effect when the script gets its turn, so the game thread is run by hand, at most
  // 200 times.
  for (int i = 0; i < 200 && !isWavePlaying("se"); ++i) gameThreadTurn();
  EXPECT_TRUE(isWavePlaying("se")) << "the alias keeps its case inside quotes";
  stopWave(nullptr);
}

}  // namespace

namespace {

// The whole headless path: PLAY, the sound thread, the mixer, the null output at the clock's pace
// and the WAVE file it writes, with the clock stepped by the test.
class HeadlessOutputTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    file = game.path("out.wav");
    // The clock must be virtual before the output opens; on the real clock the output would mix
    // frames that the test did not ask for.
    platform::setVirtualClock(true);
    ASSERT_TRUE(platform::setAudioOutputFile(file.string()));
    ASSERT_TRUE(initSound(2, 44100, 16));
    EXPECT_FALSE(initSound(2, 44100, 16)) << "a second call finds the device open";
    // Counting starts from what the output has mixed so far, since run() compares running totals.
    frames = platform::pumpAudioOutput();
  }
  void TearDown() override {
    // The sound is shut down while the clock still stands, so no frames are mixed by real time on
    // the way out.
    shutdownSound();
    platform::setVirtualClock(false);
    SoundTest::TearDown();
  }
  uint64_t size() const {
    // With the error code a missing file gives 0 instead of an exception.
    std::error_code ec;
    auto n = std::filesystem::file_size(file, ec);
    return ec ? 0 : n;
  }
  // Moves the clock on by `ms` in steps of 10 ms: the sound threads fill their rings, the fades
  // take their steps, and the output mixes what the step asks for, each before the next.
  void run(uint32_t ms) {
    // Time goes in whole steps, so a length that is not a multiple of 10 is rounded up: 25 runs 30
    // ms.
    for (uint32_t done = 0; done < ms; done += 10) {
      // Waiting for full rings before the clock moves keeps a slow thread from leaving a gap of
      // silence in the file.
      ASSERT_TRUE(waitForSoundsFilled(5000));
      platform::advanceMs(10);
      engine().levelFades.step();
      // 10 ms at 44100 Hz are 441 frames, and each adds 4 bytes after the 44 bytes of the header.
      frames += 441;
      ASSERT_EQ(platform::pumpAudioOutput(), frames);
      ASSERT_EQ(size(), 44 + frames * 4);
    }
  }
  std::vector<int16_t> samples() const {
    std::vector<uint8_t> bytes;
    platform::readWholeFile(file, bytes);
    // The file must hold at least its 44 header bytes, or the subtraction would wrap around.
    std::vector<int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
  }
  std::filesystem::path file;
  uint64_t frames = 0;
};

TEST_F(HeadlessOutputTest, TheOutputFileHoldsWhatTheScriptPlayed) {
  // 66150 frames, 1.5 s: the 2.5 s played before the fade pass the loop's restart once.
  const size_t period = 44100 * 3 / 2;
  sound("LOOP.WAV", pcmWave(patternStereo(period), 2, 44100));
  const uint64_t start = frames;
  play("PLAY FILE=\"LOOP.WAV\" ALIAS=\"SE\" LOOP VOLUME=50");
  run(2500);
  const uint64_t fade = frames;
  play("PLAY VOLUME=0 TIME=500 ALIAS=\"SE\"");
  // The sound's thread takes the fade from its mailbox: it starts at this moment of the clock.
  ASSERT_TRUE(eventually([] { return engine().levelFades.runningCount() == 1; }));
  run(1000);
  const uint64_t stop = frames;
  play("PLAY STOP ALIAS=\"SE\"");
  run(300);
  platform::closeAudioOutput();
  auto s = samples();
  ASSERT_EQ(s.size(), frames * 2);
  EXPECT_TRUE(allSilent(s, 0, start * 2)) << "nothing before the PLAY";
  // Past the first block's glide: the file's samples at a quarter, through the loop's restart.
  for (uint64_t f = start + 1024; f < fade; ++f) {
    // VOLUME=50 is level 64 of 128, a quarter of the amplitude. The remainder by the period
    // carries the expected pattern across the restart, where a lost or doubled frame would shift
    // all that follows.
    int expect = static_cast<int>(std::nearbyint(patternAt((f - start) % period) * 0.25f));
    ASSERT_NEAR(s[2 * f], expect, 1) << "frame " << f - start << " of the sound";
  }
  // 2205 frames are 50 ms, a tenth of the fade, so a sound cut off at once would fail here.
  EXPECT_GT(rms(s, 2 * fade, 2 * (fade + 2205)), 1000.0) << "the fade has only begun";
  // Silence is asked for from 0.7 s on, which leaves 200 ms beyond the fade's own 500 ms.
  EXPECT_TRUE(allSilent(s, 2 * (fade + 44100 * 7 / 10), 2 * stop)) << "faded out within about half a second";
  EXPECT_TRUE(allSilent(s, 2 * stop, s.size()));
}

}  // namespace
