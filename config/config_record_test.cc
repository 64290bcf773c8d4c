#include "config/config_record.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

TEST(ConfigRecordTest, DecodesTheBundledExampleFieldByField) {
  const std::vector<uint8_t> bytes =
      testing_support::ReadFileBytes(testing_support::SourceDir() + "/examples/net250/NET250.CFG");
  ASSERT_EQ(bytes.size(), kConfigRecordSize);
  ConfigRecord r;
  DecodeConfigRecord(bytes.data(), &r);
  EXPECT_EQ(r.description, "British Net - Nodelist Changes");
  EXPECT_EQ(r.zoneNumber, "2");
  EXPECT_EQ(r.netNumber, "250");
  EXPECT_EQ(r.nodelistPath, "NODELIST");
  EXPECT_EQ(r.topFile, "TOP.TXT");
  EXPECT_EQ(r.bottomFile, "BOTTOM.TXT");
  EXPECT_EQ(r.outputFile, "NET250.RPT");
  EXPECT_EQ(r.messageBase, "MAIL/NLCHANGE");
  EXPECT_EQ(r.messageFormat, 1);  // JAM
  EXPECT_EQ(r.messageType, 1);
  EXPECT_EQ(r.messageFrom, "Tarvo");
  EXPECT_EQ(r.originAddress, (FidoAddress{2, 250, 0, 0}));
  EXPECT_EQ(r.sendMessage, 1);
}

// A record made by hand from the published layout: every field at its
// offset, each string as long as it may be and filled with a letter of its
// own, so that a field one byte off in either direction reads a neighbour's
// bytes. Read field by field, and written back byte for byte.
TEST(ConfigRecordTest, EveryFieldAtItsPublishedOffsetAndWidth) {
  struct Text {
    size_t offset;
    size_t max;
    std::string ConfigRecord::*field;
  } texts[] = {
      {0, 78, &ConfigRecord::description},        {79, 5, &ConfigRecord::zoneNumber},
      {85, 5, &ConfigRecord::netNumber},          {91, 79, &ConfigRecord::nodelistPath},
      {171, 79, &ConfigRecord::topFile},          {251, 79, &ConfigRecord::newNodesFile},
      {331, 79, &ConfigRecord::deletedNodesFile}, {411, 79, &ConfigRecord::downNodesFile},
      {491, 79, &ConfigRecord::changedNodesFile}, {571, 79, &ConfigRecord::bottomFile},
      {651, 79, &ConfigRecord::outputFile},       {731, 79, &ConfigRecord::messageBase},
      {813, 36, &ConfigRecord::messageFrom},      {850, 36, &ConfigRecord::messageTo},
      {887, 70, &ConfigRecord::messageSubject},   {958, 50, &ConfigRecord::originLine},
  };
  std::vector<uint8_t> hand(kConfigRecordSize, 0);
  char letter = 'A';
  for (const Text& t : texts) {
    hand[t.offset] = static_cast<uint8_t>(t.max);
    for (size_t i = 1; i <= t.max; ++i) hand[t.offset + i] = static_cast<uint8_t>(letter);
    ++letter;
  }
  hand[811] = 2;  // messageFormat: Squish
  hand[812] = 1;  // messageType: echomail
  // originAddress 1:2/3.4 and destinationAddress -5:6/7.8, 16 bits each.
  const uint8_t addresses[16] = {1, 0, 2, 0, 3, 0, 4, 0, 0xFB, 0xFF, 6, 0, 7, 0, 8, 0};
  std::copy(addresses, addresses + 16, hand.begin() + 1009);
  hand[1025] = 9;  // sendMessage
  for (size_t i = 1026; i < 1076; ++i) hand[i] = static_cast<uint8_t>(0xC0 + i % 50);  // reserved

  ConfigRecord r;
  DecodeConfigRecord(hand.data(), &r);
  letter = 'A';
  for (const Text& t : texts) {
    EXPECT_EQ(r.*t.field, std::string(t.max, letter)) << "at " << t.offset;
    ++letter;
  }
  EXPECT_EQ(r.messageFormat, 2);
  EXPECT_EQ(r.messageType, 1);
  EXPECT_EQ(r.originAddress, (FidoAddress{1, 2, 3, 4}));
  EXPECT_EQ(r.destinationAddress, (FidoAddress{-5, 6, 7, 8}));
  EXPECT_EQ(r.sendMessage, 9);
  EXPECT_EQ(r.reserved[0], 0xC0 + 1026 % 50);
  EXPECT_EQ(r.reserved[49], 0xC0 + 1075 % 50);

  // The same values into a record that held other bytes: the hand-made one.
  ConfigRecord fresh;
  letter = 'A';
  for (const Text& t : texts) fresh.*t.field = std::string(t.max, letter++);
  fresh.messageFormat = 2;
  fresh.messageType = 1;
  fresh.originAddress = {1, 2, 3, 4};
  fresh.destinationAddress = {-5, 6, 7, 8};
  fresh.sendMessage = 9;
  fresh.reserved = r.reserved;
  std::vector<uint8_t> out(kConfigRecordSize);
  EncodeConfigRecord(fresh, out.data());
  const auto differ = std::mismatch(out.begin(), out.end(), hand.begin());
  EXPECT_EQ(differ.first, out.end()) << "first at byte " << (differ.first - out.begin());
}

