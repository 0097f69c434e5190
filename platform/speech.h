// Speech through the desktop's speech service (speech-dispatcher), in the voice and rate the
// user has set there. Optional in the build: without it `open` fails and says why.
#pragma once
#include <memory>
#include <string>

namespace platform {

class Speech {
 public:
  Speech();
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Connects to the speech service; false with `why` set when it cannot (not in this build, or
  // no service running).
  bool open(std::string& why);
  void close();
  bool isOpen() const;
  // Queues `utf8` to be spoken after what is already queued. Any thread.
  void say(const std::string& utf8);
  // Stops what is being spoken and drops the queue. Any thread.
  void cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// False when this build has no speech service support.
bool speechInBuild();

}  // namespace platform
