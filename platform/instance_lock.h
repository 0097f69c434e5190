// The single-instance lock: a lock file per name under $XDG_RUNTIME_DIR (flock), and a local
// socket on which a second start asks the first one to bring its window to the front.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class InstanceLock {
 public:
  // Tries to take the lock `name`. `runtimeDir` overrides $XDG_RUNTIME_DIR (tests).
  explicit InstanceLock(const std::string& name, const std::string& runtimeDir = "");
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process holds the lock (it is the first instance).
  bool acquired() const;
  // Second instance: asks the first to raise its window. Returns true when it answered.
  bool askFirstToRaise();
  // First instance: `onRaise` is called (on a listener thread) when a later start asks.
  void listen(std::function<void()> onRaise);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The lock of the engine running the game installed in `gameDir` (by its real path): one copy of
// the engine per game, and the patch tool takes it too, so that neither works on a game while
// the other runs on it.
std::string gameLockName(const std::filesystem::path& gameDir);

}  // namespace platform
