#include "msgarea/squish/squish_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo {
namespace {

// The bytes are laid by hand from the published layout, so a codec that
// puts a field at the wrong offset or in the wrong order fails here.
std::vector<uint8_t> Bytes(std::vector<uint8_t> raw, size_t at, std::initializer_list<uint8_t> value) {
  std::copy(value.begin(), value.end(), raw.begin() + static_cast<std::ptrdiff_t>(at));
  return raw;
}

TEST(SquishRecordsTest, BaseHeaderLayout) {
  SquishBaseHeader h;
  h.headerLength = 0x0102;
  h.messageCount = 0x03040506;
  h.highestMessage = -2;
  h.skipCount = 0x0708090A;
  h.highWater = 0x0B0C0D0E;
  h.nextUmsgid = 0x11121314;
  h.baseName = "/mail/NET";
  h.firstFrame = 0x21222324;
  h.lastFrame = 0x25262728;
  h.firstFree = 0x31323334;
  h.lastFree = 0x35363738;
  h.endOfData = 0x41424344;
  h.maxMessages = 200;
  h.keepDays = 0x5152;
  h.frameHeaderLength = 28;
  std::vector<uint8_t> want(256, 0xEE);  // reserved bytes keep what they held
  want = Bytes(want, 0, {0x02, 0x01});
  want = Bytes(want, 4, {0x06, 0x05, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x0A, 0x09, 0x08, 0x07,
                         0x0E, 0x0D, 0x0C, 0x0B, 0x14, 0x13, 0x12, 0x11});
  want = Bytes(want, 24, {'/', 'm', 'a', 'i', 'l', '/', 'N', 'E', 'T', 0});
  want = Bytes(want, 104, {0x24, 0x23, 0x22, 0x21, 0x28, 0x27, 0x26, 0x25, 0x34, 0x33, 0x32, 0x31,
                           0x38, 0x37, 0x36, 0x35, 0x44, 0x43, 0x42, 0x41, 200, 0, 0, 0,
                           0x52, 0x51, 28, 0});
  std::vector<uint8_t> raw(256, 0xEE);
  EncodeBaseHeader(h, raw.data());
  EXPECT_EQ(raw, want);

  EXPECT_EQ(DecodeBaseHeader(raw.data()), h);
}

TEST(SquishRecordsTest, MessageHeaderLayout) {
  SquishXmsg x;
  x.attributes = 0x00010100;
  x.from = "Tarvo";
  x.to = "All";
  x.subject = "Nodelist Changes";
  x.origAddress = {2, 0x0102, 3, -1};
  x.destAddress = {1, 0x0203, 4, 0};
  x.dateWritten = 0x1B955220;  // date word 1B95h first, then time word 5220h
  x.dateArrived = 0x00010002;
  x.utcOffset = -60;
  x.replyTo = 7;
  x.replies[0] = 8;
  x.replies[8] = 0x01020304;
  x.umsgid = 0x0A0B0C0D;
  x.dateText = "21 Dec 93  10:17:00";
  std::vector<uint8_t> want(238, 0);
  want = Bytes(want, 0, {0x00, 0x01, 0x01, 0x00, 'T', 'a', 'r', 'v', 'o'});
  want = Bytes(want, 40, {'A', 'l', 'l'});
  want = Bytes(want, 76, {'N', 'o', 'd', 'e', 'l', 'i', 's', 't', ' ', 'C', 'h', 'a', 'n', 'g', 'e', 's'});
  want = Bytes(want, 148, {2, 0, 0x02, 0x01, 3, 0, 0xFF, 0xFF, 1, 0, 0x03, 0x02, 4, 0, 0, 0});
  want = Bytes(want, 164, {0x95, 0x1B, 0x20, 0x52, 0x01, 0x00, 0x02, 0x00, 0xC4, 0xFF, 7, 0, 0, 0, 8, 0, 0, 0});
  want = Bytes(want, 210, {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A});
  want = Bytes(want, 218, {'2', '1', ' ', 'D', 'e', 'c', ' ', '9', '3', ' ', ' ', '1', '0', ':', '1', '7', ':', '0', '0', 0});
  std::vector<uint8_t> raw(238, 0);
  EncodeXmsg(x, raw.data());
  EXPECT_EQ(raw, want);

  EXPECT_EQ(DecodeXmsg(raw.data()), x);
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
  EXPECT_EQ(DecodeFrameHeader(raw), h);

  SquishIndexEntry e{0x100, -2, 0x6783};
  uint8_t rec[12];
  EncodeIndexEntry(e, rec);
  const std::vector<uint8_t> wantRec = {0, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x83, 0x67, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(rec, rec + 12), wantRec);
  EXPECT_EQ(DecodeIndexEntry(rec), e);
}

}  // namespace
}  // namespace tarvo
