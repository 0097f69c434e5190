// A probe of the machine for the engine's system values: the processor's identification and
// features, its clock, the physical memory and the operating system's version numbers.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct HardwareInfo {
  bool hasCpuid = false;     // the processor identification instruction exists (x86 only)
  uint32_t maxLeaf = 0;      // highest standard leaf (leaf 0, EAX)
  uint32_t maxExtLeaf = 0;   // highest extended leaf (0x80000000, EAX), 0 when none
  std::string vendor;        // 12 characters from leaf 0 (EBX, EDX, ECX), empty without cpuid
  uint32_t signature = 0;    // leaf 1 EAX
  uint32_t leaf1Ebx = 0;     // its low byte is the brand index
  uint32_t leaf1Edx = 0;     // standard feature flags
  uint32_t extSignature = 0; // leaf 0x80000001 EAX
  uint32_t extEdx = 0;       // extended feature flags
  std::string brandName;     // 48-byte name string of leaves 0x80000002-4, trailing NULs dropped
  // Fields of the leaf 1 signature: type bits 12-13, family 8-11, model 4-7, stepping 0-3.
  int type = 0, family = 0, model = 0, stepping = 0;
  int brandIndex = 0;
  bool hasTsc = false, mmx = false, sse = false, sse2 = false, amd3dnow = false;
  uint64_t ticksPerSecond = 0;  // processor clock in Hz (time-stamp counter rate)
  uint32_t cpuMhz = 0;
  uint32_t memoryMb = 0;        // total physical memory / 2^20
  int osMajor = 0, osMinor = 0, osBuild = 0;  // kernel release numbers ("6.1.0" gives 6, 1, 0)
  int processors = 1;
};

// The machine's values, probed on the first call and kept. Any thread.
const HardwareInfo& probeHardware();

// Fills `info` from a leaf 1 signature (the field split shared by leaf 1 and 0x80000001).
void splitSignature(uint32_t signature, HardwareInfo& info);

// Reads the kernel release numbers from text such as "6.1.0-18-amd64"; missing ones stay 0.
void parseRelease(const std::string& release, int& major, int& minor, int& build);

}  // namespace platform
