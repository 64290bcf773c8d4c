// The nodelist CRC: the published check value, and the fast sum against
// the sum bit by bit for every length around its 16-byte steps.
#include "report/editions/nodelist_crc.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// The sum bit by bit, as the polynomial defines it.
uint16_t BitByBit(uint16_t crc, std::string_view bytes) {
  for (const char c : bytes) {
    crc = static_cast<uint16_t>(crc ^ (static_cast<uint8_t>(c) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

TEST(NodelistCrcTest, KnownSumsAndEveryLengthAgreeWithTheSumBitByBit) {
  // CRC-16 with polynomial 1021h from 0, top bit first: the check value
  // of "123456789" is 31C3h.
  EXPECT_EQ(0x31C3, UpdateNodelistCrc(0, "123456789"));
  EXPECT_EQ(0x31C3, BitByBit(0, "123456789"));
  EXPECT_EQ(0, UpdateNodelistCrc(0, ""));

  std::mt19937 random(1234);
  std::string text(4096 + 64, '\0');
  for (char& c : text) c = static_cast<char>(random() & 0xFF);
  for (size_t length = 0; length <= 200; ++length) {
    for (const uint16_t start : {uint16_t{0}, uint16_t{0x1234}, uint16_t{0xFFFF}}) {
      const std::string_view part(text.data() + length % 7, length);
      EXPECT_EQ(BitByBit(start, part), UpdateNodelistCrc(start, part))
          << length << " from " << start;
    }
  }
  const std::string_view all(text);
  EXPECT_EQ(BitByBit(0, all), UpdateNodelistCrc(0, all));
  // Summed in two pieces, as the reader hands its blocks over.
  EXPECT_EQ(UpdateNodelistCrc(0, all),
            UpdateNodelistCrc(UpdateNodelistCrc(0, all.substr(0, 1000)), all.substr(1000)));
}

}  // namespace
}  // namespace tarvo
