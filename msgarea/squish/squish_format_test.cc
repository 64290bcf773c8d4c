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

TEST(SquishRecordsTest, FrameHeaderAndIndexEntryLayout) {
  SquishFrameHeader h;
  h.id = kSquishFrameId;
  h.nextFrame = 0x01020304;
  h.prevFrame = 0x05060708;
  h.frameLength = 0x11121314;
  h.messageLength = 0x21222324;
  h.controlLength = 0x31323334;
  h.frameType = 0x4142;
  h.reserved = 0x5152;
  uint8_t raw[28];
  EncodeFrameHeader(h, raw);
  const std::vector<uint8_t> want = {0x53, 0x44, 0xAE, 0xAF, 4, 3, 2, 1, 8, 7, 6, 5,
                                     0x14, 0x13, 0x12, 0x11, 0x24, 0x23, 0x22, 0x21,
                                     0x34, 0x33, 0x32, 0x31, 0x42, 0x41, 0x52, 0x51};
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 28), want);
  SquishFrameHeader back = DecodeFrameHeader(raw);
  EXPECT_EQ(back.prevFrame, h.prevFrame);
  EXPECT_EQ(back.frameType, h.frameType);

  SquishIndexEntry e{0x100, -2, 0x6783};
  uint8_t rec[12];
  EncodeIndexEntry(e, rec);
  const std::vector<uint8_t> wantRec = {0, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x83, 0x67, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(rec, rec + 12), wantRec);
  EXPECT_EQ(DecodeIndexEntry(rec).umsgid, -2);
}

TEST(SquishRecordsTest, PackedDatesStoreDateWordFirst) {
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
