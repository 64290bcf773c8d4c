#include "config/config_record.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_test_util.h"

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
