/*
 * Plays each wave sound on its own thread, which feeds a WavePlayer and takes commands as
 * messages. startWave creates a job, lists it in liveJobs and waits until the thread has entered
 * it in aliasTable or failed; later calls find jobs by alias and post to their mailboxes. liveJobs
 * holds the jobs whose threads still need joining, aliasTable those that can be addressed, and one
 * lock guards both. An ending thread leaves aliasTable by itself, but whoever takes a started job
 * out of liveJobs must join it.
 */
#include "engine/audio/sound_threads.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "engine/audio/audio_texts.h"
#include "engine/audio/level_fade.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/wave_player.h"
#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/core/report.h"
#include "platform/message_queue.h"
#include "platform/mixer.h"
#include "platform/threads.h"
#include "engine/engine.h"

namespace {

// A thread's message queue together with a wake-up that the mixer can also give (room in the
// ring). Waiting here never moves a virtual clock: sound threads follow the mixer.
class Mailbox {
 public:
  void bind() { queue_.bindReceiver(); }
  void post(uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0) {
    // Queued before the wake, so that a reader that wakes finds the message.
    queue_.post(platform::Message{id, wparam, lparam});
    wake();
  }
  void wake() {
    std::lock_guard guard(lock_);
    // The flag remembers a wake that comes while nobody waits; a bare notification would be lost.
    flagged_ = true;
    arrived_.notify_all();
  }
  // The next message, waiting up to `ms` engine milliseconds; nothing after a wake or time-out.
  std::optional<platform::Message> next(uint32_t ms) {
    // A message taken here leaves the flag set, so a later call on an empty queue may return
    // nothing at once. Callers must treat an empty result as a reason to look again, not as proof
    // that the time has passed.
    if (auto m = queue_.take(0)) return m;
    {
      std::unique_lock guard(lock_);
      platform::waitForMixer(arrived_, guard, ms, [this] { return flagged_; });
      flagged_ = false;
    }
    return queue_.take(0);
  }

  // Set while the thread has written all it can; cleared as soon as the mixer makes the room
  // the thread waits for, before the thread itself wakes.
  std::atomic<bool> filled{false};

 private:
  platform::MessageQueue queue_;
  std::mutex lock_;
  std::condition_variable arrived_;
  bool flagged_ = false;
};

}  // namespace

// One sound from start to end. The thread's function holds a JobPtr too, so the job stays alive
// after it has left both tables.
struct WaveJob {
  std::unique_ptr<ResourceBlock> pages;  // the file, owned by the job
  std::string fileName;
  std::string alias;
  bool loop = false;
  std::atomic<bool> paused{false};
  // Carries the single Opened answer from the sound thread back to startWave.
  std::shared_ptr<Mailbox> starter = std::make_shared<Mailbox>();
  uint16_t volume = 100;  // the start volume, 0 to 100
  std::thread::id soundThread;
  platform::EngineThread* handle = nullptr;  // set under the sound threads' lock
  platform::EngineThread thread;
  // Shared separately from the job: the room callback given to the player captures only this, and
  // so does not keep alive the job that owns the player.
  std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
  WavePlayer player;
};

