#include "msgarea/message_area.h"

#include <cstdint>

#include "common/text.h"
#include "platform/dir.h"
#include "platform/errors.h"

namespace tarvo {

const char* BasePathProblem(const std::string& path) {
  if (path.empty()) return "is empty: it names no base";
  if (platform::IsSeparator(path.back())) {
    return "ends in a separator: it names a directory, not a base";
  }
  const std::string last = FileNamePart(path);
  if (last == "." || last == "..") return "names a directory, not a base";
  return nullptr;
}

MessageArea::~MessageArea() = default;

uint16_t MessageArea::LockArea() {
  if (lockDepth_ == INT32_MAX) return platform::kErrAccessDenied;  // no deeper than the count holds
  if (lockDepth_ == 0) {
    if (uint16_t code = TakeAreaLock()) return code;
  }
  ++lockDepth_;
  return 0;
}

bool MessageArea::UnlockArea() {
  if (lockDepth_ == 0) return false;
  if (--lockDepth_ > 0) return true;
  return ReleaseAreaLock();
}

uint16_t MessageArea::NoteStatus(uint16_t code, const std::string& file) {
  if (code != 0) status_ = platform::StatusOf(code, file);
  return code;
}

uint16_t MessageArea::TakeAreaLock() { return 0; }
bool MessageArea::ReleaseAreaLock() { return true; }

void MessageArea::MarkOwn(Attribute, bool) {}
bool MessageArea::TestOwn(Attribute) { return false; }
void MessageArea::HeaderPut(HeaderField) {}

void MessageArea::ResetMessage() {
  message_ = Message();
  DecodeAttributes(Attributes(), 0, &message_);
}

void MessageArea::Mark(Attribute a, bool on) {
  const AttributeEntry& e = EntryFor(Attributes(), a);
  if (e.rule == AttributeRule::kStored) message_.attributes.Set(a, on);
  if (e.rule == AttributeRule::kOwn) MarkOwn(a, on);
}

bool MessageArea::Test(Attribute a) {
  const AttributeEntry& e = EntryFor(Attributes(), a);
  switch (e.rule) {
    case AttributeRule::kStored: return message_.attributes.Has(a);
    case AttributeRule::kAlways: return true;
    case AttributeRule::kOwn: return TestOwn(a);
    case AttributeRule::kNever: break;
  }
  return false;
}

void MessageArea::PutOrigAddress(const FidoAddress& addr) {
  message_.origAddress = addr;
  HeaderPut(HeaderField::kOrigAddress);
}

void MessageArea::PutDestAddress(const FidoAddress& addr) {
  message_.destAddress = addr;
  HeaderPut(HeaderField::kDestAddress);
}

void MessageArea::PutSender(const std::string& name) {
  message_.sender = name.substr(0, Rules().senderChars);
}

void MessageArea::PutRecipient(const std::string& name) {
  message_.recipient = name.substr(0, Rules().recipientChars);
}

void MessageArea::PutSubject(const std::string& text) {
  message_.subject = text.substr(0, Rules().subjectChars);
}

void MessageArea::PutDateText(const std::string& text) {
  message_.dateText = text.substr(0, Rules().dateChars);
}

void MessageArea::PutTimeText(const std::string& text) {
  message_.timeText = text.substr(0, Rules().timeChars);
}

void MessageArea::PutCost(uint16_t value) {
  if (Rules().keepsCost) message_.cost = value;
}

void MessageArea::PutReplyTo(int32_t number) { message_.replyTo = number; }
void MessageArea::PutFirstReply(int32_t number) { message_.firstReply = number; }

void MessageArea::PutNextReply(int32_t number) {
  if (Rules().keepsNextReply) message_.nextReply = number;
}

void MessageArea::ComposeMessage(const Message& m) {
  BeginMessage();
  if (m.kind <= kKindNetmail) SetMessageKind(m.kind);
  // The message carries m's attributes, also those a fresh message of the
  // format has set (a Squish message starts as not scanned). Deleted is no
  // attribute to mark a new message with.
  for (size_t i = 0; i < kAttributeCount; ++i) {
    const Attribute a = static_cast<Attribute>(i);
    if (a != Attribute::kDeleted) Mark(a, m.attributes.Has(a));
  }
  // The message's identity comes first, then the header: a format may
  // write a line for an address put (the origin first, so that it knows
  // both), and a field a fresh message already has is not put.
  if (!m.msgId.empty()) AppendControlLine(std::string(1, kKludge) + "MSGID: " + m.msgId);
  const Message fresh;
  if (!(m.origAddress == fresh.origAddress)) PutOrigAddress(m.origAddress);
  if (!(m.destAddress == fresh.destAddress)) PutDestAddress(m.destAddress);
  if (!m.sender.empty()) PutSender(m.sender);
  if (!m.recipient.empty()) PutRecipient(m.recipient);
  if (!m.subject.empty()) PutSubject(m.subject);
  if (!m.dateText.empty()) PutDateText(m.dateText);
  if (!m.timeText.empty()) PutTimeText(m.timeText);
  if (m.cost != 0) PutCost(m.cost);
  if (m.replyTo != 0) PutReplyTo(m.replyTo);
  if (m.firstReply != 0) PutFirstReply(m.firstReply);
  if (m.nextReply != 0) PutNextReply(m.nextReply);
  for (const std::string& line : m.controlLines) AppendControlLine(line);
  AppendText(m.body);
}

void MessageArea::AppendText(const std::string& s) {
  for (char c : s) AppendChar(c);
}

void MessageArea::AppendLine(const std::string& s) {
  AppendText(s);
  AppendChar(kCr);
}

void MessageArea::AppendControlLine(const std::string& s) { AppendLine(s); }


std::string MessageArea::ReadBodyLine(uint16_t maxLen) {
  std::string line = ReadTextLine(maxLen);
  // A text that ends with a control line answers that line.
  while (!line.empty() && line[0] == kKludge) {
    if (TextExhausted()) break;
    line = ReadTextLine(maxLen);
  }
  return line;
}

bool MessageArea::LineOpen() { return lineOpen; }
int32_t MessageArea::CurrentPosition() { return MessageNumber(); }

int32_t MessageArea::LastOrdinal() {
  GoToNumber(HighestNumber());
  if (!PositionValid()) GoToPrevious();
  return PositionValid() ? MessageNumber() : 0;
}

}  // namespace tarvo
