/*
 * Checks with gtest the conversion between the raw bytes of a message header and a Message, in
 * both directions and without opening a base. A record is a zeroed byte vector of kSquishXmsgSize,
 * filled field by field or by hand, decoded, and encoded over a copy or over an empty record.
 * Comparing whole records then shows a byte touched by mistake, which comparing decoded fields
 * would miss. Dates take their own path: EncodeSquishMessage leaves the date fields alone, and
 * EncodeSquishDates fills them from the two texts.
 */
#include "msgarea/squish/squish_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/encoding.h"
#include "msgarea/squish/squish_records.h"

namespace tarvo {
namespace {

using Record = std::vector<uint8_t>;

// Every field of the record set, every attribute bit and two bits no
// attribute names, and bytes of another program behind the NULs.
Record FullRecord() {
  SquishXmsg x;
  x.attributes = 0x8003FFFFu;
  x.from = "Tarvo Sender";
  x.to = "All Readers";
  x.subject = "Nodelist Changes";
  x.origAddress = {2, 250, 3, -1};
  // The two bytes of 0x0203 differ, so a swapped byte order would show.
  x.destAddress = {1, 0x0203, 4, 7};
  // The date is the high word: 0x1B95 is year 13 from 1980, month 12, day 21; 0x5220 is hour 10,
  // minute 17, second 0.
  x.dateWritten = 0x1B955220;  // 12-21-93 10:17:00
  x.dateArrived = 0x1B965220;
  x.utcOffset = -60;
  x.replyTo = 7;
  // Each slot gets its own value, 100 upwards, so firstReply can only be 100 if it was read from
  // the first slot.
  for (size_t i = 0; i < x.replies.size(); ++i) x.replies[i] = static_cast<int32_t>(100 + i);
  x.umsgid = 0x0A0B0C0D;
  x.dateText = "21 Dec 93  10:17:00";
  Record r(kSquishXmsgSize, 0);
  EncodeXmsg(x, r.data());
  // The name's NUL is at byte 12 and the subject's at 16, so neither stray byte is part of the
  // decoded text, yet both must survive an encode. They go in after EncodeXmsg so that it cannot
  // overwrite them.
  r[kXmFrom + 30] = 'z';
  r[kXmSubject + 70] = 'q';
  return r;
}

TEST(SquishCodecTest, ARecordWithEveryFieldDecodesAndEncodesBackByteEqual) {
  const Record record = FullRecord();
  const Message m = DecodeSquishMessage(record.data());
  EXPECT_EQ(m.sender, "Tarvo Sender");
  EXPECT_EQ(m.recipient, "All Readers");
  EXPECT_EQ(m.subject, "Nodelist Changes");
  EXPECT_EQ(m.origAddress, (FidoAddress{2, 250, 3, -1}));
  EXPECT_EQ(m.destAddress, (FidoAddress{1, 0x0203, 4, 7}));
  EXPECT_EQ(m.dateText, "12-21-93");
  EXPECT_EQ(m.timeText, "10:17:00");
  EXPECT_EQ(m.replyTo, 7);
  EXPECT_EQ(m.firstReply, 100);
  EXPECT_EQ(m.cost, 0);
  EXPECT_EQ(m.nextReply, 0);
  EXPECT_EQ(m.msgId, "");
  // What is left of 0x8003FFFF once the bits of the attribute table, the scanned bit among them,
  // are taken out.
  EXPECT_EQ(m.otherAttributeBits, 0x80020000u | 0x20 | 0x40 | 0x400 | 0x8000);
  for (size_t i = 0; i < kAttributeCount; ++i) {
    const Attribute a = static_cast<Attribute>(i);
    const bool none = a == Attribute::kDirect || a == Attribute::kDeleted || a == Attribute::kNotScanned;
    EXPECT_EQ(m.attributes.Has(a), !none) << "attribute " << i;
  }

  Record back = record;
  EncodeSquishMessage(m, back.data());
  EXPECT_EQ(back, record);

  // Over a fresh record the message writes its own fields and nothing else.
  Record fresh(kSquishXmsgSize, 0);
  EncodeSquishMessage(m, fresh.data());
  Message again = DecodeSquishMessage(fresh.data());
  again.dateText = m.dateText;
  again.timeText = m.timeText;
  // The bits no attribute names reach an empty record too, because the Message carries them in
  // otherAttributeBits.
  EXPECT_EQ(GetU32(fresh.data() + kXmAttributes), 0x8003FFFFu);
  EXPECT_EQ(again.sender, m.sender);
  EXPECT_EQ(again.subject, m.subject);
  EXPECT_EQ(again.destAddress, m.destAddress);
  EXPECT_EQ(again.firstReply, m.firstReply);
  EXPECT_EQ(Record(fresh.begin() + kXmDateWritten, fresh.begin() + kXmReplyTo),
            Record(kXmReplyTo - kXmDateWritten, 0));
  // Behind the first reply id lie fields a Message does not carry, so they stay zero here.
  EXPECT_EQ(Record(fresh.begin() + kXmFirstReply + 4, fresh.end()),
            Record(kSquishXmsgSize - kXmFirstReply - 4, 0));
}

// Each attribute and the word it stands for; Direct and Deleted have no
// bit, and NotScanned is the "scanned" bit cleared.
TEST(SquishCodecTest, EachAttributeIsItsBit) {
  const struct {
    Attribute attribute;
    uint32_t word;
  } cases[] = {
      {Attribute::kPrivate, 0x1},         {Attribute::kCrash, 0x2},
      {Attribute::kReceived, 0x4},        {Attribute::kSent, 0x8},
      {Attribute::kFileAttach, 0x10},     {Attribute::kKillSent, 0x80},
      {Attribute::kLocal, 0x100},         {Attribute::kHold, 0x200},
      {Attribute::kFileRequest, 0x800},   {Attribute::kReceiptRequest, 0x1000},
      {Attribute::kIsReceipt, 0x2000},    {Attribute::kAuditRequest, 0x4000},
      {Attribute::kDirect, 0},            {Attribute::kDeleted, 0},
      {Attribute::kNotScanned, 0},
  };
  for (const auto& c : cases) {
    Message m;  // scanned: the one attribute whose bit says the opposite
    m.attributes.Set(c.attribute, true);
    Record r(kSquishXmsgSize, 0);
    EncodeSquishMessage(m, r.data());
    // A fresh Message encodes with the scanned bit set, so Private gives 0x1 | kSqScanned; setting
    // NotScanned clears that bit and leaves 0.
    const uint32_t word = c.attribute == Attribute::kNotScanned ? c.word : c.word | kSqScanned;
    EXPECT_EQ(GetU32(r.data()), word) << static_cast<int>(c.attribute);
    const Message decoded = DecodeSquishMessage(r.data());
    const bool kept = c.attribute != Attribute::kDirect && c.attribute != Attribute::kDeleted;
    EXPECT_EQ(decoded.attributes.Has(c.attribute), kept) << static_cast<int>(c.attribute);
  }
  const Message zero = DecodeSquishMessage(Record(kSquishXmsgSize, 0).data());
  EXPECT_TRUE(zero.attributes.Has(Attribute::kNotScanned));
}

// Names another program filled to the end of their field, and text left
// behind a shorter one, stay as they lie until the message changes them;
// a change writes the new text and its NUL only.
TEST(SquishCodecTest, FieldsOfOtherProgramsStayUntilChanged) {
  Record r(kSquishXmsgSize, 0);
  // All 36 bytes are filled and no NUL ends the name; the last one, i = 35, is 'A' + 9, or 'J'.
  for (size_t i = 0; i < kXmNameSize; ++i) r[kXmFrom + i] = static_cast<uint8_t>('A' + i % 26);
  for (size_t i = 0; i < kXmSubjectSize; ++i) r[kXmSubject + i] = 's';
  PutFixed(r.data() + kXmTo, kXmNameSize, "Sysop");
  r[kXmTo + 20] = 'x';
  Message m = DecodeSquishMessage(r.data());
  EXPECT_EQ(m.sender.size(), 35u);
  EXPECT_EQ(m.subject, std::string(72, 's'));
  EXPECT_EQ(m.recipient, "Sysop");
  Record back = r;
  EncodeSquishMessage(m, back.data());
  EXPECT_EQ(back, r);

  m.sender = "Bob";
  m.recipient = "All";
  // back still equals r here, so any difference from r comes from the two changed names.
  EncodeSquishMessage(m, back.data());
  Record want = r;
  PutFixed(want.data() + kXmFrom, kXmNameSize, "Bob");
  PutFixed(want.data() + kXmTo, kXmNameSize, "All");
  EXPECT_EQ(back, want);
  // "Bob" and its NUL take bytes 0 to 3; the old last byte stays.
  EXPECT_EQ(back[kXmFrom + 35], 'J');
  EXPECT_EQ(back[kXmTo + 20], 'x');
}

TEST(SquishCodecTest, DatesOfAStoredMessageComeFromItsTexts) {
  Message m;
  // Slashes and a time without seconds are accepted, and the stored text has the seconds as 00.
  m.dateText = "12/21/93";
  m.timeText = "10:17";
  Record r = FullRecord();
  // As a packed date-time 0x00210000 is 1 January 1980, midnight, far from the date written, so
  // the two fields cannot be mistaken for each other.
  EncodeSquishDates(m, 0x00210000, r.data());
  EXPECT_EQ(GetFixed(r.data() + kXmDateText, kXmDateTextSize), "21 Dec 93  10:17:00");
  EXPECT_EQ(GetSquishDate(r.data() + kXmDateWritten), 0x1B955220u);
  EXPECT_EQ(GetSquishDate(r.data() + kXmDateArrived), 0x00210000u);
  const Message stored = DecodeSquishMessage(r.data());
  EXPECT_EQ(stored.dateText, "12-21-93");
  EXPECT_EQ(stored.timeText, "10:17:00");
}

}  // namespace
}  // namespace tarvo
