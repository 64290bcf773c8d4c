// Fuzz harness: the Squish message header codec. Input: the 238-byte
// record (cut or padded with zeros), then the bytes of a change: an
// attribute word, two addresses, two reply numbers, then sender,
// recipient, subject, date and time texts, each a length byte and its
// characters. The record decodes to a message that encodes back to the
// same bytes; the changed message, written over the record and over a
// fresh one, decodes to itself and leaves every byte it does not carry
// as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "msgarea/squish/squish_codec.h"
#include "msgarea/squish/squish_records.h"

namespace {

using tarvo::Message;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// What a Message carries of the record; the date and time texts are
// compared by the caller where they come from the record.
bool SameHeader(const Message& a, const Message& b) {
  return a.sender == b.sender && a.recipient == b.recipient && a.subject == b.subject &&
         a.origAddress == b.origAddress && a.destAddress == b.destAddress &&
         a.replyTo == b.replyTo && a.firstReply == b.firstReply && a.cost == b.cost &&
         a.nextReply == b.nextReply && a.attributes == b.attributes &&
         a.otherAttributeBits == b.otherAttributeBits && a.msgId.empty() && b.msgId.empty();
}

class Rest {
 public:
  Rest(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Long() { return Word() | static_cast<uint32_t>(Word()) << 16; }
  // A text as a Put operation leaves it: cut to the field's length, and
  // ending at a NUL (a name is text up to its terminator).
  std::string Text(size_t most) {
    std::string s;
    for (size_t n = Byte(); n > 0 && at_ < size_; --n) s.push_back(static_cast<char>(Byte()));
    s = s.substr(0, s.find('\0'));
    return s.substr(0, most);
  }
  tarvo::FidoAddress Address() {
    return {static_cast<int16_t>(Word()), static_cast<int16_t>(Word()),
            static_cast<int16_t>(Word()), static_cast<int16_t>(Word())};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The bytes of the record that no Message field is written to.
bool SameUncarried(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t from = tarvo::kXmDateWritten;
  const size_t to = tarvo::kXmReplyTo;
  const size_t rest = tarvo::kXmFirstReply + 4;
  return std::memcmp(a.data() + from, b.data() + from, to - from) == 0 &&
         std::memcmp(a.data() + rest, b.data() + rest, a.size() - rest) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t n = tarvo::kSquishXmsgSize;
  std::vector<uint8_t> record(n, 0);
  if (size > 0) std::memcpy(record.data(), data, size < n ? size : n);

  const Message m = tarvo::DecodeSquishMessage(record.data());
  std::vector<uint8_t> back = record;
  tarvo::EncodeSquishMessage(m, back.data());
  if (back != record) Fault("a decoded record does not encode back to its bytes");

  Rest rest(data + (size < n ? size : n), size < n ? 0 : size - n);
  Message changed = m;
  tarvo::DecodeAttributes(tarvo::kSquishAttributes, rest.Long(), &changed);
  changed.origAddress = rest.Address();
  changed.destAddress = rest.Address();
  changed.replyTo = static_cast<int32_t>(rest.Long());
  changed.firstReply = static_cast<int32_t>(rest.Long());
  const tarvo::HeaderRules& rules = tarvo::kSquishHeaderRules;
  changed.sender = rest.Text(rules.senderChars);
  changed.recipient = rest.Text(rules.recipientChars);
  changed.subject = rest.Text(rules.subjectChars);
  std::vector<uint8_t> over = record;
  tarvo::EncodeSquishMessage(changed, over.data());
  const Message read = tarvo::DecodeSquishMessage(over.data());
  if (!SameHeader(read, changed) || read.dateText != m.dateText || read.timeText != m.timeText) {
    Fault("a changed message written over its record decodes to another message");
  }
  if (!SameUncarried(over, record)) Fault("a changed message changes bytes it does not carry");

  std::vector<uint8_t> fresh(n, 0);
  tarvo::EncodeSquishMessage(changed, fresh.data());
  if (!SameHeader(tarvo::DecodeSquishMessage(fresh.data()), changed)) {
    Fault("a message written into a fresh record decodes to another message");
  }
  if (!SameUncarried(fresh, std::vector<uint8_t>(n, 0))) {
    Fault("a message written into a fresh record sets bytes it does not carry");
  }

  // The dates of a save, from any texts: the other fields stay.
  changed.dateText = rest.Text(rules.dateChars);
  changed.timeText = rest.Text(rules.timeChars);
  tarvo::EncodeSquishDates(changed, rest.Long(), fresh.data());
  const Message stored = tarvo::DecodeSquishMessage(fresh.data());
  if (!SameHeader(stored, changed)) Fault("the dates of a save change the message's other fields");
  return 0;
}
