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

uint16_t MessageArea::TakeAreaLock() { return 0; }
bool MessageArea::ReleaseAreaLock() { return true; }
void MessageArea::PutCost(uint16_t) {}

void MessageArea::AppendText(const std::string& s) {
  for (char c : s) AppendChar(c);
}

void MessageArea::AppendLine(const std::string& s) {
  AppendText(s);
  AppendChar(kCr);
}

void MessageArea::AppendControlLine(const std::string& s) { AppendLine(s); }

std::string MessageArea::ReplyAddrText() { return {}; }
std::string MessageArea::ReplyToAddress() { return {}; }
std::string MessageArea::ReplyToName() { return {}; }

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
uint16_t MessageArea::CostValue() { return 0; }
int32_t MessageArea::NextReplyNumber() { return 0; }
void MessageArea::PutNextReply(int32_t) {}
void MessageArea::MarkNotScanned(bool) {}
int32_t MessageArea::CurrentPosition() { return MessageNumber(); }

int32_t MessageArea::LastOrdinal() {
  GoToNumber(HighestNumber());
  if (!PositionValid()) GoToPrevious();
  return PositionValid() ? MessageNumber() : 0;
}

}  // namespace tarvo
