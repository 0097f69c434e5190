// Speech in a build without speech-dispatcher: nothing can be opened, and the reason says so.
#include "platform/speech.h"

namespace platform {

struct Speech::Impl {};

Speech::Speech() : impl_(std::make_unique<Impl>()) {}
Speech::~Speech() = default;

bool Speech::open(std::string& why) {
  why = "this build has no speech-dispatcher support";
  return false;
}
void Speech::close() {}
bool Speech::isOpen() const { return false; }
void Speech::say(const std::string&) {}
void Speech::cancel() {}
bool speechInBuild() { return false; }

}  // namespace platform
