// The message header (XMSG) of a Squish frame as a Message, and back: what
// the area's header fields and attribute tests answer for a loaded message,
// and what a message built or changed writes into its record. Pure code
// over the record's 238 bytes (squish_records.h reads and writes them
// field by field); the store keeps the record and the fields a Message
// does not carry (the packed dates, the time zone, the other eight reply
// ids, the unique id).
#ifndef TARVO_MSGAREA_SQUISH_SQUISH_CODEC_H_
#define TARVO_MSGAREA_SQUISH_SQUISH_CODEC_H_

#include <cstddef>
#include <cstdint>

#include "msgarea/message.h"
#include "msgarea/squish/squish_format.h"

namespace tarvo {

// Where the format keeps each attribute. It has no bit for Direct nor for
// Deleted (marking them does nothing, they test false), and its bit says
// "scanned", the opposite of NotScanned: a fresh message is not scanned.
inline constexpr AttributeTable kSquishAttributes = [] {
  AttributeTable t{};
  auto at = [&t](Attribute a) -> AttributeEntry& { return t[static_cast<size_t>(a)]; };
  at(Attribute::kLocal) = StoredBit(kSqLocal);
  at(Attribute::kHold) = StoredBit(kSqHold);
  at(Attribute::kReceived) = StoredBit(kSqReceived);
  at(Attribute::kPrivate) = StoredBit(kSqPrivate);
  at(Attribute::kCrash) = StoredBit(kSqCrash);
  at(Attribute::kDirect) = NeverSet();
  at(Attribute::kKillSent) = StoredBit(kSqKillSent);
  at(Attribute::kSent) = StoredBit(kSqSent);
  at(Attribute::kFileAttach) = StoredBit(kSqFileAttach);
  at(Attribute::kReceiptRequest) = StoredBit(kSqReceiptRequest);
  at(Attribute::kAuditRequest) = StoredBit(kSqAuditRequest);
  at(Attribute::kIsReceipt) = StoredBit(kSqIsReceipt);
  at(Attribute::kFileRequest) = StoredBit(kSqFileRequest);
  at(Attribute::kDeleted) = NeverSet();
  at(Attribute::kNotScanned) = StoredClearBit(kSqScanned);
  return t;
}();

// From and To hold 34 characters and a NUL, the subject 71; the date and
// time texts are kept for the save, 8 characters each. The header has no
// cost and no next reply.
inline constexpr HeaderRules kSquishHeaderRules = [] {
  HeaderRules r;
  r.senderChars = 34;
  r.recipientChars = 34;
  r.subjectChars = 71;
  r.dateChars = 8;
  r.timeChars = 8;
  r.keepsCost = false;
  r.keepsNextReply = false;
  return r;
}();

// How many characters of a name and of the subject a loaded header
// answers: a name field of another program that fills its 36 bytes reads
// as its first 35.
constexpr size_t kSquishNameChars = 35;
constexpr size_t kSquishSubjectChars = kXmSubjectSize;

// The message a record holds: its names, subject, addresses, reply ids and
// attributes (the bits no attribute names kept aside), and the date and
// time of its date written as texts, "MM-DD-YY" and "HH:MM:SS". The rest
// of the Message is a fresh one's.
Message DecodeSquishMessage(const uint8_t* xmsg);

// Writes m's header fields over the record and leaves every other byte as
// it lies. A text that reads as it stands already is not written again, so
// a record decoded and encoded back is the same bytes, whatever another
// program left in or behind its fields.
void EncodeSquishMessage(const Message& m, uint8_t* xmsg);

// The date fields of a message being stored: the date written and its text
// ("21 Dec 93  10:17:00") from m's date and time texts, and the date
// arrived, a DOS packed date-time.
void EncodeSquishDates(const Message& m, uint32_t arrived, uint8_t* xmsg);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_SQUISH_SQUISH_CODEC_H_
