#include "msgarea/msgdir/msgdir_codec.h"

#include <gtest/gtest.h>

#include "common/encoding.h"

namespace tarvo {
namespace msgdir {
namespace {

// A header with every field this format keeps, in the layout the area
// writes, and in zone 2 with no points: what a decoded message in default
// zone 2 encodes back to over a record of zeros.
HeaderRecord FullRecord() {
  HeaderRecord r{};
  PutFixed(&r[kFromOffset], 36, std::string(35, 'F'));
  PutFixed(&r[kToOffset], 36, "Sysop");
  PutFixed(&r[kSubjectOffset], 72, std::string(71, 'S'));
  PutFixed(&r[kDateOffset], 20, "21 Dec 93  10:17:42");
  PutU16(&r[kDestNodeOffset], 101);
  PutU16(&r[kOrigNodeOffset], 0xFFFF);
  PutU16(&r[kCostOffset], 0x0305);
  PutU16(&r[kOrigNetOffset], 250);
  PutU16(&r[kDestNetOffset], 0x8000);
  PutU16(&r[kDestZoneOffset], 2);
  PutU16(&r[kOrigZoneOffset], 2);
  PutU16(&r[kReplyToOffset], 0xFFFE);
  PutU16(&r[kAttributeOffset], 0xFFFF);
  PutU16(&r[kNextReplyOffset], 7);
  return r;
}

TEST(MsgDirCodecTest, EveryFieldDecodesAndEncodesBackByteForByte) {
  const HeaderRecord record = FullRecord();
  Message m;
  DecodeHeader(record, 2, &m);
  EXPECT_EQ(std::string(35, 'F'), m.sender);
  EXPECT_EQ("Sysop", m.recipient);
  EXPECT_EQ(std::string(71, 'S'), m.subject);
  EXPECT_EQ("12-21-93", m.dateText);
  EXPECT_EQ("10:17", m.timeText);
  EXPECT_EQ((FidoAddress{2, -32768, 101, 0}), m.destAddress);
  EXPECT_EQ((FidoAddress{2, 250, -1, 0}), m.origAddress);
  EXPECT_EQ(0x0305, m.cost);
  EXPECT_EQ(0xFFFE, m.replyTo);  // a word, never negative
  EXPECT_EQ(7, m.firstReply);
  EXPECT_EQ(0, m.nextReply);
  // Every bit: the twelve attributes and the four bits no attribute names.
  for (Attribute a : {Attribute::kLocal, Attribute::kHold, Attribute::kReceived,
                      Attribute::kPrivate, Attribute::kCrash, Attribute::kKillSent,
                      Attribute::kSent, Attribute::kFileAttach, Attribute::kReceiptRequest,
                      Attribute::kAuditRequest, Attribute::kIsReceipt, Attribute::kFileRequest}) {
    EXPECT_TRUE(m.attributes.Has(a)) << static_cast<int>(a);
  }
  EXPECT_FALSE(m.attributes.Has(Attribute::kDirect));
  EXPECT_EQ(0x8460u, m.otherAttributeBits);

  // The seconds are the header's, not the message's: written as a whole
  // new header from the decoded texts, the time says :00.
  HeaderRecord whole{};
  EncodeHeader(m, Message(), &whole);
  HeaderRecord want = record;
  PutFixed(&want[kTimeOffset], 9, "10:17:00");
  EXPECT_EQ(want, whole);
  m.timeText = "10:17:42";
  whole.fill(0);
  EncodeHeader(m, Message(), &whole);
  EXPECT_EQ(record, whole);
}

// A header another program wrote: what is left as it was keeps its bytes,
// even those no field of the message holds; a change writes its field only.
TEST(MsgDirCodecTest, OnlyTheChangedFieldsAreWritten) {
  HeaderRecord foreign = FullRecord();
  PutFixed(&foreign[kDateOffset], 20, "Tue  5 Jan 93 16:30");
  foreign[kFromOffset + 30] = 'x';  // behind the name's NUL
  PutU16(&foreign[kTimesReadOffset], 9);
  PutU16(&foreign[kDestZoneOffset], 0);
  PutU16(&foreign[kOrigPointOffset], 4);
  Message loaded;
  DecodeHeader(foreign, 1, &loaded);
  ASSERT_EQ("01-05-93", loaded.dateText);

  struct Case {
    const char* what;
    void (*change)(Message*);
    uint32_t from, to;  // the bytes it may change
  };
  const Case cases[] = {
      {"nothing", [](Message*) {}, 0, 0},
      {"sender", [](Message* m) { m->sender = "Al"; }, kFromOffset, kFromOffset + 3},
      {"recipient", [](Message* m) { m->recipient = ""; }, kToOffset, kToOffset + 1},
      {"subject", [](Message* m) { m->subject = "Re"; }, kSubjectOffset, kSubjectOffset + 3},
      {"date", [](Message* m) { m->dateText = "02-03-94"; }, kDateOffset, kTimeOffset},
      {"time", [](Message* m) { m->timeText = "08:09"; }, kTimeOffset, kTimesReadOffset},
      {"origin", [](Message* m) { m->origAddress.point = 3; }, kOrigNodeOffset,
       kOrigPointOffset + 2},
      {"cost", [](Message* m) { m->cost = 1; }, kCostOffset, kCostOffset + 2},
      {"reply", [](Message* m) { m->replyTo = 0x10002; }, kReplyToOffset, kReplyToOffset + 2},
      {"received", [](Message* m) { m->attributes.Set(Attribute::kReceived, false); },
       kAttributeOffset, kAttributeOffset + 1},
      {"direct", [](Message* m) { m->attributes.Set(Attribute::kDirect, true); }, 0, 0},
  };
  for (const Case& c : cases) {
    Message m = loaded;
    c.change(&m);
    HeaderRecord r = foreign;
    EncodeHeader(m, loaded, &r);
    for (uint32_t i = 0; i < kHeaderSize; ++i) {
      if (i < c.from || i >= c.to) {
        EXPECT_EQ(foreign[i], r[i]) << c.what << " at " << i;
      }
    }
    Message again;
    DecodeHeader(r, 1, &again);
    again.origAddress.point = m.origAddress.point;  // a control line says it
    again.attributes.Set(Attribute::kDirect, m.attributes.Has(Attribute::kDirect));
    EXPECT_EQ(m.sender, again.sender) << c.what;
    EXPECT_EQ(m.recipient, again.recipient) << c.what;
    EXPECT_EQ(m.subject, again.subject) << c.what;
    // A date or a time alone goes beside the other in the other's layout:
    // only the two together read back as put.
    if (c.from != kDateOffset && c.from != kTimeOffset) {
      EXPECT_EQ(m.dateText, again.dateText) << c.what;
      EXPECT_EQ(m.timeText, again.timeText) << c.what;
    }
    EXPECT_EQ(m.origAddress, again.origAddress) << c.what;
    EXPECT_EQ(m.cost, again.cost) << c.what;
    EXPECT_EQ(m.replyTo & 0xFFFF, again.replyTo) << c.what;
    EXPECT_EQ(m.attributes, again.attributes) << c.what;
  }
}

// Each attribute at its bit of the word at 186, low byte first, by the
// published bit numbers; direct and deleted have none, not scanned is
// every message.
TEST(MsgDirCodecTest, AttributeBits) {
  struct Case {
    Attribute attribute;
    uint32_t offset;
    uint8_t mask;
    AttributeRule rule;
  } cases[] = {
      {Attribute::kPrivate, 186, 0x01, AttributeRule::kStored},         // bit 0
      {Attribute::kCrash, 186, 0x02, AttributeRule::kStored},           // bit 1
      {Attribute::kReceived, 186, 0x04, AttributeRule::kStored},        // bit 2
      {Attribute::kSent, 186, 0x08, AttributeRule::kStored},            // bit 3
      {Attribute::kFileAttach, 186, 0x10, AttributeRule::kStored},      // bit 4
      {Attribute::kKillSent, 186, 0x80, AttributeRule::kStored},        // bit 7
      {Attribute::kLocal, 187, 0x01, AttributeRule::kStored},           // bit 8
      {Attribute::kHold, 187, 0x02, AttributeRule::kStored},            // bit 9
      {Attribute::kFileRequest, 187, 0x08, AttributeRule::kStored},     // bit 11
      {Attribute::kReceiptRequest, 187, 0x10, AttributeRule::kStored},  // bit 12
      {Attribute::kIsReceipt, 187, 0x20, AttributeRule::kStored},       // bit 13
      {Attribute::kAuditRequest, 187, 0x40, AttributeRule::kStored},    // bit 14
      {Attribute::kDirect, 0, 0, AttributeRule::kOwn},
      {Attribute::kDeleted, 0, 0, AttributeRule::kOwn},
      {Attribute::kNotScanned, 0, 0, AttributeRule::kAlways},
  };
  for (const Case& c : cases) {
    const int id = static_cast<int>(c.attribute);
    EXPECT_EQ(c.rule, EntryFor(MsgDirAttributes(), c.attribute).rule) << id;
    Message m;
    m.attributes.Set(c.attribute, true);
    HeaderRecord r{};
    EncodeHeader(m, Message(), &r);
    HeaderRecord want{};
    if (c.mask != 0) want[c.offset] = c.mask;
    EXPECT_EQ(want, r) << id;
    Message back;
    DecodeHeader(r, 1, &back);
    EXPECT_EQ(c.mask != 0, back.attributes.Has(c.attribute)) << id;
  }
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
