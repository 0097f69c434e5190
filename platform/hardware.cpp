/*
 * Collects facts about the processor, memory and kernel once per process and hands out the same
 * record afterwards. On x86 the processor's identity comes from CPUID; its clock comes from
 * /proc/cpuinfo, or failing that from timing the time-stamp counter. Memory size, kernel release
 * and processor count come from system calls. A source that fails does not stop the others.
 */
#include "platform/hardware.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define NVQ_HAVE_CPUID 1
#endif

namespace platform {
namespace {

#ifdef NVQ_HAVE_CPUID
void probeCpu(HardwareInfo& info) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Without leaf 0 nothing else is asked, and `hasCpuid` is not set here.
  if (!__get_cpuid(0, &a, &b, &c, &d)) return;
  info.hasCpuid = true;
  info.maxLeaf = a;
  char vendor[13] = {};
  // The twelve vendor characters are spread over EBX, EDX and ECX in that order; the thirteenth
  // byte stays zero as terminator.
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  info.vendor = vendor;
  if (info.maxLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
    info.signature = a;
    info.leaf1Ebx = b;
    info.leaf1Edx = d;
    splitSignature(a, info);
    info.brandIndex = static_cast<int>(b & 0xFF);
    info.hasTsc = (d >> 4) & 1;
    info.mmx = (d >> 23) & 1;
    info.sse = (d >> 25) & 1;
    info.sse2 = (d >> 26) & 1;
  }
  info.maxExtLeaf = __get_cpuid_max(0x80000000u, nullptr);
  // A processor without extended leaves may answer with an unrelated number, so anything below the
  // base counts as none.
  if (info.maxExtLeaf < 0x80000000u) info.maxExtLeaf = 0;
  if (info.maxExtLeaf >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
    info.extSignature = a;
    info.extEdx = d;
    info.amd3dnow = (d >> 31) & 1;
  }
  if (info.maxExtLeaf >= 0x80000004u) {
    // Three leaves of 16 bytes each fill 48 characters, and the last byte keeps the text
    // terminated.
    char name[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
      unsigned regs[4] = {a, b, c, d};
      std::memcpy(name + leaf * 16, regs, 16);
    }
    info.brandName = name;
  }
}

// The counter's rate over a short interval of wall time. The engine clock is not used: its
// speed factor would distort the measurement.
uint64_t measureTscRate() {
  using Steady = std::chrono::steady_clock;
  auto start = Steady::now();
  uint64_t t0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint64_t t1 = __rdtsc();
  // Divides by the time that really passed, since a sleep may overrun: 60,000,000 ticks in 0.02 s
  // give 3,000,000,000 per second.
  double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  return seconds > 0 ? static_cast<uint64_t>(static_cast<double>(t1 - t0) / seconds) : 0;
}
#endif

// The first "cpu MHz" line of /proc/cpuinfo, 0 when there is none.
double cpuinfoMhz() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 7, "cpu MHz") != 0) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return 0;
    return std::strtod(line.c_str() + colon + 1, nullptr);
  }
  return 0;
}

HardwareInfo probeAll() {
  HardwareInfo info;
#ifdef NVQ_HAVE_CPUID
  probeCpu(info);
#endif
  double mhz = cpuinfoMhz();
  // The kernel's figure is preferred because it costs no 20 ms wait; the counter is timed only
  // without it.
  if (mhz > 0) {
    info.ticksPerSecond = static_cast<uint64_t>(mhz * 1e6);
  }
#ifdef NVQ_HAVE_CPUID
  else if (info.hasTsc) {
    info.ticksPerSecond = measureTscRate();
  }
#endif
  // Truncates: 2399.998 MHz is reported as 2399.
  info.cpuMhz = static_cast<uint32_t>(info.ticksPerSecond / 1000000);

  struct sysinfo sys {};
  if (::sysinfo(&sys) == 0) {
    // `totalram` counts units of `mem_unit` bytes; a unit of 0 is taken as 1. The shift below
    // turns bytes into units of 1024 × 1024.
    uint64_t bytes = static_cast<uint64_t>(sys.totalram) * (sys.mem_unit ? sys.mem_unit : 1);
    info.memoryMb = static_cast<uint32_t>(bytes >> 20);
  }
  struct utsname name {};
  if (::uname(&name) == 0) parseRelease(name.release, info.osMajor, info.osMinor, info.osBuild);
  long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  info.processors = count > 0 ? static_cast<int>(count) : 1;
  return info;
}

}  // namespace

// Cuts the low 14 bits into their fields; higher bits are not read. 0x306A9 gives type 0, family
// 6, model 10, stepping 9.
void splitSignature(uint32_t signature, HardwareInfo& info) {
  info.type = static_cast<int>((signature >> 12) & 3);
  info.family = static_cast<int>((signature >> 8) & 15);
  info.model = static_cast<int>((signature >> 4) & 15);
  info.stepping = static_cast<int>(signature & 15);
}

// Reads up to three dot-separated numbers and stops at the first other character. "6.8.0-45" gives
// 6, 8, 0; "5.10-rc1" gives 5, 10 and leaves the third at 0.
void parseRelease(const std::string& release, int& major, int& minor, int& build) {
  int* fields[3] = {&major, &minor, &build};
  for (int* f : fields) *f = 0;
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    if (pos >= release.size() || release[pos] < '0' || release[pos] > '9') return;
    long value = 0;
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
      // Further digits are skipped once the value reaches 1,000,000, so it never exceeds 9,999,999
      // and fits an int.
      if (value < 1000000) value = value * 10 + (release[pos] - '0');
      ++pos;
    }
    *fields[k] = static_cast<int>(value);
    if (pos >= release.size() || release[pos] != '.') return;
    ++pos;
  }
}

// The first call does the probing and may sleep; threads arriving meanwhile wait for it. The
// reference stays valid until the process exits.
const HardwareInfo& probeHardware() {
  static const HardwareInfo info = probeAll();
  return info;
}

}  // namespace platform
