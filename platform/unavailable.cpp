#include "platform/unavailable.h"

#include <mutex>
#include <set>

namespace platform {
namespace {

std::mutex noticeLock;
UnavailableNoticeSink noticeSink = nullptr;
std::set<std::string> told;

}  // namespace

void setUnavailableNoticeSink(UnavailableNoticeSink sink) {
  std::lock_guard guard(noticeLock);
  noticeSink = sink;
  told.clear();
}

void noteUnavailable(const char* part, const char* text) {
  UnavailableNoticeSink sink;
  {
    std::lock_guard guard(noticeLock);
    if (!noticeSink || !told.insert(part).second) return;
    sink = noticeSink;
  }
  // Outside the lock: the sink takes the trace's own lock.
  sink(text);
}

}  // namespace platform
