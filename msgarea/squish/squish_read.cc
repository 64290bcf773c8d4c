// Reading: moving over the index, loading a message's headers, reading its
// text by character and by line. The header's fields and attributes are
// the Message decoded at load (squish_codec.h).
#include <algorithm>

#include "common/encoding.h"
#include "msgarea/line_reader.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

void SquishArea::GoToNumber(int32_t n) {
  indexPos_ = 1;
  LoadIndex();
  while (indexPos_ <= EntryCount() && Entry(indexPos_).umsgid < n) GoToNext();
}

void SquishArea::SetCurrentNumber(int32_t n) { GoToNumber(n); }
void SquishArea::GoToNext() {
  if (indexPos_ < UINT32_MAX) ++indexPos_;
}
void SquishArea::GoToPrevious() { indexPos_ = indexPos_ < 2 ? 0 : indexPos_ - 1; }

int32_t SquishArea::MessageNumber() {
  if (indexPos_ < 1 || indexPos_ > EntryCount()) return -1;
  return Entry(indexPos_).umsgid;
}

int32_t SquishArea::CurrentNumber() { return MessageNumber(); }
bool SquishArea::PositionValid() { return MessageNumber() >= 0; }
int32_t SquishArea::CurrentPosition() { return static_cast<int32_t>(indexPos_); }

int32_t SquishArea::HighestNumber() {
  return static_cast<int32_t>(HeaderU32(kBhNextUmsgid) - 1u);
}

int32_t SquishArea::ActiveCount() {
  uint8_t header[kSquishHeaderSize];
  if (ReadFileBlock(FileNameFor(".SQD"), header, kSquishHeaderSize) != 0) return 0;
  return GetS32(header + kBhMessageCount);
}

int32_t SquishArea::LastOrdinal() { return ActiveCount(); }

// A header that cannot be read leaves the fields empty, so that a search or
// a rewrite never acts on the message loaded before.
void SquishArea::LoadHeader() {
  headerLoaded_ = false;
  curFrame_ = static_cast<uint32_t>(IndexFrameOffset());
  curUmsgid_ = MessageNumber();
  SquishFrameHeader h;
  uint16_t code = ReadSoundFrame(curFrame_, kAnyFrame, h);
  if (code == 0 && h.messageLength < kSquishXmsgSize) {
    code = squish::kDamaged;
    status_ = code;
  }
  if (code == 0) {
    frameHeader_ = h;
    uint16_t before = status_;
    status_ = 0;
    ReadXmsgAt(curFrame_);
    code = status_;
    if (code == 0) status_ = before;
  }
  if (code != 0) {
    xmsg_.fill(0);
    frameHeader_ = SquishFrameHeader();
  }
  message() = DecodeSquishMessage(xmsg_.data());
  headerLoaded_ = code == 0;
}

void SquishArea::RewindText() { ReadTextAt(curFrame_); }

void SquishArea::ReadTextAt(uint32_t offset) {
  textLen_ = 0;
  textDone_ = false;
  lineOpen = false;
  textPos_ = 1;
  // Only a frame whose header was read and held up gives its text.
  if (!headerLoaded_ || offset != curFrame_) return;
  uint32_t want = std::min<uint32_t>(frameHeader_.messageLength - kSquishXmsgSize,
                                     kSquishTextSize);
  uint32_t got = 0;
  uint16_t code = ReadTextCode(offset, want, got);
  if (code != 0) status_ = code;
  textLen_ = static_cast<uint16_t>(std::min<uint32_t>(got, want));
  // Control information written by other programs comes before the text.
  uint32_t start = frameHeader_.controlLength;
  textPos_ = static_cast<uint16_t>(std::min<uint32_t>(start, textLen_) + 1u);
}

bool SquishArea::AtTextEnd() const {
  return textPos_ < 1 || textPos_ > textLen_ || textBuf_[textPos_ - 1] == 0;
}

char SquishArea::ReadTextChar() {
  if (AtTextEnd()) {
    textDone_ = true;
    return '\0';
  }
  char c = static_cast<char>(textBuf_[textPos_ - 1]);
  ++textPos_;
  return c;
}

bool SquishArea::TextExhausted() { return textDone_; }

std::string SquishArea::ReadTextLine(uint16_t maxLen) {
  // The text of textBuf. Its end (a NUL or the bytes read) is found by
  // reading there, as ReadTextChar finds it: a line ended by the last CR
  // leaves the text not yet exhausted.
  class Source : public AreaTextSource<SquishArea> {
   public:
    using AreaTextSource::AreaTextSource;
    bool AtEnd() {
      if (area_.AtTextEnd()) area_.textDone_ = true;
      return area_.textDone_;
    }
  };
  Source source(*this);
  LineRules rules;
  rules.maxLength = std::min<size_t>(maxLen, kMaxString);
  rules.softEndClosesLine = true;
  return ReadWrappedLine(source, rules, lineOpen);
}

uint16_t SquishArea::ReservedNumber() { return 0; }
int32_t SquishArea::TextPosition() { return textPos_; }
void SquishArea::SetTextPosition(int32_t pos) {
  textPos_ = static_cast<uint16_t>(static_cast<uint32_t>(pos));
}

}  // namespace tarvo
