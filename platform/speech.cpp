/*
 * Keeps at most one connection to speech-dispatcher and passes text and cancel requests through
 * it. A mutex guards the connection pointer, and a null pointer means closed: speaking and
 * cancelling then do nothing. Opening must therefore succeed before any text is heard, and
 * destruction closes a connection that is still open.
 */
#include "platform/speech.h"

#include <libspeechd.h>

#include <mutex>

namespace platform {

struct Speech::Impl {
  std::mutex lock;
  SPDConnection* connection = nullptr;
};

Speech::Speech() : impl_(std::make_unique<Impl>()) {}
Speech::~Speech() { close(); }

bool Speech::open(std::string& why) {
  std::lock_guard guard(impl_->lock);
  if (impl_->connection) return true;
  char* error = nullptr;
  impl_->connection = spd_open2("nvq", "pages", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  if (!impl_->connection) {
    // The library's error text is copied into `why` before it is freed; freeing null does nothing.
    why = std::string("the speech service is not running") + (error ? std::string(": ") + error : "");
    std::free(error);
    return false;
  }
  // The pages are Japanese; the user's own voice settings for the language stay as they are.
  spd_set_language(impl_->connection, "ja");
  return true;
}

void Speech::close() {
  std::lock_guard guard(impl_->lock);
  if (!impl_->connection) return;
  // Cancelled first, while there is still a connection to carry the request.
  spd_cancel(impl_->connection);
  spd_close(impl_->connection);
  impl_->connection = nullptr;
}

bool Speech::isOpen() const {
  std::lock_guard guard(impl_->lock);
  return impl_->connection != nullptr;
}

void Speech::say(const std::string& utf8) {
  std::lock_guard guard(impl_->lock);
  if (impl_->connection && !utf8.empty()) spd_say(impl_->connection, SPD_TEXT, utf8.c_str());
}

void Speech::cancel() {
  std::lock_guard guard(impl_->lock);
  if (impl_->connection) spd_cancel(impl_->connection);
}

bool speechInBuild() { return true; }

}  // namespace platform
