#include "msgarea/jam/jam_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "msgarea/jam/name_crc.h"

namespace tarvo {
namespace {

// Each record below is filled so that its bytes on disk read 0, 1, 2, ...
// from its first byte: a field at offset o holds o, o+1, ... as its bytes,
// lowest first. A field written at the wrong offset, in the wrong width or
// in the wrong byte order breaks the run.
uint16_t U16At(uint32_t o) { return static_cast<uint16_t>((o & 0xFF) | ((o + 1) & 0xFF) << 8); }
uint32_t U32At(uint32_t o) { return U16At(o) | static_cast<uint32_t>(U16At(o + 2)) << 16; }

std::vector<uint8_t> CountingBytes(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i);
  return out;
}

// Encodes r into n bytes, expects the counting run, and decodes it back.
template <typename Record>
void ExpectCountingLayout(const Record& r, size_t n, void (*encode)(const Record&, uint8_t*),
                          void (*decode)(const uint8_t*, Record*)) {
  std::vector<uint8_t> raw(n);
  encode(r, raw.data());
  EXPECT_EQ(raw, CountingBytes(n));
  Record back;
  decode(raw.data(), &back);
  EXPECT_EQ(back, r);
}

TEST(JamRecordsTest, BaseHeaderLayout) {
  JamBaseHeader h;
  h.signature = {0, 1, 2, 3};
  h.dateCreated = U32At(4);
  h.modCounter = U32At(8);
  h.activeMsgs = U32At(12);
  h.passwordCrc = U32At(16);
  h.baseMsgNum = U32At(20);
  for (size_t i = 0; i < h.reserved.size(); ++i) h.reserved[i] = static_cast<uint8_t>(24 + i);
  ExpectCountingLayout(h, kJamBaseHeaderSize, EncodeBaseHeader, DecodeBaseHeader);
}

TEST(JamRecordsTest, MessageHeaderLayout) {
  JamMsgHeader h;
  h.signature = {0, 1, 2, 3};
  h.revision = U16At(4);
  h.reserved = U16At(6);
  h.subfieldLen = U32At(8);
  h.timesRead = U32At(12);
  h.msgIdCrc = U32At(16);
  h.replyCrc = U32At(20);
  h.replyTo = U32At(24);
  h.reply1st = U32At(28);
  h.replyNext = U32At(32);
  h.dateWritten = U32At(36);
  h.dateReceived = U32At(40);
  h.dateProcessed = U32At(44);
  h.msgNum = U32At(48);
  h.attribute = U32At(52);
  h.attribute2 = U32At(56);
  h.textOffset = U32At(60);
  h.textLen = U32At(64);
  h.passwordCrc = U32At(68);
  h.cost = U32At(72);
  ExpectCountingLayout(h, kJamMsgHeaderSize, EncodeMsgHeader, DecodeMsgHeader);
}

TEST(JamRecordsTest, SmallRecordLayouts) {
  ExpectCountingLayout(JamSubfieldHead{U16At(0), U16At(2), U32At(4)}, kJamSubfieldHeadSize,
                       EncodeSubfieldHead, DecodeSubfieldHead);
  ExpectCountingLayout(JamIndexRecord{U32At(0), U32At(4)}, kJamIndexRecordSize, EncodeIndexRecord,
                       DecodeIndexRecord);
  ExpectCountingLayout(JamLastRead{U32At(0), U32At(4), U32At(8), U32At(12)}, kJamLastReadSize,
                       EncodeLastRead, DecodeLastRead);
}

TEST(JamRecordsTest, GoneIndexRecordIsTheNegativeOffset) {
  struct Case {
    uint32_t hdrOffset;
    bool gone;
  } cases[] = {{0, false}, {0x7FFFFFFFu, false}, {kJamGoneOffset, true}, {0x80000000u, true}};
  for (const Case& c : cases) {
    JamIndexRecord r{0, c.hdrOffset};
    EXPECT_EQ(r.Gone(), c.gone) << c.hdrOffset;
  }
}

TEST(NameCrcTest, LowerCasesAsciiOnly) {
  EXPECT_EQ(NameCrc(""), 0xFFFFFFFFu);
  EXPECT_EQ(NameCrc("abc"), 0xCADBBE3Du);
  EXPECT_EQ(NameCrc("ABC"), 0xCADBBE3Du);
  EXPECT_EQ(NameCrc("All"), NameCrc("ALL"));
  EXPECT_EQ(NameCrc("All"), 0xC4E78E22u);
  EXPECT_NE(NameCrc("\xC4"), NameCrc("\xE4"));  // no locale folding
}

}  // namespace
}  // namespace tarvo
