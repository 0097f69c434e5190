/*
 * Checks two pure parsers, one for kernel release strings and one for the processor signature,
 * against fixed inputs, then the probe against the machine that runs the tests. The probe's values
 * differ between machines, so mostly bounds and relations between fields are tested.
 */
#include "platform/hardware.h"

#include <gtest/gtest.h>

using platform::HardwareInfo;

TEST(Hardware, KernelReleaseGivesTheVersionNumbers) {
  struct Case {
    const char* release;
    int major, minor, build;
  };
  const Case cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0}, {"5.10.209", 5, 10, 209}, {"4.19", 4, 19, 0},
      {"6.1.0.7", 6, 1, 0},        {"abc", 0, 0, 0},        {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 proves that the parser writes the zeros for missing or unreadable parts.
    int major = -1, minor = -1, build = -1;
    platform::parseRelease(c.release, major, minor, build);
    EXPECT_EQ(major, c.major) << c.release;
    EXPECT_EQ(minor, c.minor) << c.release;
    EXPECT_EQ(build, c.build) << c.release;
  }
}

TEST(Hardware, SignatureSplitsIntoTypeFamilyModelAndStepping) {
  HardwareInfo info;
  // Read from the lowest hex digit up: stepping 9, model A, family 6, type 0. The 3 higher up is
  // not merged into the model, which stays 0xA.
  platform::splitSignature(0x000306A9, info);
  EXPECT_EQ(info.type, 0);
  EXPECT_EQ(info.family, 6);
  EXPECT_EQ(info.model, 0xA);
  EXPECT_EQ(info.stepping, 9);
  platform::splitSignature(0x00001632, info);  // an OverDrive part: type 1
  EXPECT_EQ(info.type, 1);
  EXPECT_EQ(info.family, 6);
  EXPECT_EQ(info.model, 3);
  EXPECT_EQ(info.stepping, 2);
}

TEST(Hardware, ProbeDescribesThisMachineOnce) {
  const HardwareInfo& info = platform::probeHardware();
  // Equal addresses mean that both calls return the same object.
  EXPECT_EQ(&info, &platform::probeHardware());
  EXPECT_GE(info.processors, 1);
  EXPECT_GT(info.memoryMb, 0u);
  EXPECT_GT(info.osMajor, 0);
#if defined(__x86_64__)
  ASSERT_TRUE(info.hasCpuid);
  EXPECT_EQ(info.vendor.size(), 12u);
  EXPECT_TRUE(info.mmx && info.sse && info.sse2) << "every x86-64 processor has them";
  EXPECT_EQ(info.family, static_cast<int>((info.signature >> 8) & 15));
  EXPECT_GT(info.ticksPerSecond, 0u);
  EXPECT_EQ(info.cpuMhz, info.ticksPerSecond / 1000000);
#endif
}
