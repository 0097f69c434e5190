// Local sockets shared by the platform layer's servers (the single-instance lock, the text
// stream). Platform-internal: the engine never includes it.
#pragma once
#include <sys/un.h>

#include <string>

namespace platform {

// A folder only this user can use: $XDG_RUNTIME_DIR, or /tmp/nvq-<uid> made private; empty when
// neither is safe. `overrideDir`, when given, is returned as it is (tests).
std::string privateRuntimeFolder(const std::string& overrideDir = "");
// Fills a UNIX socket address; false when the path does not fit.
bool fillUnixAddress(const std::string& path, sockaddr_un& address);

}  // namespace platform
