// CD audio on ripped tracks: the track table, whole tracks and ranges, positions and BGMTIME,
// pause and resume, the completion notice and its loop rule, and failures.
#include <chrono>
#include <thread>

#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_manager.h"
#include "engine/script/registration.h"
#include "engine/script/system_value.h"
#include "platform/stream_feed.h"
#include "platform/video.h"
#include "engine/engine.h"
#include "tests/audio/audio_test_support.h"

namespace {

constexpr uint32_t kFramesPerSecond = 75;

// A mono 8 kHz track whose second n holds the level `base` + n × 500 throughout.
std::vector<uint8_t> steppedTrack(int seconds, int base) {
  std::vector<int16_t> samples;
  for (int s = 0; s < seconds; ++s) samples.insert(samples.end(), 8000, static_cast<int16_t>(base + s * 500));
  return pcmWave(samples, 1, 8000);
}

class CdTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    if (!platform::mediaFilesAvailable()) GTEST_SKIP() << "built without FFmpeg, which decodes ripped tracks";
    // Track 1 is the data track, which a player's copy does not have.
    game.file("CD/Track02.wav", steppedTrack(3, 500));
    game.file("CD/TRACK03.WAV", steppedTrack(70, 1000));
    registerAudioTags();
  }
  // The level heard over `frames` frames, once the CD's stream has been written.
  double levelOver(uint32_t frames) {
    auto out = pullFilled(frames);
    return rms(out, out.size() / 4, out.size());
  }
};

TEST_F(CdTest, TheTrackTableFollowsTheRippedFiles) {
  EXPECT_EQ(openGameDisc("NOSUCHDISC"), 0);
  EXPECT_EQ(engine().soundControl->cdVolumeFlag(), 0);
  ASSERT_TRUE(engine().cd.status.open);
  EXPECT_EQ(engine().cd.status.trackCount, 3);
  EXPECT_EQ(engine().soundControl->cdTrackMax(), 3);
  EXPECT_EQ(engine().cd.status.trackLength[1], 0u);
  EXPECT_EQ(engine().cd.status.trackStart[2], packMsf(150));
  EXPECT_EQ(engine().cd.status.trackLength[2], packMsf(3 * kFramesPerSecond));
  EXPECT_EQ(engine().cd.status.trackStart[3], packMsf(150 + 3 * kFramesPerSecond));
  EXPECT_EQ(engine().cd.status.trackStart[3], 0x0500u) << "minutes in the low byte, then seconds, then frames";
  EXPECT_EQ(unpackMsf(packMsf(4725)), 4725u);
}

// A track that is a link counts when it leads to a file of the game, and is no track when it
// leads out of the game's folder.
TEST_F(CdTest, ATrackLinkedOutOfTheGameIsNoTrack) {
  GameFixture outside;
  outside.file("T.WAV", steppedTrack(5, 500));
  game.file("SND/IN.WAV", steppedTrack(4, 500));
  std::filesystem::create_symlink(game.path("SND/IN.WAV"), game.path("CD/Track04.wav"));
  std::filesystem::create_symlink(outside.path("T.WAV"), game.path("CD/Track05.wav"));
  ASSERT_EQ(openGameDisc("NOSUCHDISC"), 0);
  EXPECT_EQ(engine().cd.status.trackCount, 4);
  EXPECT_EQ(engine().cd.status.trackLength[4], packMsf(4 * kFramesPerSecond));
}

TEST_F(CdTest, ARangePlaysThoseSecondsOfTheTrack) {
  play("PLAY CD=3 FROM=10 TO=20");
  EXPECT_TRUE(engine().sound.cdPlaying);
  const uint32_t start = 375;
  EXPECT_EQ(engine().cd.status.loopStart, packMsf(start + 10 * kFramesPerSecond));
  EXPECT_EQ(engine().cd.status.loopEnd, packMsf(start + 20 * kFramesPerSecond));
  EXPECT_NEAR(levelOver(44100), 6000, 40) << "second 10 of the track";
  EXPECT_EQ(static_cast<uint32_t>(cdControl(cdop::Position, 0)), packMsf(start + 11 * kFramesPerSecond));
  EXPECT_EQ(bgmTime(), 1100) << "BGMTIME counts from the track's start in hundredths";
  EXPECT_TRUE(traced(TraceLevel::Info, std::string("CD\xc4\xd7\xaf\xb8 3 ") + "\x8d\xc4\x90\xb6 "));

  // Offsets past a minute carry into the minutes.
  play("PLAY CD=3 FROM=58 TO=62");
  EXPECT_EQ(engine().cd.status.loopStart, 0x0301u);
  EXPECT_NEAR(levelOver(44100), 30000, 150) << "second 58";
}

TEST_F(CdTest, AWholeTrackEndsAtTheNextTracksStart) {
  play("PLAY CD=2 WAIT");
  EXPECT_EQ(engine().cd.status.loopStart, engine().cd.status.trackStart[2]);
  EXPECT_EQ(engine().cd.status.loopEnd, engine().cd.status.trackStart[3] & 0xffffu);
  EXPECT_NEAR(levelOver(22050), 500, 30);
  EXPECT_TRUE(traced(TraceLevel::Info, std::string("CD\xc4\xd7\xaf\xb8 2 ") + "\x8d\xc4\x90\xb6 " + "\xb3\xaa\xb2\xc4"));
}

