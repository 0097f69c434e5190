// Self-voicing: each page read aloud as it is typed, when the page has no voice of its own, and
// the choices with their numbers; a click that turns the page or makes the choice stops it. The
// speaking itself is the platform's speech service behind `Speaker`. Game thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void say(const std::string& utf8) = 0;
  virtual void cancel() = 0;
};

class PageReader {
 public:
  void setSpeaker(Speaker* speaker) { speaker_ = speaker; }
  bool canRead() const { return speaker_ != nullptr; }
  // Turning it off also stops what is being read.
  void setOn(bool on);
  bool on() const { return on_ && speaker_; }

  // CP932 texts.
  void typedRun(const char* run, bool pageHasVoice);
  void choiceOffered(const std::vector<std::string>& rows);
  void choiceMade() { stop(); }
  void pageEnded() { stop(); }

 private:
  void stop();

  Speaker* speaker_ = nullptr;
  bool on_ = false;
};
