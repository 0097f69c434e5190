/*
 * Checks the pair of functions that packs and unpacks a byte block in memory. compressBlock fills
 * a vector and answers true or false; inflateBlock writes into a buffer of the caller's and
 * returns the byte count, or -1 on failure.
 */
#include "engine/storage/zlib_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> sampleText(size_t length) {
  std::vector<uint8_t> bytes(length);
  // 19 is the length of the phrase without its NUL, so the text repeats cleanly and packs well.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>("<P>text of a scene\n"[i % 19]);
  return bytes;
}

TEST(CompressBlock, RoundTripsThroughInflateBlock) {
  std::vector<uint8_t> source = sampleText(5000);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(compressBlock(source.data(), source.size(), 9, packed));
  EXPECT_LT(packed.size(), source.size());
  EXPECT_EQ(packed[0], 0x78) << "a zlib stream with its header";

  // One byte more room than data shows that the return value is the data's length, 5000, and not
  // the room.
  std::vector<uint8_t> unpacked(source.size() + 1, 0);
  EXPECT_EQ(inflateBlock(packed.data(), packed.size(), unpacked.data(), unpacked.size()),
            static_cast<long>(source.size()));
  EXPECT_EQ(std::vector<uint8_t>(unpacked.begin(), unpacked.end() - 1), source);
  EXPECT_EQ(unpacked.back(), 0) << "the byte behind the data stays zero";
}

// The output room is twice the input: a tiny input cannot hold the zlib header and check in it.
TEST(CompressBlock, FailsWithEmptyOutputWhenTwiceTheInputIsNotEnough) {
  const uint8_t tiny[] = {'A', 'B'};
  std::vector<uint8_t> packed = {1, 2, 3};
  // Two bytes of input give room for 4, but the header and Adler-32 alone take 2 + 4 = 6. The old
  // content of packed must be gone as well.
  EXPECT_FALSE(compressBlock(tiny, sizeof tiny, 9, packed));
  EXPECT_TRUE(packed.empty());

  std::vector<uint8_t> random(64);
  uint32_t state = 12345;
  for (uint8_t& byte : random) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  EXPECT_TRUE(compressBlock(random.data(), random.size(), 9, packed)) << "incompressible but roomy enough";
}

TEST(InflateBlock, ExactCapacityIsEnough) {
  std::vector<uint8_t> source = sampleText(300);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(compressBlock(source.data(), source.size(), 9, packed));
  std::vector<uint8_t> unpacked(source.size());
  EXPECT_EQ(inflateBlock(packed.data(), packed.size(), unpacked.data(), unpacked.size()), 300);
  EXPECT_EQ(unpacked, source);
}

TEST(InflateBlock, BrokenStreamsGiveMinusOne) {
  std::vector<uint8_t> source = sampleText(2000);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(compressBlock(source.data(), source.size(), 6, packed));
  std::vector<uint8_t> out(source.size() + 1);

  std::vector<uint8_t> truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  EXPECT_EQ(inflateBlock(truncated.data(), truncated.size(), out.data(), out.size()), -1) << "truncated";

  std::vector<uint8_t> badCheck = packed;
  badCheck.back() ^= 0x55;
  EXPECT_EQ(inflateBlock(badCheck.data(), badCheck.size(), out.data(), out.size()), -1) << "Adler-32 mismatch";

  std::vector<uint8_t> badHeader = packed;
  // The low four bits of the first byte name the method and must be 8 for deflate, as in 0x78.
  badHeader[0] = 0x00;
  EXPECT_EQ(inflateBlock(badHeader.data(), badHeader.size(), out.data(), out.size()), -1) << "header";

  // An intact stream of 2000 bytes fails as a whole in a room of 100; no partial count comes back.
  EXPECT_EQ(inflateBlock(packed.data(), packed.size(), out.data(), 100), -1) << "more data than room";
}

}  // namespace
