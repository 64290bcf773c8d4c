/*
 * Translates between the bytes of a stored message header and a Message, in both directions.
 * Loading decodes the fixed header first, then the attributes, then walks the subfields, whose
 * meaning partly depends on those attributes. Saving appends the control lines and then the names,
 * subject and addresses, each append advancing subfieldLen, which is the only record of how much
 * of the buffer is in use. The caller therefore starts a new header with subfieldLen at 0 and
 * encodes the fixed header into the buffer last. Loading and saving share one attribute table, so
 * a bit cannot mean different things in the two directions.
 */
#include "msgarea/jam/jam_codec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/text.h"
#include "msgarea/jam/jam_dates.h"
#include "msgarea/jam/name_crc.h"
#include "msgarea/jam/subfield_walker.h"

namespace tarvo {

namespace {

constexpr AttributeTable MakeJamAttributes() {
  // Entries are placed by the attribute's own value, so the order of the lines below is free. Bits
  // that no entry names travel in the message's otherAttributeBits and return to the word on
  // encoding.
  AttributeTable t{};
  auto set = [&t](Attribute a, AttributeEntry e) { t[static_cast<size_t>(a)] = e; };
  set(Attribute::kLocal, StoredBit(kJamLocal));
  set(Attribute::kHold, StoredBit(kJamHold));
  set(Attribute::kReceived, StoredBit(kJamRead));
  set(Attribute::kPrivate, StoredBit(kJamPrivate));
  set(Attribute::kCrash, StoredBit(kJamCrash));
  set(Attribute::kDirect, StoredBit(kJamDirect));
  set(Attribute::kKillSent, StoredBit(kJamKillSent));
  set(Attribute::kSent, StoredBit(kJamSent));
  set(Attribute::kFileAttach, StoredBit(kJamFileAttach));
  set(Attribute::kReceiptRequest, StoredBit(kJamReceiptRequest));
  set(Attribute::kAuditRequest, StoredBit(kJamAuditRequest));
  set(Attribute::kIsReceipt, NeverSet());
  set(Attribute::kFileRequest, StoredBit(kJamFileRequest));
  set(Attribute::kDeleted, StoredBit(kJamDeleted));
  set(Attribute::kNotScanned, AlwaysSet());
  return t;
}

constexpr size_t kNameChars = 65;
constexpr size_t kSubjectChars = 100;
// What a loaded address or control subfield is read up to.
constexpr size_t kAddressChars = 128;
// Wider than the limits for storing below, so values written here load uncut while longer ones
// from other programs are still bounded.
constexpr size_t kControlChars = 240;
// What a stored control line's value is cut to.
constexpr size_t kPidChars = 40;
constexpr size_t kIdChars = 100;

// Copies, so the result outlives the header buffer the view points into. Data shorter than the
// capacity is taken whole.
std::string Data(std::string_view data, size_t capacity) {
  return std::string(data.substr(0, capacity));
}

// Characters from (0-based) position `from`; empty past the end.
std::string CharsFrom(const std::string& s, size_t from) {
  // The test is needed because substr throws when the start lies beyond the end, as with a bare
  // REPLYADDR of 9 characters read from position 10.
  return from >= s.size() ? std::string() : s.substr(from);
}

// The value of a control line after its keyword: leading colons, then the
// blanks at both ends removed.
std::string KludgeValue(const std::string& s, size_t from) {
  // For "PID: Tarvo 1.00" and position 3, the rest ": Tarvo 1.00" loses its colon and then its
  // blank, leaving "Tarvo 1.00". Colons go first, so one that follows a blank stays in the value.
  return StripBoth(StripLeading(CharsFrom(s, from), ':'), ' ');
}

bool StartsWith(const std::string& s, const char* word) {
  // A string shorter than the word compares unequal, and position 0 is valid even for an empty
  // one, so no length check is needed.
  return s.compare(0, std::strlen(word), word) == 0;
}

// Gives the text that turns a subfield's bare value back into a control line, or nullptr for an id
// that is not shown to readers. MSGID, REPLY, PID and PATH are taken apart again by
// AppendJamControlLine; Via, SEEN-BY and FLAGS lines have no branch there and would be stored
// whole.
const char* ControlPrefix(uint16_t id) {
  switch (id) {
    case kJamMsgId: return "\x01MSGID: ";
    case kJamReplyId: return "\x01REPLY: ";
    case kJamPid: return "\x01PID: ";
    case kJamTrace: return "\x01Via ";
    case kJamSeenBy: return "SEEN-BY: ";
    case kJamPath: return "\x01PATH: ";
    // The literal is split because F is a hex digit: joined, the escape would swallow it and the
    // keyword would lose its first letter.
    case kJamFlags: return "\x01" "FLAGS: ";
    default: return nullptr;
  }
}

// An address with all parts zero counts as absent.
bool AnyPart(const FidoAddress& a) {
  return a.zone != 0 || a.net != 0 || a.node != 0 || a.point != 0;
}

// A REPLYADDR or REPLYTO line of the loaded message, kept whole in a
// control subfield, also answers where to reply.
void NoteReplyLine(const std::string& text, Message* m) {
  if (text.compare(0, 9, "REPLYADDR") == 0) {
    m->replyAddr = CharsFrom(text, 10);
  } else if (text.compare(0, 7, "REPLYTO") == 0) {
    // Position 8 skips the keyword and one separator. "REPLYTO X Some Gate" gives the address "X"
    // and the name "Some Gate"; with no blank in the rest, both get the whole of it.
    const std::string r = CharsFrom(text, 8);
    const size_t blank = r.find(' ');
    m->replyToAddress = r.substr(0, blank);
    m->replyToName = blank == std::string::npos ? r : r.substr(blank + 1);
  }
}

}  // namespace

const AttributeTable& JamAttributes() {
  static constexpr AttributeTable kTable = MakeJamAttributes();
  return kTable;
}

const HeaderRules& JamHeaderRules() {
  // The name and subject limits are the ones decoding cuts to, so a field that keeps the rules
  // survives a save and a load in full.
  static constexpr HeaderRules kRules{kNameChars, kNameChars, kSubjectChars, 8, 5, true, true};
  return kRules;
}

void DecodeJamMessage(const uint8_t* buf, uint32_t got, JamMsgHeader* header, Message* m,
                      std::string* controlText) {
  DecodeMsgHeader(buf, header);
  const JamMsgHeader& h = *header;
  *m = Message();
  controlText->clear();
  // Must come before the subfield walk, which asks for the file attach and file request
  // attributes.
  DecodeAttributes(JamAttributes(), h.attribute, m);
  m->cost = static_cast<uint16_t>(h.cost & 0xFFFFu);
  // The casts keep the bit pattern: 0xFFFFFFFE loads as -2 and EncodeJamHeaderFields turns it back
  // into the same word.
  m->replyTo = static_cast<int32_t>(h.replyTo);
  m->firstReply = static_cast<int32_t>(h.reply1st);
  m->nextReply = static_cast<int32_t>(h.replyNext);

  DateTime dt;
  JamSecondsToDateTime(h.dateWritten, dt);
  m->dateText = FormatDateTime(dt, "MM-DD-YY");
  m->timeText = FormatDateTime(dt, "HH:II");

  SubfieldWalker walk(buf, got);
  uint16_t id = 0;
  std::string_view data;
  // Subfields are taken in stored order. A repeated name, address or subject replaces the earlier
  // one, while control lines accumulate.
  while (walk.Next(&id, &data)) {
    switch (id) {
      case kJamOAddress:
        ParseAddress(Data(data, kAddressChars), FidoAddress(), &m->origAddress);
        break;
      case kJamDAddress:
        ParseAddress(Data(data, kAddressChars), FidoAddress(), &m->destAddress);
        break;
      case kJamSenderName: m->sender = Data(data, kNameChars); break;
      case kJamReceiverName: m->recipient = Data(data, kNameChars); break;
      case kJamSubject: m->subject = Data(data, kSubjectChars); break;
      // The names of attached or requested files stand for the subject
      // only when the attribute says so.
      case kJamEnclosedFile:
        // Without the attribute the file name is ignored and an earlier subject stays.
        if (m->attributes.Has(Attribute::kFileAttach)) m->subject = Data(data, kSubjectChars);
        break;
      case kJamEnclosedFreq:
        if (m->attributes.Has(Attribute::kFileRequest)) m->subject = Data(data, kSubjectChars);
        break;
      case kJamFtsKludge: {
        const std::string text = Data(data, kControlChars);
        // The text has no ^A yet, which is why the keywords can be compared from its first
        // character.
        NoteReplyLine(text, m);
        *controlText += '\x01' + text + '\r';
        break;
      }
      default:
        if (const char* prefix = ControlPrefix(id)) {
          const std::string text = Data(data, kControlChars);
          // The message keeps the bare value; only the control text gets the keyword in front.
          if (id == kJamMsgId) m->msgId = text;
          *controlText += prefix + text + '\r';
        }
        break;
    }
  }
}

// Leaves dateWritten alone: the message's texts carry no seconds, so setting it here would round
// the stored time on each rewrite. A save asks JamDateWritten for it separately.
void EncodeJamHeaderFields(const Message& m, JamMsgHeader* h) {
  h->replyTo = static_cast<uint32_t>(m.replyTo);
  h->reply1st = static_cast<uint32_t>(m.firstReply);
  h->replyNext = static_cast<uint32_t>(m.nextReply);
  h->attribute = EncodeAttributes(JamAttributes(), m);
  // The message holds the low half of the stored cost: a high half that
  // another program wrote stays until the cost is changed.
  if ((h->cost & 0xFFFFu) != m.cost) h->cost = m.cost;
}

uint32_t JamDateWritten(const Message& m) {
  return JamSecondsFromDateTime(ParseDateText(m.dateText, m.timeText));
}

void AppendJamSubfield(uint16_t id, const std::string& text, JamMsgHeader* h, uint8_t* buf) {
  const uint32_t n = static_cast<uint32_t>(std::min(text.size(), kMaxString));
  // Testing used against the room first keeps the unsigned subtraction from wrapping on a damaged
  // length. The comparison is strict, so a subfield that would fill the room to its last byte is
  // dropped too. Empty text that fits is stored as a head with length 0.
  const uint32_t used = h->subfieldLen;
  // The length may be a loaded header's, from disk: past the room, nothing fits.
  if (used > kJamSubfieldSpace || kJamSubfieldSpace - used <= n + kJamSubfieldHeadSize) return;
  uint8_t* at = buf + kJamMsgHeaderSize + used;
  EncodeSubfieldHead(JamSubfieldHead{id, 0, n}, at);
  std::copy(text.data(), text.data() + n, at + kJamSubfieldHeadSize);
  // Counted only after the bytes are in place; a dropped subfield leaves the length, and so the
  // next append position, unchanged.
  h->subfieldLen = used + n + static_cast<uint32_t>(kJamSubfieldHeadSize);
}

void AppendJamControlLine(const std::string& line, JamMsgHeader* h, uint8_t* buf) {
  const std::string s = (!line.empty() && line[0] == '\x01') ? line.substr(1) : line;
  if (StartsWith(s, "PID")) {
    AppendJamSubfield(kJamPid, KludgeValue(s, 3).substr(0, kPidChars), h, buf);
  } else if (StartsWith(s, "MSGID")) {
    // The checksum below is taken from this cut value, not from the full line, so it matches what
    // a reader finds in the subfield.
    const std::string value = KludgeValue(s, 5).substr(0, kIdChars);
    AppendJamSubfield(kJamMsgId, value, h, buf);
    h->msgIdCrc = NameCrc(value);
  } else if (StartsWith(s, "INTL") || StartsWith(s, "TOPT") || StartsWith(s, "FMPT")) {
    // Addresses travel in the address subfields.
  } else if (StartsWith(s, "REPLY") && s.size() > 5 && (s[5] == ':' || s[5] == ' ')) {
    // Only the REPLY line itself; REPLYADDR and REPLYTO are kept whole below.
    const std::string value = KludgeValue(s, 5).substr(0, kIdChars);
    AppendJamSubfield(kJamReplyId, value, h, buf);
    h->replyCrc = NameCrc(value);
  } else if (StartsWith(s, "PATH")) {
    AppendJamSubfield(kJamPath, KludgeValue(s, 4), h, buf);
  } else {
    // The keyword stays in the text, since loading recognises REPLYADDR and REPLYTO by it. A bare
    // REPLY without colon or blank also ends up here.
    AppendJamSubfield(kJamFtsKludge, StripBoth(s, ' '), h, buf);
  }
}

// Each subfield is fitted on its own, so a long subject that finds no room does not keep a shorter
// address out.
void AppendJamHeaderSubfields(const Message& m, JamMsgHeader* h, uint8_t* buf) {
  if (!m.recipient.empty()) AppendJamSubfield(kJamReceiverName, m.recipient, h, buf);
  if (!m.sender.empty()) AppendJamSubfield(kJamSenderName, m.sender, h, buf);
  if (!m.subject.empty()) {
    const bool request = m.attributes.Has(Attribute::kFileRequest);
    // Loading accepts a requested file's name as subject only under the same attribute, so the two
    // choices must agree. An attached file's name goes out as a plain subject, which is read back
    // under any attribute.
    AppendJamSubfield(request ? kJamEnclosedFreq : kJamSubject, m.subject, h, buf);
  }
  if (AnyPart(m.destAddress)) AppendJamSubfield(kJamDAddress, AddressText(m.destAddress), h, buf);
  if (AnyPart(m.origAddress)) AppendJamSubfield(kJamOAddress, AddressText(m.origAddress), h, buf);
}

}  // namespace tarvo
