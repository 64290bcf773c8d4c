#include "common/encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo {
namespace {

TEST(EncodingTest, LittleEndianIntegers) {
  uint8_t b[6] = {0xAA, 0, 0, 0, 0, 0xAA};
  PutU16(b + 1, 0x1234);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{0xAA, 0x34, 0x12, 0, 0, 0xAA}));
  EXPECT_EQ(GetU16(b + 1), 0x1234);
  PutU32(b + 1, 0xDEADBEEF);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6),
            (std::vector<uint8_t>{0xAA, 0xEF, 0xBE, 0xAD, 0xDE, 0xAA}));
  EXPECT_EQ(GetU32(b + 1), 0xDEADBEEFu);
  PutS16(b, -2);
  EXPECT_EQ(GetS16(b), -2);
  EXPECT_EQ(GetU16(b), 0xFFFE);
  PutS32(b, INT32_MIN);
  EXPECT_EQ(GetS32(b), INT32_MIN);
}

TEST(EncodingTest, LengthPrefixedField) {
  // A field of capacity 5 is 6 bytes; assignment writes only the length
  // byte and the characters.
  std::vector<uint8_t> field(7, '#');
  PutLengthPrefixed(field.data(), 5, "ab");
  EXPECT_EQ(field, (std::vector<uint8_t>{2, 'a', 'b', '#', '#', '#', '#'}));
  EXPECT_EQ(GetLengthPrefixed(field.data(), 5), "ab");

  PutLengthPrefixed(field.data(), 5, "abcdefgh");  // cut to the capacity
  EXPECT_EQ(field, (std::vector<uint8_t>{5, 'a', 'b', 'c', 'd', 'e', '#'}));
  EXPECT_EQ(GetLengthPrefixed(field.data(), 5), "abcde");

  PutLengthPrefixed(field.data(), 5, "");
  EXPECT_EQ(field[0], 0);
  EXPECT_EQ(GetLengthPrefixed(field.data(), 5), "");

  // A damaged length byte is cut to the capacity on reading.
  field = {200, 'v', 'w', 'x', 'y', 'z', '#'};
  EXPECT_EQ(GetLengthPrefixed(field.data(), 5), "vwxyz");

  std::vector<uint8_t> wide(301, 0);
  PutLengthPrefixed(wide.data(), 300, std::string(300, 'k'));
  EXPECT_EQ(wide[0], 255);
  EXPECT_EQ(wide[256], 0);
}

TEST(EncodingTest, FixedFieldRoundTrip) {
  std::vector<uint8_t> field(8, 0xFF);
  PutFixed(field.data(), 8, "Sysop");
  EXPECT_EQ(field, (std::vector<uint8_t>{'S', 'y', 's', 'o', 'p', 0, 0xFF, 0xFF}));
  EXPECT_EQ(GetFixed(field.data(), 8), "Sysop");
  PutFixed(field.data(), 8, "Somebody Else");
  EXPECT_EQ(GetFixed(field.data(), 8), "Somebod");
  EXPECT_EQ(field[7], 0);
  PutFixed(field.data(), 0, "x");  // an empty field takes nothing
  EXPECT_EQ(field[0], 'S');
}

}  // namespace
}  // namespace tarvo
