/*
 * Converts between the raw message header of a Squish base and the Message the area works on.
 * Decoding builds a new Message, while encoding patches the given header in place, so bytes it
 * does not set keep their values. Dates have their own encoder, so rewriting the other fields
 * leaves the stored dates alone.
 */
#include "msgarea/squish/squish_codec.h"

#include <string>

#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/squish/squish_records.h"
#include "platform/date_time.h"

namespace tarvo {

namespace {

// A text field as the message has it, written only where it reads
// otherwise.
void PutChangedText(uint8_t* field, size_t size, size_t readChars, const std::string& text) {
  // Decoding cuts names and subjects to this same limit, so an unedited field matches and keeps
  // its stored bytes, even those past the limit.
  if (GetFixed(field, readChars) != text) PutFixed(field, size, text);
}

}  // namespace

Message DecodeSquishMessage(const uint8_t* xmsg) {
  const SquishXmsg x = DecodeXmsg(xmsg);
  Message m;
  m.sender = x.from.substr(0, kSquishNameChars);
  m.recipient = x.to.substr(0, kSquishNameChars);
  m.subject = x.subject.substr(0, kSquishSubjectChars);
  m.origAddress = x.origAddress;
  m.destAddress = x.destAddress;
  m.dateText = PackedDateText(x.dateWritten);
  m.timeText = PackedTimeText(x.dateWritten);
  m.replyTo = x.replyTo;
  m.firstReply = x.replies[0];
  DecodeAttributes(kSquishAttributes, x.attributes, &m);
  return m;
}

void EncodeSquishMessage(const Message& m, uint8_t* xmsg) {
  PutU32(xmsg + kXmAttributes, EncodeAttributes(kSquishAttributes, m));
  PutChangedText(xmsg + kXmFrom, kXmNameSize, kSquishNameChars, m.sender);
  PutChangedText(xmsg + kXmTo, kXmNameSize, kSquishNameChars, m.recipient);
  PutChangedText(xmsg + kXmSubject, kXmSubjectSize, kSquishSubjectChars, m.subject);
  EncodeSquishAddress(m.origAddress, xmsg + kXmOrigAddress);
  EncodeSquishAddress(m.destAddress, xmsg + kXmDestAddress);
  PutS32(xmsg + kXmReplyTo, m.replyTo);
  // Only the first reply link is written; the others stay as xmsg holds them.
  PutS32(xmsg + kXmFirstReply, m.firstReply);
}

void EncodeSquishDates(const Message& m, uint32_t arrived, uint8_t* xmsg) {
  const DateTime written = ParseDateText(m.dateText, m.timeText);
  // The text form drops the seconds: "14:05:33" is stored as "14:05:00".
  const std::string text = FormatDateTime(written, "DD NNN YY  ") + m.timeText.substr(0, 5) + ":00";
  PutFixed(xmsg + kXmDateText, kXmDateTextSize, text);
  PutSquishDate(xmsg + kXmDateWritten, platform::PackDateTime(written));
  PutSquishDate(xmsg + kXmDateArrived, arrived);
}

}  // namespace tarvo
