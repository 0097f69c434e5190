/*
 * Collects what a crash report needs while the program still runs, and writes it with plain system
 * calls once a fatal signal arrives. installCrashReport fills fixed buffers with the path and the
 * CP932 heading lines, then sets the handler; keepLinesForCrashReport and noteCrashReportLine fill
 * a ring of text slots beside them. onCrash reads all this without taking noteLock, since the
 * crashed thread might hold it. Whatever the handler needs therefore has to be in place before the
 * crash, and code added to its path may neither allocate nor lock.
 */
#include "platform/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/sjis.h"

namespace platform {
namespace {

// Everything the handler needs, prepared before any crash: it may not allocate.
char reportPath[4096];
char headingLine[512];  // "NAMEﾓｼﾞｭｰﾙで例外を検出しました\n" in CP932
char dataLine[64];      // "ﾃﾞｰﾀ\n" in CP932
std::vector<char> alternateStack;
bool installed = false;

// The status lines: fixed slots, so that the handler reads within bounds whatever it meets.
constexpr size_t kLineSlots = 1024, kSlotBytes = 1024;
char statusHeading[128];  // "\nここまでの状況ｳｨﾝﾄﾞｳ内容\n" in CP932
std::vector<char> lineSlots;  // kLineSlots × kSlotBytes, allocated once before any crash
std::atomic<size_t> linesNoted{0};
std::mutex noteLock;

void writeText(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t written = ::write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

// "YYYY/MM/DD HH:MM:SS UTC" from the real-time clock, by arithmetic only.
void formatNow(char* out) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  long long seconds = now.tv_sec, days = seconds / 86400, rest = seconds % 86400;
  // Days since 1970 to a civil date (H. Hinnant's algorithm).
  long long z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  // For day 0, z is 719468, era 4, doe 135080 and yoe 369; doy 306 and mp 10 then give day 1,
  // month 1 and year 369 + 1600 + 1 = 1970. Years are counted from March here, which puts the leap
  // day last, hence the extra year for January and February.
  long long doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9, year = yoe + era * 400 + (month <= 2);
  long long fields[] = {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  const char separators[] = {'/', '/', ' ', ':', ':', ' '};
  char* p = out;
  for (int i = 0; i < 6; ++i) {
    for (int digit = widths[i] - 1; digit >= 0; --digit) {
      long long value = fields[i];
      for (int k = 0; k < digit; ++k) value /= 10;
      *p++ = static_cast<char>('0' + value % 10);
    }
    *p++ = separators[i];
  }
  std::memcpy(p, "UTC", 4);
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    default: return "signal";
  }
}

void onCrash(int signal) {
  // Never through a link planted under the report's name, nor into a FIFO: the folder may be a
  // game's, written by others.
  int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  struct stat info;
  // O_NONBLOCK makes opening a FIFO without a reader fail instead of hanging; one that does have a
  // reader opens, and is turned away here with everything else that is not a regular file.
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    char date[40];
    formatNow(date);
    writeText(fd, "----- ");
    writeText(fd, date);
    writeText(fd, " -----\n");
    writeText(fd, headingLine);
    writeText(fd, dataLine);
    writeText(fd, signalName(signal));
    writeText(fd, "\n");
    void* frames[64];
    int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    if (!lineSlots.empty()) {
      writeText(fd, statusHeading);
      // With 1500 lines noted, first is 476: the loop reads slots 476 to 1023, then 0 to 475,
      // oldest line first.
      size_t noted = linesNoted.load(), first = noted > kLineSlots ? noted - kLineSlots : 0;
      for (size_t i = first; i < noted; ++i) {
        const char* slot = &lineSlots[(i % kLineSlots) * kSlotBytes];
        size_t length = ::strnlen(slot, kSlotBytes - 1);
        if (::write(fd, slot, length) < 0) break;
        writeText(fd, "\n");
      }
    }
    writeText(fd, "\n");
    ::close(fd);
  }
  writeText(STDERR_FILENO, "nvq: crashed (");
  writeText(STDERR_FILENO, signalName(signal));
  writeText(STDERR_FILENO, fd >= 0 ? "); the report is in " : "); the report could not be written to ");
  writeText(STDERR_FILENO, reportPath);
  writeText(STDERR_FILENO, "\n");
  // SA_RESETHAND put the default action back: the signal ends the process as it would have.
  ::raise(signal);
}

bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace

void installCrashReport(const std::filesystem::path& reportFile, const std::string& moduleName) {
  if (underSanitizer()) return;
  std::string path = reportFile.string();
  if (path.size() >= sizeof reportPath) return;
  std::string heading = moduleName + utf8ToSjis("ﾓｼﾞｭｰﾙで例外を検出しました") + "\n";
  std::string data = utf8ToSjis("ﾃﾞｰﾀ") + "\n";
  // Both lengths are checked before a buffer is touched, so a path or heading that does not fit
  // leaves the earlier report settings whole.
  if (heading.size() >= sizeof headingLine) return;
  std::memcpy(reportPath, path.c_str(), path.size() + 1);
  std::memcpy(headingLine, heading.c_str(), heading.size() + 1);
  std::memcpy(dataLine, data.c_str(), data.size() + 1);
  if (installed) return;
  // The first backtrace loads the unwinder, which a handler must not have to do.
  void* frame[1];
  ::backtrace(frame, 1);
  // sigaltstack only records the address, so this buffer has to stay where it is; the `installed`
  // check above keeps a later call from resizing it.
  alternateStack.resize(std::max<size_t>(SIGSTKSZ, 64 * 1024));
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = onCrash;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE}) ::sigaction(signal, &action, nullptr);
  installed = true;
}

void keepLinesForCrashReport() {
  std::lock_guard guard(noteLock);
  if (!lineSlots.empty()) return;
  std::string heading = "\n" + utf8ToSjis("ここまでの状況ｳｨﾝﾄﾞｳ内容") + "\n";
  // The copy stops one byte short of the array, whose last byte stays zero, so the heading is
  // terminated even when cut.
  std::memcpy(statusHeading, heading.c_str(), std::min(heading.size() + 1, sizeof statusHeading - 1));
  lineSlots.assign(kLineSlots * kSlotBytes, '\0');
}

void noteCrashReportLine(const std::string& line) {
  std::lock_guard guard(noteLock);
  if (lineSlots.empty()) return;
  size_t index = linesNoted.load();
  char* slot = &lineSlots[(index % kLineSlots) * kSlotBytes];
  size_t length = std::min(line.size(), kSlotBytes - 1);
  std::memcpy(slot, line.data(), length);
  slot[length] = '\0';
  // Raised after the slot is filled, so that the handler counts a line only once its text and
  // terminator are in place.
  linesNoted.store(index + 1);
}

std::filesystem::path userCrashReportFile() {
  std::filesystem::path folder;
  // A relative path or an empty variable counts as unset: XDG_STATE_HOME then gives way to HOME,
  // and with neither usable the result is empty.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') folder = state;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') folder = std::filesystem::path(home) / ".local" / "state";
  else return {};
  folder /= "nvq";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return {};
  return folder / "NVQErrorReport.txt";
}

}  // namespace platform
