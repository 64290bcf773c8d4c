#include "msgarea/msgdir/msgdir_codec.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/message_area.h"

namespace tarvo {
namespace msgdir {

namespace {

constexpr size_t Index(Attribute a) { return static_cast<size_t>(a); }

constexpr AttributeTable MakeAttributeTable() {
  AttributeTable t{};
  t[Index(Attribute::kLocal)] = StoredBit(kAttrLocal);
  t[Index(Attribute::kHold)] = StoredBit(kAttrHold);
  t[Index(Attribute::kReceived)] = StoredBit(kAttrReceived);
  t[Index(Attribute::kPrivate)] = StoredBit(kAttrPrivate);
  t[Index(Attribute::kCrash)] = StoredBit(kAttrCrash);
  t[Index(Attribute::kDirect)] = OwnWay();
  t[Index(Attribute::kKillSent)] = StoredBit(kAttrKillSent);
  t[Index(Attribute::kSent)] = StoredBit(kAttrSent);
  t[Index(Attribute::kFileAttach)] = StoredBit(kAttrFileAttach);
  t[Index(Attribute::kReceiptRequest)] = StoredBit(kAttrReceiptRequest);
  t[Index(Attribute::kAuditRequest)] = StoredBit(kAttrAuditRequest);
  t[Index(Attribute::kIsReceipt)] = StoredBit(kAttrIsReceipt);
  t[Index(Attribute::kFileRequest)] = StoredBit(kAttrFileRequest);
  t[Index(Attribute::kDeleted)] = OwnWay();
  t[Index(Attribute::kNotScanned)] = AlwaysSet();
  return t;
}

constexpr AttributeTable kAttributes = MakeAttributeTable();

constexpr HeaderRules MakeRules() {
  HeaderRules r;
  r.senderChars = kNameChars;
  r.recipientChars = kNameChars;
  r.subjectChars = kSubjectChars;
  r.dateChars = 8;
  r.timeChars = 8;
  r.keepsCost = true;
  r.keepsNextReply = false;
  return r;
}

constexpr HeaderRules kRules = MakeRules();

constexpr uint16_t LowWord(int32_t number) {
  return static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF);
}

FidoAddress AddressAt(const HeaderRecord& r, uint32_t nodeOffset, uint32_t netOffset,
                      uint16_t zone) {
  FidoAddress a;
  a.zone = static_cast<int16_t>(zone);
  a.net = GetS16(&r[netOffset]);
  a.node = GetS16(&r[nodeOffset]);
  return a;
}

struct AddressOffsets {
  uint32_t zone, net, node, point;
};
constexpr AddressOffsets kDest{kDestZoneOffset, kDestNetOffset, kDestNodeOffset, kDestPointOffset};
constexpr AddressOffsets kOrig{kOrigZoneOffset, kOrigNetOffset, kOrigNodeOffset, kOrigPointOffset};

void PutAddress(const FidoAddress& a, const AddressOffsets& at, HeaderRecord* r) {
  PutS16(&(*r)[at.zone], a.zone);
  PutS16(&(*r)[at.net], a.net);
  PutS16(&(*r)[at.node], a.node);
  PutS16(&(*r)[at.point], a.point);
}

bool StartsWithKeyword(const std::string& line, const char* keyword) {
  std::string word(keyword);
  return UpperText(line.substr(0, word.size())) == word;
}

// The zone of an address word "zone:net/node"; false when it has none.
bool ZoneOfWord(const std::string& word, int16_t* zone) {
  size_t colon = word.find(':');
  if (colon == std::string::npos) return false;
  int32_t value = 0;
  if (!TextToLong(StripBoth(word.substr(0, colon), ' '), &value)) return false;
  *zone = static_cast<int16_t>(LowWord(value));
  return true;
}

std::string Word(const std::string& line, int n) { return StripBoth(NthWord(line, n), ' '); }

void ReadIntlLine(const std::string& line, Message* m) {
  if (!StartsWithKeyword(line, "INTL")) return;
  // A word without a zone leaves that zone as it was.
  ZoneOfWord(Word(line, 2), &m->destAddress.zone);
  ZoneOfWord(Word(line, 3), &m->origAddress.zone);
}

void ReadPointLine(const std::string& line, Message* m) {
  bool to = StartsWithKeyword(line, "TOPT");
  bool from = StartsWithKeyword(line, "FMPT");
  if (!to && !from) return;
  int32_t value = 0;
  if (!TextToLong(Word(line, 2), &value)) return;
  int16_t point = static_cast<int16_t>(LowWord(value));
  if (to) m->destAddress.point = point;
  if (from) m->origAddress.point = point;
}

void ReadFlagsLine(const std::string& line, Message* m) {
  if (!StartsWithKeyword(line, "FLAGS")) return;
  if (UpperText(line).find("DIR") != std::string::npos) m->attributes.Set(Attribute::kDirect, true);
}

void ReadMsgIdLine(const std::string& line, Message* m) {
  if (!StartsWithKeyword(line, "MSGID:")) return;
  m->msgId = CutToMaxString(Word(line, 2) + " " + Word(line, 3));
}

void ReadReplyLines(const std::string& line, Message* m) {
  if (StartsWithKeyword(line, "REPLYADDR")) {
    m->replyAddr = CutToMaxString(Word(line, 2) + " " + Word(line, 3));
  } else if (StartsWithKeyword(line, "REPLYTO")) {
    m->replyToAddress = Word(line, 2);
    std::string name;
    int words = WordCount(line);
    for (int i = 3; i <= words; ++i) {
      if (i > 3) name += " ";
      name += Word(line, i);
    }
    m->replyToName = CutToMaxString(name);
  }
}

std::string Kludge(const std::string& text) { return std::string(1, kKludge) + text; }

}  // namespace

const AttributeTable& MsgDirAttributes() { return kAttributes; }
const HeaderRules& MsgDirRules() { return kRules; }

void DecodeHeader(const HeaderRecord& r, uint16_t defaultZone, Message* m) {
  *m = Message();
  m->sender = GetFixed(&r[kFromOffset], kNameChars);
  m->recipient = GetFixed(&r[kToOffset], kNameChars);
  m->subject = GetFixed(&r[kSubjectOffset], kSubjectChars);
  if (!ParseStoredDate(GetFixed(&r[kDateOffset], kDateFieldSize), &m->dateText, &m->timeText)) {
    m->dateText = kUnreadableDate;
    m->timeText = kUnreadableTime;
  }
  m->destAddress = AddressAt(r, kDestNodeOffset, kDestNetOffset, defaultZone);
  m->origAddress = AddressAt(r, kOrigNodeOffset, kOrigNetOffset, defaultZone);
  m->cost = GetU16(&r[kCostOffset]);
  m->replyTo = GetU16(&r[kReplyToOffset]);
  m->firstReply = GetU16(&r[kNextReplyOffset]);
  DecodeAttributes(kAttributes, GetU16(&r[kAttributeOffset]), m);
}

void EncodeHeader(const Message& m, const Message& was, HeaderRecord* record) {
  HeaderRecord& r = *record;
  if (m.sender != was.sender) PutFixed(&r[kFromOffset], kNameChars + 1, m.sender);
  if (m.recipient != was.recipient) PutFixed(&r[kToOffset], kNameChars + 1, m.recipient);
  if (m.subject != was.subject) PutFixed(&r[kSubjectOffset], kSubjectChars + 1, m.subject);
  if (m.dateText != was.dateText) {
    // Only the bytes the date part has: a short one leaves the rest of its
    // 11 as they were.
    const std::string part = StoredDatePart(m.dateText).substr(0, kTimeOffset - kDateOffset);
    std::copy(part.begin(), part.end(), r.begin() + kDateOffset);
  }
  if (m.timeText != was.timeText) {
    PutFixed(&r[kTimeOffset], kTimesReadOffset - kTimeOffset, StoredTimePart(m.timeText));
  }
  if (!(m.destAddress == was.destAddress)) PutAddress(m.destAddress, kDest, record);
  if (!(m.origAddress == was.origAddress)) PutAddress(m.origAddress, kOrig, record);
  if (m.cost != was.cost) PutU16(&r[kCostOffset], m.cost);
  if (m.replyTo != was.replyTo) PutU16(&r[kReplyToOffset], LowWord(m.replyTo));
  if (m.firstReply != was.firstReply) PutU16(&r[kNextReplyOffset], LowWord(m.firstReply));
  const uint32_t word = EncodeAttributes(kAttributes, m);
  if (word != EncodeAttributes(kAttributes, was)) {
    PutU16(&r[kAttributeOffset], static_cast<uint16_t>(word & 0xFFFF));
  }
}

void ReadControlLine(const std::string& text, Message* m) {
  std::string line = text;
  if (!line.empty() && line[0] == '\n') line.erase(0, 1);
  if (line.empty() || line[0] != kKludge) return;
  line.erase(0, 1);
  ReadIntlLine(line, m);
  ReadPointLine(line, m);
  ReadFlagsLine(line, m);
  ReadMsgIdLine(line, m);
  ReadReplyLines(line, m);
}

std::vector<std::string> OrigAddressLines(uint8_t kind, const FidoAddress& orig) {
  std::vector<std::string> lines;
  if (kind == kKindNetmail && orig.point != 0) {
    lines.push_back(Kludge("FMPT " + LongToText(static_cast<uint16_t>(orig.point))));
  }
  return lines;
}

std::vector<std::string> DestAddressLines(uint8_t kind, const FidoAddress& orig,
                                          const FidoAddress& dest) {
  std::vector<std::string> lines;
  if (kind == kKindNetmail && dest.point != 0) {
    lines.push_back(Kludge("TOPT " + LongToText(static_cast<uint16_t>(dest.point))));
  }
  // Zones compare as the unsigned words they are stored as.
  const uint16_t origZone = static_cast<uint16_t>(orig.zone);
  if ((kind == kKindNetmail && orig.zone != dest.zone) || origZone > 1) {
    lines.push_back(Kludge("INTL " + AddressText3D(dest) + " " + AddressText3D(orig)));
  }
  return lines;
}

std::string DirectLine() { return Kludge("FLAGS DIR"); }

}  // namespace msgdir
}  // namespace tarvo
