// Building a message in memory: the fresh message, the text buffer that
// spills into an unnamed temporary file, and control lines turned into
// subfields.
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_codec.h"
#include "platform/file.h"
#include "platform/errors.h"

namespace tarvo {

void JamArea::BeginMessage() {
  JamState& s = *state_;
  // A message begun but never saved leaves no temporary file behind.
  DiscardSpillFile();
  s.spillError = 0;
  s.bufStart = 0;
  s.textPos = 0;
  std::memset(headerBuf_.get(), 0, kJamHeaderBufSize);
  s.header = JamMsgHeader();
  s.header.msgIdCrc = kJamNoCrc;
  s.header.replyCrc = kJamNoCrc;
  s.header.passwordCrc = kJamNoCrc;
  // What the last loaded message's control lines said is answered until
  // the next load, a new message begun or not.
  Message& m = message();
  std::string msgId = std::move(m.msgId);
  std::string replyAddr = std::move(m.replyAddr);
  std::string replyToAddress = std::move(m.replyToAddress);
  std::string replyToName = std::move(m.replyToName);
  ResetMessage();
  m.msgId = std::move(msgId);
  m.replyAddr = std::move(replyAddr);
  m.replyToAddress = std::move(replyToAddress);
  m.replyToName = std::move(replyToName);
  const uint32_t now = PackedNow();
  m.dateText = PackedDateText(now);
  m.timeText = PackedTimeText(now).substr(0, 5);
}

const AttributeTable& JamArea::Attributes() const { return JamAttributes(); }
const HeaderRules& JamArea::Rules() const { return JamHeaderRules(); }

void JamArea::AppendChar(char c) {
  JamState& s = *state_;
  if (c == kCr) {
    lineOpen = false;
  } else if (c != '\n') {
    lineOpen = true;
  }
  if (s.textPos == std::numeric_limits<int32_t>::max()) return;
  int64_t held = static_cast<int64_t>(s.textPos) - s.bufStart;
  if (held >= static_cast<int64_t>(kJamTextBufFill)) {
    SpillText();
    held = 0;
  }
  // Only a message begun with BeginMessage has its text in the buffer.
  if (held < 0 || held >= static_cast<int64_t>(kJamTextBufFill)) return;
  textBuffer_[static_cast<size_t>(held)] = static_cast<uint8_t>(c);
  ++s.textPos;
}

// Moves the full buffer to the end of the spill file. After a failure the
// rest of the text is still counted but no longer kept: the error waits in
// spillError for SaveMessage, which then stores nothing.
void JamArea::SpillText() {
  JamState& s = *state_;
  uint32_t count = static_cast<uint32_t>(s.textPos - s.bufStart);
  if (s.spillError == 0 && !s.spillFile.IsOpen()) {
    // A file without a name in the current directory: a run killed while
    // it builds the text leaves nothing behind.
    AssignFile(s.spillFile, "");
    s.spillError = platform::CreateUnnamedFile("", &s.spillFile.file);
  }
  if (s.spillError == 0) s.spillError = WriteBlockRetry(s.spillFile, textBuffer_.get(), count);
  if (s.spillError != 0) status_ = s.spillError;
  s.bufStart = s.textPos;
}

// Closing the unnamed file is all it takes to remove it.
void JamArea::DiscardSpillFile() {
  BoundFile& f = state_->spillFile;
  if (!f.IsOpen()) return;
  uint16_t code = CloseBoundFile(f);
  if (code != 0) status_ = code;
}

void JamArea::AppendControlLine(const std::string& line) {
  AppendJamControlLine(line, &state_->header, headerBuf_.get());
}

}  // namespace tarvo
