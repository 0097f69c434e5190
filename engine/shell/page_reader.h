// Self-voicing: each page read aloud as it is typed, when the page has no voice of its own, and
// the choices with their numbers; a click that turns the page or makes the choice stops it. The
// speaking itself is the platform's speech service behind `Speaker`. Game thread, except setOn.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Gets the speech service ready (the first time: connects to it); false with `why` set when
  // it cannot be had.
  virtual bool ready(std::string& why) = 0;
  virtual void say(const std::string& utf8) = 0;
  virtual void cancel() = 0;
};

class PageReader {
 public:
  void setSpeaker(Speaker* speaker) { speaker_ = speaker; }
  bool canRead() const { return speaker_ != nullptr; }
  // Turning it on gets the speaker ready: false with `why` set when it cannot be (reading stays
  // off). Turning it off also stops what is being read. Any thread.
  bool setOn(bool on, std::string& why);
  bool on() const { return on_.load() && speaker_; }

  // CP932 texts.
  void typedRun(const char* run, bool pageHasVoice);
  void choiceOffered(const std::vector<std::string>& rows);
  void choiceMade() { stop(); }
  void pageEnded() { stop(); }

 private:
  void stop();

  Speaker* speaker_ = nullptr;
  std::atomic<bool> on_{false};
};
