// Fuzz harness: the JAM header codec. The input is one header record as
// the area reads it from .JHR (the 76-byte header and its subfields, cut
// to the area's buffer, padded with zeros to the fixed header). It must
// decode without fault into texts no longer than JAM keeps; the message,
// encoded the way a save encodes it (its MSGID as a subfield of its own)
// and decoded again, must give the same header fields, attributes and
// MSGID and leave the fixed header's other numbers (the attribute word and
// the whole cost among them) as they were; and encoding
// that second message gives the same bytes again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgarea/jam/jam_codec.h"

namespace {

using tarvo::JamMsgHeader;
using tarvo::Message;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

bool SameHeader(const Message& a, const Message& b) {
  return a.origAddress == b.origAddress && a.destAddress == b.destAddress &&
         a.sender == b.sender && a.recipient == b.recipient && a.subject == b.subject &&
         a.dateText == b.dateText && a.timeText == b.timeText && a.cost == b.cost &&
         a.replyTo == b.replyTo && a.firstReply == b.firstReply && a.nextReply == b.nextReply &&
         a.attributes == b.attributes && a.otherAttributeBits == b.otherAttributeBits &&
         a.msgId == b.msgId;
}

// The fixed header but for what encoding writes anew: the subfields'
// length and checksums, and the date written, which the texts keep to the
// minute.
bool SameNumbers(JamMsgHeader a, JamMsgHeader b) {
  for (JamMsgHeader* h : {&a, &b}) h->subfieldLen = h->msgIdCrc = h->replyCrc = h->dateWritten = 0;
  return a == b;
}

std::vector<uint8_t> Encode(const JamMsgHeader& decoded, const Message& m) {
  std::vector<uint8_t> out(tarvo::kJamHeaderBufSize);
  JamMsgHeader h = decoded;
  h.subfieldLen = 0;
  h.msgIdCrc = h.replyCrc = tarvo::kJamNoCrc;
  if (!m.msgId.empty()) tarvo::AppendJamSubfield(tarvo::kJamMsgId, m.msgId, &h, out.data());
  tarvo::AppendJamHeaderSubfields(m, &h, out.data());
  tarvo::EncodeJamHeaderFields(m, &h);
  h.dateWritten = tarvo::JamDateWritten(m);
  tarvo::EncodeMsgHeader(h, out.data());
  out.resize(tarvo::kJamMsgHeaderSize + h.subfieldLen);
  return out;
}

void Decode(const std::vector<uint8_t>& record, JamMsgHeader* h, Message* m) {
  std::vector<uint8_t> buf(tarvo::kJamHeaderBufSize);
  std::copy(record.begin(), record.end(), buf.begin());
  std::string control;
  tarvo::DecodeJamMessage(buf.data(), static_cast<uint32_t>(record.size()), h, m, &control);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t n = std::min(size, tarvo::kJamHeaderBufSize);
  std::vector<uint8_t> record(data, data + n);
  if (record.size() < tarvo::kJamMsgHeaderSize) record.resize(tarvo::kJamMsgHeaderSize);

  JamMsgHeader header;
  Message m;
  Decode(record, &header, &m);
  const tarvo::HeaderRules& rules = tarvo::JamHeaderRules();
  if (m.sender.size() > rules.senderChars || m.recipient.size() > rules.recipientChars ||
      m.subject.size() > rules.subjectChars || m.dateText.size() > rules.dateChars ||
      m.timeText.size() > rules.timeChars) {
    Fault("a decoded text is longer than JAM keeps");
  }

  const std::vector<uint8_t> encoded = Encode(header, m);
  JamMsgHeader header2;
  Message m2;
  Decode(encoded, &header2, &m2);
  if (!SameHeader(m, m2)) Fault("an encoded message decodes to other header fields");
  if (!SameNumbers(header, header2)) Fault("encoding changes the header's other numbers");
  if (Encode(header2, m2) != encoded) Fault("encoding a decoded message changes it again");
  return 0;
}