namespace {

using JobPtr = std::shared_ptr<WaveJob>;

// Stops every sound and waits for every sound thread.
void stopAll(SoundThreads& threads) {
  std::vector<JobPtr> jobs;
  {
    std::lock_guard guard(threads.lock);
    // Taken out under the lock but joined without it, because each ending thread needs the same
    // lock in finishJob. Holding it during the joins would deadlock.
    jobs.swap(threads.liveJobs);
  }
  // Every job gets its Stop before the first join, so the threads wind down side by side.
  for (auto& job : jobs) job->mailbox->post(soundmsg::Stop);
  for (auto& job : jobs) job->thread.join();
}

// Maps a volume of 0 to 100 onto a level of 0 to 128: 50 gives 64. Negative volumes become 0, and
// values above 100 keep their proportion, so 200 gives 256.
int levelForVolume(int volume) { return std::clamp(volume, 0, 0xffff) * 128 / 100; }

void signalTable() {
  SoundThreads& threads = engine().soundThreads;
  // `filled` changes outside this lock. Taking it before notifying keeps a waiter from testing the
  // old value and then missing the signal.
  std::lock_guard guard(threads.lock);
  threads.changed.notify_all();
}

// Runs on the sound thread at every exit. The fade is cancelled while the player is still intact,
// and the file's pages go only after the player has stopped. Leaving the alias table comes last,
// since stopAlias waits for that.
void finishJob(const JobPtr& job) {
  SoundThreads& threads = engine().soundThreads;
  engine().levelFades.cancel(&job->player);
  job->player.stop();
  job->pages.reset();
  {
    std::lock_guard guard(threads.lock);
    auto it = threads.aliasTable.find(job->alias);
    // Erases only its own entry; another job listed under the same alias stays.
    if (it != threads.aliasTable.end() && it->second == job) threads.aliasTable.erase(it);
    job->handle = nullptr;
    // An ended sound must not hold up waitForSoundsFilled.
    job->mailbox->filled = true;
    threads.changed.notify_all();
  }
}

int soundThreadMain(const JobPtr& job) {
  SoundThreads& threads = engine().soundThreads;
  job->mailbox->bind();
  job->soundThread = std::this_thread::get_id();
  WavePlayer& player = job->player;
  int r = player.open(job->pages->data(), job->pages->size, job->fileName.c_str());
  // The buffer is made before the alias is entered, so that the starter's answer is true.
  auto mailbox = job->mailbox;
  if (r == soundfail::None && !player.startPlayback(job->loop, levelForVolume(job->volume), [mailbox] {
        mailbox->filled = false;
        mailbox->wake();
      }))
    r = soundfail::NoBuffer;
  if (r != soundfail::None) {
    // Cleaned up before the answer is posted, so a starter that hears of the failure finds nothing
    // left under the alias.
    finishJob(job);
    job->starter->post(soundmsg::Opened, static_cast<uintptr_t>(r));
    return r;
  }
  {
    std::lock_guard guard(threads.lock);
    // Entered before Opened is posted, so the caller of startWave can address the sound by its
    // alias as soon as it returns.
    threads.aliasTable[job->alias] = job;
  }
  job->starter->post(soundmsg::Opened);
  job->mailbox->post(soundmsg::Refill);

  bool waiting = false;
  auto step = [&] {
    waiting = false;
    switch (player.refill()) {
      case WavePlayer::Refill::Wrote:
        job->mailbox->filled = false;
        // Each successful write queues the next one behind the messages already waiting, so a Stop
        // or Pause gets its turn between writes.
        job->mailbox->post(soundmsg::Refill);
        break;
      case WavePlayer::Refill::Waiting:
        // The refill chain pauses here without a new message; the mixer's wake, or the time-out,
        // lets the loop below take it up again.
        waiting = true;
        job->mailbox->filled = true;
        signalTable();
        break;
      case WavePlayer::Refill::Finished:
        // A sound that does not loop ends its thread once it has been heard.
        player.setStopped();
        break;
    }
  };
  while (player.state() != WavePlayer::Stopped) {
    auto m = job->mailbox->next(1000);
    int state = player.state();
    if (!m) {
      // An empty result comes from a wake or from the one-second time-out. Only a sound that waits
      // for room is refilled, and a paused one is left alone.
      if (waiting && (state == WavePlayer::Playing || state == WavePlayer::LastWritten)) step();
      continue;
    }
    switch (m->id) {
      case soundmsg::Refill:
        if (state != WavePlayer::Stopped && state != WavePlayer::Paused) step();
        break;
      case soundmsg::Stop:
        player.setStopped();
        break;
      case soundmsg::Pause:
        if (player.pause()) {
          job->paused = true;
          signalTable();
        }
        break;
      case soundmsg::Resume:
        // The refill chain starts again: a refill that came while paused was dropped.
        if (player.resume()) {
          job->paused = false;
          job->mailbox->post(soundmsg::Refill);
        }
        break;
      case soundmsg::Fade:
        // The level travels in the low 16 bits of the first parameter and the duration in the
        // second, as fadeWave packs them.
        engine().levelFades.start(&player, static_cast<int>(m->wparam & 0xffff), static_cast<uint32_t>(m->lparam));
        break;
      default:
        break;  // 32784 is accepted and ignored
    }
  }
  finishJob(job);
  return 0;
}

// Joins the threads of jobs that have ended by themselves.
void reapEnded() {
  // A sound that ends by itself stays in liveJobs with its thread unjoined until startWave, a
  // stopWave with an alias or soundThreadCount comes here.
  SoundThreads& threads = engine().soundThreads;
  std::vector<JobPtr> ended;
  {
    std::lock_guard guard(threads.lock);
    for (auto it = threads.liveJobs.begin(); it != threads.liveJobs.end();) {
      if (!(*it)->thread.running()) {
        ended.push_back(*it);
        it = threads.liveJobs.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& job : ended) job->thread.join();
}

// Stops the sound under exactly `alias` (which may be empty) and waits for its thread.
void stopAlias(const std::string& alias) {
  SoundThreads& threads = engine().soundThreads;
  JobPtr job;
  {
    std::lock_guard guard(threads.lock);
    auto it = threads.aliasTable.find(alias);
    if (it == threads.aliasTable.end()) return;
    // This copy keeps the job alive while the lock is released and its thread leaves the table.
    job = it->second;
  }
  job->mailbox->post(soundmsg::Stop);
  {
    std::unique_lock guard(threads.lock);
    // An entry that now belongs to another job counts as gone as well, so the wait never carries
    // over to a newer sound.
    auto gone = [&] {
      auto it = threads.aliasTable.find(alias);
      return it == threads.aliasTable.end() || it->second != job;
    };
    while (!gone()) platform::waitForMixer(threads.changed, guard, 100, gone);
    auto it = std::find(threads.liveJobs.begin(), threads.liveJobs.end(), job);
    if (it == threads.liveJobs.end()) return;  // someone else joins it
    // Removing the job under the lock settles that this caller, and no other, joins the thread.
    threads.liveJobs.erase(it);
  }
  job->thread.join();
}

// Returns a copy, so messages are posted without holding the table's lock. A null or empty alias
// means every sound here, whereas isWavePlaying, waveLevel and waveHeardBytes look up the empty
// alias itself.
std::vector<JobPtr> targets(const char* alias) {
  SoundThreads& threads = engine().soundThreads;
  std::vector<JobPtr> jobs;
  std::lock_guard guard(threads.lock);
  if (!alias || !*alias) {
    for (auto& [name, job] : threads.aliasTable) jobs.push_back(job);
  } else if (auto it = threads.aliasTable.find(alias); it != threads.aliasTable.end()) {
    jobs.push_back(it->second);
  }
  return jobs;
}

void postTo(const char* alias, uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0) {
  for (auto& job : targets(alias)) job->mailbox->post(id, wparam, lparam);
}

}  // namespace

SoundThreads::SoundThreads() = default;

SoundThreads::~SoundThreads() { stopAll(*this); }

// Returns 0 when the sound has started, 1 when its file cannot be read, and -1 when the thread
// does not start or the sound does not open. The old sound under the alias is stopped first, so it
// is gone even if the new one fails.
int startWave(const char* fileName, const char* alias, bool loop, int volume, ResourceKind kind) {
  SoundThreads& threads = engine().soundThreads;
  std::string name = fileName ? fileName : "";
  std::string key = alias ? alias : "";
  reapEnded();
  stopAlias(key);
  noteMediaStart();
  cancelFadeOut();
  auto pages = readResourcePages(name, kind, true);
  if (!pages) {
    trace(TraceLevel::Warning, audiomsg::NotFound, engine().state.openFileName.data(), name.c_str());
    return 1;
  }
  auto job = std::make_shared<WaveJob>();
  job->pages = std::move(pages);
  job->fileName = name;
  job->alias = key;
  job->loop = loop;
  job->volume = static_cast<uint16_t>(std::clamp(volume, 0, 0xffff));
  {
    std::lock_guard guard(threads.lock);
    // Listed before the thread starts, so stopAll can reach the job from its first moment.
    threads.liveJobs.push_back(job);
  }
  if (!job->thread.start([job] { return soundThreadMain(job); })) {
    std::lock_guard guard(threads.lock);
    threads.liveJobs.erase(std::find(threads.liveJobs.begin(), threads.liveJobs.end(), job));
    return -1;
  }
  bool opened = false;
  for (;;) {
    auto m = job->starter->next(10);
    if (m && m->id == soundmsg::Opened) {
      opened = m->wparam == soundfail::None;
      break;
    }
    if (!m && !job->thread.running()) break;  // ended without a word: cannot happen, but never hang
  }
  // A job that failed to open stays in liveJobs; a later reapEnded or stopAll joins it.
  if (!opened) return -1;
  // A very short sound may already have been heard and left the table: it still ran.
  std::lock_guard guard(threads.lock);
  auto it = threads.aliasTable.find(key);
  // Set only while the job is still in the table: finishJob clears the handle under this same
  // lock, and setting it afterwards would undo that.
  if (it != threads.aliasTable.end() && it->second == job) job->handle = &job->thread;
  engine().sound.soundStarted = true;
  return 0;
}

void stopWave(const char* alias) {
  if (alias && *alias) {
    stopAlias(alias);
    reapEnded();
    return;
  }
  stopAll(engine().soundThreads);
}

void pauseWave(const char* alias) { postTo(alias, soundmsg::Pause); }
void resumeWave(const char* alias) { postTo(alias, soundmsg::Resume); }

void fadeWave(const char* alias, int volume, uint32_t durationMs) {
  postTo(alias, soundmsg::Fade, static_cast<uintptr_t>(levelForVolume(volume)), static_cast<intptr_t>(durationMs));
}

bool isWavePlaying(const char* alias) {
  SoundThreads& threads = engine().soundThreads;
  std::lock_guard guard(threads.lock);
  return threads.aliasTable.count(alias ? alias : "") > 0;
}

std::vector<PlayingSound> playingSounds() {
  SoundThreads& threads = engine().soundThreads;
  std::vector<PlayingSound> list;
  std::lock_guard guard(threads.lock);
  // The volume listed is the one the sound started with; a later fadeWave does not change it.
  for (auto& [name, job] : threads.aliasTable)
    list.push_back(PlayingSound{job->fileName, job->alias, job->volume, job->loop, job->paused.load()});
  return list;
}

int soundThreadCount() {
  SoundThreads& threads = engine().soundThreads;
  reapEnded();
  std::lock_guard guard(threads.lock);
  return static_cast<int>(threads.liveJobs.size());
}

// Returns -1 when no sound has the alias, which keeps that case apart from a level of 0.
int waveLevel(const char* alias) {
  SoundThreads& threads = engine().soundThreads;
  std::lock_guard guard(threads.lock);
  auto it = threads.aliasTable.find(alias ? alias : "");
  return it == threads.aliasTable.end() ? -1 : it->second->player.level();
}

uint64_t waveHeardBytes(const char* alias) {
  SoundThreads& threads = engine().soundThreads;
  std::lock_guard guard(threads.lock);
  auto it = threads.aliasTable.find(alias ? alias : "");
  return it == threads.aliasTable.end() ? 0 : it->second->player.heardBytes();
}

bool waitForSoundsFilled(uint32_t ms) {
  SoundThreads& threads = engine().soundThreads;
  std::unique_lock guard(threads.lock);
  // A sound has settled when it has written all it can, is paused, or its thread has ended. With
  // no live jobs the condition holds from the start.
  auto settled = [&] {
    return std::all_of(threads.liveJobs.begin(), threads.liveJobs.end(), [](const JobPtr& j) {
      return j->mailbox->filled.load() || j->paused.load() || !j->thread.running();
    });
  };
  return platform::waitForMixer(threads.changed, guard, ms, settled);
}
