#include "msgarea/jam/jam_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "msgarea/jam/name_crc.h"

namespace tarvo {
namespace {

// A header record as it lies in .JHR: the fixed header, then subfields.
struct Record {
  JamMsgHeader header;
  std::vector<uint8_t> subfields;

  Record& Subfield(uint16_t id, const std::string& data) {
    uint8_t head[kJamSubfieldHeadSize];
    EncodeSubfieldHead(JamSubfieldHead{id, 0, static_cast<uint32_t>(data.size())}, head);
    subfields.insert(subfields.end(), head, head + sizeof head);
    subfields.insert(subfields.end(), data.begin(), data.end());
    return *this;
  }
  // The record's bytes in a header buffer of the size the area reads.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(kJamHeaderBufSize);
    JamMsgHeader h = header;
    h.subfieldLen = static_cast<uint32_t>(subfields.size());
    EncodeMsgHeader(h, out.data());
    std::copy(subfields.begin(), subfields.end(), out.begin() + kJamMsgHeaderSize);
    return out;
  }
  uint32_t Size() const { return static_cast<uint32_t>(kJamMsgHeaderSize + subfields.size()); }
};

constexpr uint32_t kEveryStoredBit = kJamLocal | kJamPrivate | kJamRead | kJamSent |
                                     kJamKillSent | kJamHold | kJamCrash | kJamDirect |
                                     kJamFileRequest | kJamFileAttach | kJamReceiptRequest |
                                     kJamAuditRequest | kJamDeleted;

// A netmail header as tarvo writes one, with every field, every attribute
// bit and one bit no attribute names; its subfields in the order of a save.
Record FullRecord() {
  Record r;
  JamMsgHeader& h = r.header;
  h.signature = {'J', 'A', 'M', 0};
  h.revision = 1;
  h.timesRead = 3;
  h.msgIdCrc = NameCrc("2:250/0 1234abcd");
  h.replyCrc = NameCrc("2:250/9 00000001");
  h.replyTo = 7;
  h.reply1st = 9;
  h.replyNext = 0xFFFFFFFEu;
  h.dateWritten = 756469020;  // 1993-12-21 10:17:00
  h.dateReceived = 0x11111111u;
  h.dateProcessed = 0x22222222u;
  h.msgNum = 42;
  h.attribute = kEveryStoredBit | kJamTypeNet | 0x00000040u;
  h.attribute2 = 5;
  h.textOffset = 100;
  h.textLen = 200;
  h.passwordCrc = kJamNoCrc;
  h.cost = 0x0105;
  r.Subfield(kJamMsgId, "2:250/0 1234abcd")
      .Subfield(kJamReplyId, "2:250/9 00000001")
      .Subfield(kJamPid, "Tarvo 1.00")
      .Subfield(kJamPath, "250/0")
      .Subfield(kJamFtsKludge, "REPLYADDR sysop@example.org")
      .Subfield(kJamFtsKludge, "REPLYTO 2:250/99 UUCP Gate")
      .Subfield(kJamReceiverName, "All")
      .Subfield(kJamSenderName, "Tarvo")
      .Subfield(kJamEnclosedFreq, "NODELIST.Z99")  // a file request's subject
      .Subfield(kJamDAddress, "1:123/45.6")
      .Subfield(kJamOAddress, "2:250/0");
  return r;
}

// The record encoded again from what was decoded, the way a save builds it:
// the area's own numbers kept, the control lines first, then the header's
// subfields, then the fixed header's fields.
std::vector<uint8_t> EncodeAgain(const JamMsgHeader& decoded, const Message& m,
                                 const std::string& controlText) {
  std::vector<uint8_t> out(kJamHeaderBufSize);
  JamMsgHeader h = decoded;
  h.subfieldLen = 0;
  h.msgIdCrc = kJamNoCrc;
  h.replyCrc = kJamNoCrc;
  size_t from = 0;
  for (size_t cr; (cr = controlText.find('\r', from)) != std::string::npos; from = cr + 1) {
    AppendJamControlLine(controlText.substr(from, cr - from), &h, out.data());
  }
  AppendJamHeaderSubfields(m, &h, out.data());
  EncodeJamHeaderFields(m, &h);
  h.dateWritten = JamDateWritten(m);
  EncodeMsgHeader(h, out.data());
  return out;
}

TEST(JamCodecTest, AFullHeaderDecodesToItsMessageAndEncodesBackByteForByte) {
  const Record record = FullRecord();
  const std::vector<uint8_t> bytes = record.Bytes();
  JamMsgHeader h;
  Message m;
  std::string control;
  DecodeJamMessage(bytes.data(), record.Size(), &h, &m, &control);

  EXPECT_EQ(m.sender, "Tarvo");
  EXPECT_EQ(m.recipient, "All");
  EXPECT_EQ(m.subject, "NODELIST.Z99");
  EXPECT_EQ(m.origAddress, (FidoAddress{2, 250, 0, 0}));
  EXPECT_EQ(m.destAddress, (FidoAddress{1, 123, 45, 6}));
  EXPECT_EQ(m.dateText, "12-21-93");
  EXPECT_EQ(m.timeText, "10:17");
  EXPECT_EQ(m.cost, 0x0105);
  EXPECT_EQ(m.replyTo, 7);
  EXPECT_EQ(m.firstReply, 9);
  EXPECT_EQ(m.nextReply, -2);
  EXPECT_EQ(m.msgId, "2:250/0 1234abcd");
  EXPECT_EQ(m.replyAddr, "sysop@example.org");
  EXPECT_EQ(m.replyToAddress, "2:250/99");
  EXPECT_EQ(m.replyToName, "UUCP Gate");
  EXPECT_EQ(m.otherAttributeBits, kJamTypeNet | 0x00000040u);
  for (size_t i = 0; i < kAttributeCount; ++i) {
    const Attribute a = static_cast<Attribute>(i);
    // JAM has no bit for a receipt, and "not scanned" is no stored bit.
    const bool stored = a != Attribute::kIsReceipt && a != Attribute::kNotScanned;
    EXPECT_EQ(m.attributes.Has(a), stored) << i;
  }
  EXPECT_EQ(control,
            "\x01MSGID: 2:250/0 1234abcd\r\x01REPLY: 2:250/9 00000001\r\x01PID: Tarvo 1.00\r"
            "\x01PATH: 250/0\r\x01REPLYADDR sysop@example.org\r\x01REPLYTO 2:250/99 UUCP Gate\r");
  EXPECT_EQ(h.msgNum, 42u);
  EXPECT_EQ(h.textOffset, 100u);

  const std::vector<uint8_t> again = EncodeAgain(h, m, control);
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + record.Size()),
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + record.Size()));
}