TEST(ConfigRecordTest, EncodesEveryFieldAtItsOffsetAndKeepsBytesBehindLengths) {
  std::vector<uint8_t> bytes(kConfigRecordSize, 0);
  // An earlier, longer value behind the zone's length byte.
  bytes[79] = 1;
  bytes[80] = '2';
  bytes[81] = '9';
  bytes[82] = '9';
  bytes[1075] = 0xEE;  // reserved
  ConfigRecord r;
  DecodeConfigRecord(bytes.data(), &r);
  EXPECT_EQ(r.zoneNumber, "2");
  r.description = std::string(90, 'd');  // cut to 78
  r.netNumber = "250";
  r.messageSubject = "Subject";
  r.messageType = 2;
  r.destinationAddress = FidoAddress{-1, 2, 3, 4};
  r.sendMessage = 7;
  std::vector<uint8_t> out(kConfigRecordSize);
  EncodeConfigRecord(r, out.data());
  EXPECT_EQ(out[0], 78);
  EXPECT_EQ(out[78], 'd');
  EXPECT_EQ(out[79], 1);
  EXPECT_EQ(out[81], '9');  // untouched
  EXPECT_EQ(out[85], 3);
  EXPECT_EQ(std::string(out.begin() + 86, out.begin() + 89), "250");
  EXPECT_EQ(out[812], 2);
  EXPECT_EQ(out[887], 7);
  EXPECT_EQ(out[888], 'S');
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1017, out.begin() + 1025),
            (std::vector<uint8_t>{0xFF, 0xFF, 2, 0, 3, 0, 4, 0}));
  EXPECT_EQ(out[1025], 7);
  EXPECT_EQ(out[1075], 0xEE);

  ConfigRecord back;
  DecodeConfigRecord(out.data(), &back);
  EXPECT_EQ(back.description, std::string(78, 'd'));
  EXPECT_EQ(back.destinationAddress, r.destinationAddress);
}

TEST(ConfigRecordTest, LengthBytesAboveTheFieldSizeAreCut) {
  std::vector<uint8_t> bytes(kConfigRecordSize, 'x');
  ConfigRecord r;
  DecodeConfigRecord(bytes.data(), &r);  // every length byte is 120
  EXPECT_EQ(r.description.size(), 78u);
  EXPECT_EQ(r.zoneNumber.size(), 5u);
  EXPECT_EQ(r.originLine.size(), 50u);
}

}  // namespace
}  // namespace tarvo
