// Fuzz harness: the *.MSG header codec and the control lines it reads.
// Input: the 190-byte header (cut or padded with zeros), a byte of the
// default zone, a byte of the message kind, then text lines ended by CR.
// A header decodes without fault; encoded over itself unchanged it keeps
// every byte; written whole from the message it decodes to the same
// fields (the date and time once they are in the area's own layout), and
// that is stable. The lines an address put adds read back as the zones and
// points of the addresses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "msgarea/message_area.h"
#include "msgarea/msgdir/msgdir_codec.h"

namespace {

using tarvo::Message;
using tarvo::msgdir::HeaderRecord;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// The fields the header keeps; zones and points come from control lines.
bool SameHeaderFields(const Message& a, const Message& b) {
  return a.sender == b.sender && a.recipient == b.recipient && a.subject == b.subject &&
         a.cost == b.cost && a.replyTo == b.replyTo && a.firstReply == b.firstReply &&
         a.nextReply == b.nextReply && a.attributes == b.attributes &&
         a.otherAttributeBits == b.otherAttributeBits && a.origAddress == b.origAddress &&
         a.destAddress == b.destAddress;
}

HeaderRecord WrittenWhole(const Message& m) {
  HeaderRecord r{};
  tarvo::msgdir::EncodeHeader(m, Message(), &r);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeaderRecord record{};
  const size_t headerBytes = size < record.size() ? size : record.size();
  if (headerBytes > 0) std::memcpy(record.data(), data, headerBytes);
  size_t at = headerBytes;
  const uint16_t zone = at < size ? data[at++] : 1;
  const uint8_t kind = static_cast<uint8_t>(at < size ? data[at++] % 3 : 0);

  Message m;
  tarvo::msgdir::DecodeHeader(record, zone, &m);
  if (m.dateText.size() != 8 || m.timeText.size() != 5) Fault("a date or time of another length");

  HeaderRecord same = record;
  tarvo::msgdir::EncodeHeader(m, m, &same);
  if (same != record) Fault("an unchanged message changes its header");

  const HeaderRecord whole = WrittenWhole(m);
  Message again;
  tarvo::msgdir::DecodeHeader(whole, zone, &again);
  if (!SameHeaderFields(m, again)) Fault("a header written whole decodes to other fields");
  const HeaderRecord wholeAgain = WrittenWhole(again);
  Message third;
  tarvo::msgdir::DecodeHeader(wholeAgain, zone, &third);
  if (wholeAgain != WrittenWhole(third) || third.dateText != again.dateText ||
      third.timeText != again.timeText) {
    Fault("writing a decoded header whole is not stable");
  }
  if (m.dateText == tarvo::msgdir::kUnreadableDate && m.timeText == tarvo::msgdir::kUnreadableTime &&
      (again.dateText != m.dateText || again.timeText != m.timeText)) {
    Fault("the unreadable date does not read back");
  }

  // The text's lines, as the area reads them.
  std::string line;
  for (; at < size; ++at) {
    const char c = static_cast<char>(data[at]);
    if (c == tarvo::kCr) {
      tarvo::msgdir::ReadControlLine(line, &m);
      line.clear();
    } else if (line.size() < 255) {
      line.push_back(c);
    }
  }
  tarvo::msgdir::ReadControlLine(line, &m);
  if (m.msgId.size() > 255 || m.replyAddr.size() > 255 || m.replyToName.size() > 255) {
    Fault("a control line's value longer than a string holds");
  }

  // The lines written for the addresses now in m, read into a message that
  // has neither zones nor points.
  Message back;
  for (const std::string& l : tarvo::msgdir::OrigAddressLines(kind, m.origAddress)) {
    tarvo::msgdir::ReadControlLine(l, &back);
  }
  bool intl = false;
  for (const std::string& l :
       tarvo::msgdir::DestAddressLines(kind, m.origAddress, m.destAddress)) {
    intl = intl || l.rfind("\x01INTL ", 0) == 0;
    tarvo::msgdir::ReadControlLine(l, &back);
  }
  if (intl && (back.origAddress.zone != m.origAddress.zone ||
               back.destAddress.zone != m.destAddress.zone)) {
    Fault("an INTL line reads back as other zones");
  }
  if (kind == tarvo::kKindNetmail && (back.origAddress.point != m.origAddress.point ||
                                      back.destAddress.point != m.destAddress.point)) {
    Fault("a point line reads back as another point");
  }
  return 0;
}
