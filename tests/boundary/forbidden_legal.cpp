// Compiled under engine/forbidden.h, this must build without a warning: every standard header
// (and the two codec headers the engine uses) included after it, and names that only look like
// the forbidden ones.
#include <algorithm>
#include <any>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <bitset>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <clocale>
#include <cmath>
#include <codecvt>
#include <compare>
#include <complex>
#include <concepts>
#include <condition_variable>
#include <coroutine>
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cuchar>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <exception>
#include <execution>
#include <filesystem>
#if __has_include(<format>)
#include <format>
#endif
#include <forward_list>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <iomanip>
#include <ios>
#include <iosfwd>
#include <iostream>
#include <istream>
#include <iterator>
#include <latch>
#include <limits>
#include <list>
#include <locale>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <numbers>
#include <numeric>
#include <optional>
#include <ostream>
#include <queue>
#include <random>
#include <ranges>
#include <ratio>
#include <regex>
#include <scoped_allocator>
#include <semaphore>
#include <set>
#include <shared_mutex>
#include <source_location>
#include <span>
#include <sstream>
#include <stack>
#include <stdexcept>
#include <stdio.h>
#include <stdlib.h>
#include <stop_token>
#include <streambuf>
#include <string>
#include <string_view>
#include <syncstream>
#include <system_error>
#include <thread>
#include <time.h>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <valarray>
#include <variant>
#include <vector>
#include <version>
#include <zlib.h>
#include <jpeglib.h>

namespace sound {

// Methods, members and functions of other namespaces named like the forbidden functions.
struct Track {
  int time() const { return 1; }
  int clock = 2;
  int system() const { return 3; }
  void sleep(int) {}
  int fopen = 4;
};

int sleep(int ms) { return ms; }

int useNames() {
  Track track;
  track.sleep(1);
  int time = track.time(), clock = track.clock;
  return time + clock + track.system() + track.fopen + sleep(5);
}

}  // namespace sound

// What engine code does use: durations, timed waits on a condition, thread ids, the standard
// streams and the locale's time category.
bool useLibrary() {
  std::chrono::milliseconds ms(5);
  std::ostringstream text;
  text << ms.count() << std::this_thread::get_id();
  std::fprintf(stderr, "%s", text.str().c_str());
  std::mutex lock;
  std::condition_variable wake;
  std::unique_lock guard(lock);
  wake.wait_for(guard, ms, [] { return true; });
  std::atomic<int> flag{0};
  flag.notify_all();
  return std::locale::time != 0 && sound::useNames() > 0;
}
