// Building a message in memory: the header in the Message, the text in
// textBuf. Nothing reaches the disk before SaveMessage.
#include "msgarea/squish/squish_area.h"

namespace tarvo {

void SquishArea::BeginMessage() {
  xmsg_.fill(0);
  frameHeader_ = SquishFrameHeader();
  headerLoaded_ = false;
  textPos_ = 0;
  ResetMessage();
}

// The message header has no place for a kind.
void SquishArea::SetMessageKind(uint8_t) {}

void SquishArea::AppendChar(char c) {
  if (textPos_ >= kSquishTextSize) return;  // dropped without notice
  textBuf_[textPos_] = static_cast<uint8_t>(c);
  ++textPos_;
}

uint32_t SquishArea::NameHash(const std::string& s) { return SquishNameHash(s); }

void SquishArea::ResetTextPos() { textPos_ = 0; }

}  // namespace tarvo
