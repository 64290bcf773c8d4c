// Loading a message's header and control data, and reading its text.
#include <algorithm>
#include <cstring>
#include <limits>

#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_codec.h"
#include "msgarea/line_reader.h"
#include "platform/errors.h"

namespace tarvo {

// Reads the header at offset and what follows it into headerBuf. A header
// that is not there in full is an error; the buffer then holds zeros.
uint16_t JamArea::ReadHeaderAt(uint32_t offset, uint32_t* got) {
  JamState& s = *state_;
  *got = 0;
  std::memset(headerBuf_.get(), 0, kJamHeaderBufSize);
  uint16_t code = SeekFile(s.headerFile, offset);
  if (code == 0) code = ReadBlockRetry(s.headerFile, headerBuf_.get(), kJamHeaderBufSize, *got);
  if (code == 0 && *got < kJamMsgHeaderSize) code = platform::kErrReadPastEnd;
  if (code != 0) {
    std::memset(headerBuf_.get(), 0, kJamHeaderBufSize);
    *got = 0;
  }
  return code;
}

void JamArea::ClearLoaded() {
  JamState& s = *state_;
  ResetMessage();
  lineOpen = false;
  s.controlLen = 0;
  s.header = JamMsgHeader();
}

void JamArea::LoadHeader() {
  JamState& s = *state_;
  status_ = 0;
  ClearLoaded();
  if (!PositionValid()) return;
  JamIndexRecord rec;
  bool found = false;
  if (CurrentRecord(&rec, &found) != 0) return;
  if (!found || rec.Gone()) {
    // No header to read: the message counts as deleted.
    message().attributes.Set(Attribute::kDeleted, true);
    return;
  }
  uint32_t got = 0;
  status_ = ReadHeaderAt(rec.hdrOffset, &got);
  if (status_ != 0) return;
  std::string control;
  DecodeJamMessage(headerBuf_.get(), got, &s.header, &message(), &control);
  // The reader meets as much of the control text as the buffer holds.
  const size_t kept = std::min(control.size(), kJamControlTextSize);
  std::copy(control.begin(), control.begin() + static_cast<std::ptrdiff_t>(kept), s.controlText.begin());
  s.controlLen = static_cast<int16_t>(kept);
}

// The text is what the header names, cut at the end of .JDT: a length or
// offset from a damaged header never sends the reader past the file.
void JamArea::RewindText() {
  JamState& s = *state_;
  lineOpen = false;
  uint32_t size = 0;
  BoundFileSize(s.textFile, &size);
  uint64_t start = std::min<uint64_t>(s.header.textOffset, size);
  uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(s.header.textOffset) + s.header.textLen, size);
  if (end < start) end = start;
  s.textStart = static_cast<int32_t>(start);
  s.textEnd = static_cast<int32_t>(static_cast<int64_t>(end) - 1);
  s.textPos = s.controlLen > 0 ? -s.controlLen : s.textStart;
}

char JamArea::ReadTextChar() {
  JamState& s = *state_;
  if (s.textPos < 0) {
    int32_t i = s.controlLen + s.textPos;
    if (i < 0) i = 0;
    char c = i < s.controlLen ? static_cast<char>(s.controlText[static_cast<size_t>(i)]) : '\0';
    s.textPos = i + 1 - s.controlLen;
    if (s.textPos >= 0) s.textPos = s.textStart;
    return c;
  }
  auto inWindow = [&s] {
    return s.textPos >= s.bufStart &&
           static_cast<int64_t>(s.textPos) < static_cast<int64_t>(s.bufStart) + s.bufCount;
  };
  if (!inWindow()) {
    // Start a little before: a step back after a line wrap stays inside.
    s.bufStart = std::max(s.textPos - 80, 0);
    s.bufCount = 0;
    uint16_t code = SeekFile(s.textFile, static_cast<uint32_t>(s.bufStart));
    uint32_t got = 0;
    if (code == 0) code = ReadBlockRetry(s.textFile, textBuffer_.get(), kJamTextBufSize, got);
    if (code == 0) s.bufCount = static_cast<uint16_t>(got);
    if (code != 0) status_ = code;
    if (!inWindow()) {
      // The file ends (or fails) before the text does: the text ends here.
      s.textEnd = s.textPos - 1;
      return '\0';
    }
  }
  char c = static_cast<char>(textBuffer_[static_cast<size_t>(s.textPos - s.bufStart)]);
  ++s.textPos;
  return c;
}

bool JamArea::TextExhausted() {
  const JamState& s = *state_;
  return s.textPos >= 0 && (s.textPos < s.textStart || s.textPos > s.textEnd);
}

std::string JamArea::ReadTextLine(uint16_t maxLen) {
  // The control text and then the text; the end is known before it is read.
  AreaTextSource<JamArea> source(*this);
  LineRules rules;
  rules.maxLength = std::min<size_t>(maxLen, kMaxString);
  rules.keepBlanksOfEndedLine = true;
  return ReadWrappedLine(source, rules, lineOpen);
}

int32_t JamArea::MessageNumber() { return static_cast<int32_t>(state_->header.msgNum); }

}  // namespace tarvo
