// MsgDirArea: loading a stored message's header and control lines, and
// reading its text.
#include <algorithm>
#include <utility>

#include "common/file_services.h"
#include "common/text.h"
#include "msgarea/line_reader.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/msgdir/msgdir_codec.h"
#include "msgarea/msgdir/msgdir_header.h"

namespace tarvo {

using namespace msgdir;

namespace {

constexpr uint16_t kMaxLineLen = 254;
constexpr uint16_t kChunkSize = 255;

}  // namespace

void MsgDirArea::LoadHeader() {
  CloseReadFile();
  if (newOpen_) DiscardTempFile();  // an unsaved message is dropped
  lineOpen = false;

  const std::string name = MessageFileName(current_);
  status_ = FileExists(name) ? 0 : kMsgStatusNoFile;
  if (status_ == 0) {
    if (bodyFile_.Open(name, kModeReadWriteDenyNone)) {
      readOpen_ = true;
    } else {
      status_ = kMsgStatusOpenFailed;
    }
  }
  loadedLength_ = readOpen_ ? bodyFile_.FileLength() : 0;
  textDone_ = false;
  readLimit_ = static_cast<int32_t>(loadedLength_);
  textEnd_ = 0;
  textStart_ = static_cast<int32_t>(kHeaderSize);
  textPos_ = static_cast<int32_t>(kHeaderSize);
  DecodeLoadedMessage();
  if (status_ != 0) return;
  if (textEnd_ == 0) textEnd_ = readLimit_;
  readLimit_ = textEnd_;
  RewindText();
}

void MsgDirArea::DecodeLoadedMessage() {
  header_.fill(0);
  const uint16_t want =
      static_cast<uint16_t>(loadedLength_ < kHeaderSize ? loadedLength_ : kHeaderSize);
  uint16_t got = 0;
  if (readOpen_ && want > 0 &&
      !(bodyFile_.SeekTo(0) && bodyFile_.ReadBlock(header_.data(), want, got))) {
    got = 0;
  }
  // What could not be read is no part of the message.
  std::fill(header_.begin() + got, header_.end(), uint8_t{0});
  DecodeHeader(header_, defaultZone_, &message());
  if (status_ != 0) {
    // Nothing is loaded: no date of an earlier message stays behind.
    message().dateText.clear();
    message().timeText.clear();
    headerMessage_ = message();
    return;
  }

  // Control-line scan up to the text's NUL (or the end of the file).
  std::string line;
  char c = static_cast<char>(ReadByteAt(static_cast<uint32_t>(textPos_)));
  while (textPos_ <= readLimit_ && textEnd_ == 0) {
    if (c != kCr && line.size() < kMaxString) line.push_back(c);
    if (c == '\0') {
      textEnd_ = textPos_;
    } else if (c == kCr) {
      ++textPos_;
      ReadControlLine(line, &message());
      line.clear();
      c = static_cast<char>(ReadByteAt(static_cast<uint32_t>(textPos_)));
    } else {
      ++textPos_;
      c = static_cast<char>(ReadByteAt(static_cast<uint32_t>(textPos_)));
    }
  }
  headerMessage_ = message();
}

void MsgDirArea::SkipLineStart() {
  if (textPos_ < 0) return;
  if (ReadByteAt(static_cast<uint32_t>(textPos_)) == '\n') ++textPos_;
  if (ReadByteAt(static_cast<uint32_t>(textPos_)) == static_cast<uint8_t>(kKludge)) ++textPos_;
}

void MsgDirArea::RewindText() {
  textStart_ = static_cast<int32_t>(kHeaderSize);
  textPos_ = textStart_;
  textDone_ = false;
  lineOpen = false;
}

char MsgDirArea::ReadTextChar() {
  if (textPos_ < 0 || textPos_ >= readLimit_) {
    textDone_ = true;
    return '\0';
  }
  char c = static_cast<char>(ReadByteAt(static_cast<uint32_t>(textPos_)));
  if (c == '\0') {
    textDone_ = true;
    return '\0';
  }
  ++textPos_;
  return c;
}

bool MsgDirArea::TextExhausted() { return textDone_; }

std::string MsgDirArea::ReadTextLine(uint16_t maxLen) {
  // One chunk of the file from textPos on: a line ends at the chunk's end
  // as at the text's.
  std::string chunk;
  if (textPos_ < 0 || textPos_ >= readLimit_) {
    textDone_ = true;
  } else if (!textDone_) {
    // Never past the text's end: what follows its NUL is no text.
    int32_t left = readLimit_ - textPos_;
    uint16_t want = left < kChunkSize ? static_cast<uint16_t>(left) : kChunkSize;
    chunk.resize(want);
    uint16_t got = 0;
    if (!bodyFile_.SeekTo(static_cast<uint32_t>(textPos_)) ||
        !bodyFile_.ReadBlock(chunk.data(), want, got)) {
      got = 0;
    }
    chunk.resize(got);
  }
  StringTextSource source(std::move(chunk), textPos_);
  LineRules rules;
  rules.maxLength = maxLen < kMaxLineLen ? maxLen : kMaxLineLen;
  rules.fullLineTakesItsEnd = true;
  rules.continuationOutlastsBlank = true;
  std::string line = ReadWrappedLine(source, rules, lineOpen);
  textPos_ = source.Position();
  // The last line has been read: a reader that loops until the text is
  // exhausted gets no empty line after it.
  if (textPos_ >= readLimit_) textDone_ = true;
  return line;
}

}  // namespace tarvo
