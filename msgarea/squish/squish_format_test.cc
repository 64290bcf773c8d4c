#include "msgarea/squish/squish_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo {
namespace {

TEST(SquishNameHashTest, PublishedValuesAndCaseOfAsciiOnly) {
  struct Case {
    std::string name;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"abc", 0x6783},
      {"ABC", 0x6783},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SquishNameHash(c.name), c.hash) << c.name;
  }
  EXPECT_EQ(SquishNameHash("Sysop"), SquishNameHash("SYSOP"));
  // Only A-Z fold: an accented capital (CP437 8Eh) differs from its small form.
  EXPECT_NE(SquishNameHash("\x8E"), SquishNameHash("\x84"));
  EXPECT_EQ(SquishNameHash("\x8E"), 0x8Eu);
}

TEST(SquishNameHashTest, HighNibbleFoldsAndResultIsPositive) {
  struct Case {
    std::string name;
    uint32_t hash;
  } cases[] = {
      {"All", 0x682Cu},
      {"Sysop", 0x7B0A60u},
      {"abcdefg", 0x6789ABE7u},    // seven characters: nothing reaches the top nibble yet
      {"abcdefgh", 0x789ABEF8u},   // the eighth folds it back into the low bits
      {"ABCDEFGHI", 0x09ABEFE9u},
      {"John Q Public", 0x777F97F3u},
      {std::string(34, 'z'), 0x2AA2CCBAu},  // bit 31, set by the folding, is cleared
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SquishNameHash(c.name), c.hash) << c.name;
  }
}

TEST(SquishFormatTest, PackedDatesStoreDateWordFirst) {
  // 21 Dec 1993 10:17:00
  const uint32_t packed = ((13u << 9 | 12u << 5 | 21u) << 16) | (10u << 11 | 17u << 5);
  uint8_t field[4];
  PutSquishDate(field, packed);
  EXPECT_EQ(std::vector<uint8_t>(field, field + 4),
            (std::vector<uint8_t>{0x95, 0x1B, 0x20, 0x52}));
  EXPECT_EQ(GetSquishDate(field), packed);
}

}  // namespace
}  // namespace tarvo