// Each bit of the word stands for one attribute, and no other.
TEST(JamCodecTest, EachAttributeBitIsItsOwn) {
  const struct {
    uint32_t bit;
    Attribute attribute;
  } cases[] = {
      {kJamLocal, Attribute::kLocal},         {kJamPrivate, Attribute::kPrivate},
      {kJamRead, Attribute::kReceived},       {kJamSent, Attribute::kSent},
      {kJamKillSent, Attribute::kKillSent},   {kJamHold, Attribute::kHold},
      {kJamCrash, Attribute::kCrash},         {kJamDirect, Attribute::kDirect},
      {kJamFileRequest, Attribute::kFileRequest}, {kJamFileAttach, Attribute::kFileAttach},
      {kJamReceiptRequest, Attribute::kReceiptRequest},
      {kJamAuditRequest, Attribute::kAuditRequest}, {kJamDeleted, Attribute::kDeleted},
  };
  for (const auto& c : cases) {
    Message m;
    DecodeAttributes(JamAttributes(), c.bit, &m);
    AttributeSet only;
    only.Set(c.attribute, true);
    EXPECT_TRUE(m.attributes == only) << std::hex << c.bit;
    EXPECT_EQ(m.otherAttributeBits, 0u) << std::hex << c.bit;
    EXPECT_EQ(EncodeAttributes(JamAttributes(), m), c.bit);
  }
  Message none;
  none.attributes.Set(Attribute::kIsReceipt, true);
  none.attributes.Set(Attribute::kNotScanned, true);
  EXPECT_EQ(EncodeAttributes(JamAttributes(), none), 0u);
}

// The names of attached or requested files stand for the subject only under
// their attribute; a later subject subfield wins over an earlier one.
TEST(JamCodecTest, EnclosedFilesAreTheSubjectOnlyUnderTheirAttribute) {
  const struct {
    uint32_t attribute;
    uint16_t id;
    const char* subject;
  } cases[] = {
      {0, kJamEnclosedFile, "Subject"},
      {kJamFileAttach, kJamEnclosedFile, "FILE.ZIP"},
      {kJamFileAttach, kJamEnclosedFreq, "Subject"},
      {kJamFileRequest, kJamEnclosedFreq, "FILE.ZIP"},
  };
  for (const auto& c : cases) {
    Record r;
    r.header.attribute = c.attribute;
    r.Subfield(kJamSubject, "Subject").Subfield(c.id, "FILE.ZIP");
    const std::vector<uint8_t> bytes = r.Bytes();
    JamMsgHeader h;
    Message m;
    std::string control;
    DecodeJamMessage(bytes.data(), r.Size(), &h, &m, &control);
    EXPECT_EQ(m.subject, c.subject) << c.attribute << " " << c.id;
    EXPECT_EQ(control, "");
  }
}

TEST(JamCodecTest, CostKeepsAnotherProgramsHighHalfUntilChanged) {
  JamMsgHeader h;
  h.cost = 0x00070005u;
  Message m;
  m.cost = 5;
  EncodeJamHeaderFields(m, &h);
  EXPECT_EQ(h.cost, 0x00070005u);
  m.cost = 6;
  EncodeJamHeaderFields(m, &h);
  EXPECT_EQ(h.cost, 6u);
}

// Subfields fill at most kJamSubfieldSpace bytes, cut to 255 each; a
// subfield length from a damaged header lets nothing in.
TEST(JamCodecTest, SubfieldsStayInsideTheirRoom) {
  std::vector<uint8_t> buf(kJamHeaderBufSize);
  JamMsgHeader h;
  AppendJamSubfield(kJamSubject, std::string(300, 'x'), &h, buf.data());
  EXPECT_EQ(h.subfieldLen, kJamSubfieldHeadSize + 255);
  while (h.subfieldLen + kJamSubfieldHeadSize + 255 < kJamSubfieldSpace) {
    AppendJamSubfield(kJamSubject, std::string(255, 'y'), &h, buf.data());
  }
  const uint32_t full = h.subfieldLen;
  AppendJamSubfield(kJamSubject, std::string(255, 'z'), &h, buf.data());
  EXPECT_EQ(h.subfieldLen, full);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 'z'), 0);

  for (uint32_t damaged : {uint32_t{kJamSubfieldSpace}, 0xFFFFFFF0u}) {
    h.subfieldLen = damaged;
    AppendJamControlLine("\x01MSGID: 2:1/1 1", &h, buf.data());
    EXPECT_EQ(h.subfieldLen, damaged);
  }
}

}  // namespace
}  // namespace tarvo