TEST_F(CdTest, TheCompletionNoticeLoopsOrStops) {
  for (bool loop : {true, false}) {
    play(loop ? "PLAY CD=2 FROM=1 TO=2 LOOP" : "PLAY CD=2 FROM=1 TO=2");
    pullFilled(44100 + 4410);
    uintptr_t flags = 0;
    intptr_t device = 0;
    bool noticed = false;
    for (int i = 0; i < 400 && !noticed; ++i) {
      noticed = takeMciNotice(flags, device);
      if (!noticed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(noticed) << "loop " << loop;
    EXPECT_FALSE(onMciNotify(flags, device + 7)) << "another device's notice is not ours";
    EXPECT_TRUE(onMciNotify(flags, device));
    EXPECT_EQ(engine().cd.status.playing, loop);
    if (loop) {
      EXPECT_EQ(static_cast<uint32_t>(cdControl(cdop::Position, 0)), engine().cd.status.loopStart);
      EXPECT_NEAR(levelOver(22050), 1000, 30) << "second 1 of track 2 again";
    }
    cdControl(cdop::Stop, 0);
  }
}

// With a main window a PLAY is posted, and the UI thread handles it later: by then the next PLAY
// has set another track and loop flag, and each request must still play its own. The window
// outlives the test, as the disc's thread may post its notice at any time.
struct CdRequestWindow : NullWindowHost {
  bool post(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kMsgCdControl) posted.emplace_back(wparam, lparam);
    return true;
  }
  std::vector<std::pair<uintptr_t, intptr_t>> posted;  // the test thread's requests only
} gCdRequestWindow;

TEST_F(CdTest, APostedPlayKeepsItsOwnTrackAndLoopFlag) {
  auto& posted = gCdRequestWindow.posted;
  posted.clear();
  ScopedInstall installed(engine().windowHost, gCdRequestWindow);
  play("PLAY CD=2 FROM=1 TO=2 LOOP");
  play("PLAY CD=3 FROM=10 TO=20");
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(engine().sound.cdTrack, 3);
  EXPECT_FALSE(engine().sound.cdMidiLoop);

  EXPECT_EQ(cdControl(posted[0].first, posted[0].second), 0);
  EXPECT_TRUE(engine().cd.status.loop);
  EXPECT_EQ(engine().cd.status.loopStart, packMsf(150 + kFramesPerSecond)) << "second 1 of track 2";
  EXPECT_NEAR(levelOver(22050), 1000, 30);

  EXPECT_EQ(cdControl(posted[1].first, posted[1].second), 0);
  EXPECT_FALSE(engine().cd.status.loop);
  EXPECT_EQ(engine().cd.status.loopStart, packMsf(375 + 10 * kFramesPerSecond)) << "second 10 of track 3";
  EXPECT_NEAR(levelOver(22050), 6000, 40);
}

TEST_F(CdTest, PauseRemembersThePositionAndResumeGoesOnFromIt) {
  play("PLAY CD=3");
  levelOver(44100);
  play("PLAY PAUSE");
  EXPECT_FALSE(engine().cd.status.playing);
  EXPECT_EQ(engine().cd.status.savedPosition, packMsf(375 + kFramesPerSecond));
  EXPECT_TRUE(allSilent(pullMixer(4410), 0, 8820));
  play("PLAY RESTART");
  EXPECT_TRUE(engine().cd.status.playing);
  EXPECT_NEAR(levelOver(44100), 1500, 30) << "second 1 of track 3";
  EXPECT_EQ(engine().cd.status.loopEnd, CdStatus::kToEnd) << "the last track plays to the end of the disc";
}

TEST_F(CdTest, FailuresOfTheCd) {
  play("PLAY CD=9 WAIT");
  EXPECT_TRUE(traced(TraceLevel::Warning, "CD\x8d\xc4\x90\xb6\x8e\xb8\x94s \xc4\xd7\xaf\xb8 9"));
  EXPECT_EQ(engine().sound.cdTrack, 0);
  EXPECT_FALSE(engine().sound.cdPlaying);
  EXPECT_EQ(cdControl(cdPlayRequest(1, false), 0), 3) << "the data track has no sound";
  EXPECT_EQ(cdControl(cdPlayRequest(300, false), 0), 2) << "no track number past 99";
  setMusicVolume(0);
  play("PLAY CD=2 WAIT");
  EXPECT_FALSE(engine().sound.cdPlaying) << "a music volume of 0 starts no track";
  setMusicVolume(100);
  setCdTracksFolder(game.path("EMPTY"));
  cdControl(cdop::Close, 0);
  EXPECT_EQ(cdControl(cdPlayRequest(2, false), 0), 1) << "no disc at all";
}

}  // namespace
