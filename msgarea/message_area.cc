#include "msgarea/message_area.h"

namespace tarvo {

MessageArea::~MessageArea() = default;

bool MessageArea::LockArea() { return true; }
bool MessageArea::UnlockArea() { return true; }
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
