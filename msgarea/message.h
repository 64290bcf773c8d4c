// A message as a value: its header, its attributes, its control lines and
// its text, apart from any format. Each format's codec turns its records
// into a Message and back; the area's operations read and change one.
#ifndef TARVO_MSGAREA_MESSAGE_H_
#define TARVO_MSGAREA_MESSAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fido_address.h"

namespace tarvo {

enum MessageKind : uint8_t {
  kKindLocal = 0,
  kKindEchomail = 1,
  kKindNetmail = 2,
};

// The attributes a message area can mark and test, in the order the
// operations list them.
enum class Attribute : uint8_t {
  kLocal,
  kHold,
  kReceived,
  kPrivate,
  kCrash,
  kDirect,
  kKillSent,
  kSent,
  kFileAttach,
  kReceiptRequest,
  kAuditRequest,
  kIsReceipt,
  kFileRequest,
  kDeleted,
  kNotScanned,
};
constexpr size_t kAttributeCount = 15;

class AttributeSet {
 public:
  void Set(Attribute a, bool on) {
    const uint32_t bit = uint32_t{1} << static_cast<unsigned>(a);
    bits_ = on ? (bits_ | bit) : (bits_ & ~bit);
  }
  bool Has(Attribute a) const { return (bits_ >> static_cast<unsigned>(a) & 1u) != 0; }
  bool operator==(const AttributeSet& other) const { return bits_ == other.bits_; }
  bool operator!=(const AttributeSet& other) const { return bits_ != other.bits_; }

 private:
  uint32_t bits_ = 0;
};

struct Message {
  // A MessageKind; another number leaves an area's kind as it was.
  uint8_t kind = kKindLocal;
  FidoAddress origAddress;
  FidoAddress destAddress;
  std::string sender;
  std::string recipient;
  std::string subject;
  std::string dateText;  // "MM-DD-YY"
  std::string timeText;  // "HH:MM"
  uint16_t cost = 0;
  int32_t replyTo = 0;
  int32_t firstReply = 0;
  int32_t nextReply = 0;
  AttributeSet attributes;
  // The format's attribute bits that no attribute names, kept as they were
  // found so that a rewritten header gives them back.
  uint32_t otherAttributeBits = 0;
  // What a loaded message's control information said; a message to store
  // gets a MSGID line for a msgId that is not empty.
  std::string msgId;
  std::string replyAddr;
  std::string replyToAddress;
  std::string replyToName;
  // A message to store: its other control lines, each with its leading ^A,
  // and its text, lines ended by CR.
  std::vector<std::string> controlLines;
  std::string body;
};

// How a format keeps each attribute.
enum class AttributeRule : uint8_t {
  kStored,  // a bit of the format's attribute word (`mask`), inverted or not
  kNever,   // the format has no place for it: marking does nothing, tests false
  kAlways,  // marking does nothing, tests true
  kOwn,     // the format keeps it its own way (the area's own hooks)
};

struct AttributeEntry {
  AttributeRule rule = AttributeRule::kNever;
  uint32_t mask = 0;
  // The format stores the opposite (a bit that says "scanned" for the
  // attribute "not scanned").
  bool inverted = false;
};

// One format's attributes, indexed by Attribute.
using AttributeTable = std::array<AttributeEntry, kAttributeCount>;

constexpr AttributeEntry StoredBit(uint32_t mask) { return {AttributeRule::kStored, mask, false}; }
constexpr AttributeEntry StoredClearBit(uint32_t mask) { return {AttributeRule::kStored, mask, true}; }
constexpr AttributeEntry NeverSet() { return {AttributeRule::kNever, 0, false}; }
constexpr AttributeEntry AlwaysSet() { return {AttributeRule::kAlways, 0, false}; }
constexpr AttributeEntry OwnWay() { return {AttributeRule::kOwn, 0, false}; }

const AttributeEntry& EntryFor(const AttributeTable& table, Attribute a);
// The attribute word for `m`'s attributes and its other bits.
uint32_t EncodeAttributes(const AttributeTable& table, const Message& m);
// Sets `m`'s stored attributes and other bits from a word; the attributes
// the format keeps no bit for are left as they are.
void DecodeAttributes(const AttributeTable& table, uint32_t word, Message* m);

// How long each header text may be in a format, and which numbers it keeps.
struct HeaderRules {
  size_t senderChars = 35;
  size_t recipientChars = 35;
  size_t subjectChars = 71;
  size_t dateChars = 8;
  size_t timeChars = 5;
  bool keepsCost = false;
  bool keepsNextReply = false;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_MESSAGE_H_
