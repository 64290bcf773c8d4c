// MsgDirArea: loading a stored message's header and control lines, and
// reading its text.
#include <utility>

#include "common/file_services.h"
#include "common/text.h"
#include "msgarea/line_reader.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/msgdir/msgdir_header.h"

namespace tarvo {

using namespace msgdir;

namespace {

constexpr uint16_t kMaxLineLen = 254;
constexpr uint16_t kChunkSize = 255;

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
  *zone = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
  return true;
}

}  // namespace

void MsgDirArea::LoadHeader() {
  directFlag_ = false;
  lastReplyAddr_.clear();
  lastReplyToAddr_.clear();
  lastReplyToName_.clear();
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
  lastMsgId_.clear();

  destAddr_.node = static_cast<int16_t>(ReadWordAt(kDestNodeOffset));
  origAddr_.node = static_cast<int16_t>(ReadWordAt(kOrigNodeOffset));
  origAddr_.net = static_cast<int16_t>(ReadWordAt(kOrigNetOffset));
  destAddr_.net = static_cast<int16_t>(ReadWordAt(kDestNetOffset));
  destAddr_.zone = origAddr_.zone = static_cast<int16_t>(defaultZone_);
  destAddr_.point = origAddr_.point = 0;

  textPos_ = static_cast<int32_t>(kHeaderSize);
  if (status_ != 0) {
    // Nothing is loaded: no date of an earlier message stays behind.
    dateText_.clear();
    timeText_.clear();
    return;
  }

  if (!ParseDateField()) {
    dateText_ = "09-06-89";  // marks an unreadable date
    timeText_ = "19:76";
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
      ProcessControlLine(line);
      line.clear();
      c = static_cast<char>(ReadByteAt(static_cast<uint32_t>(textPos_)));
    } else {
      ++textPos_;
      c = static_cast<char>(ReadByteAt(static_cast<uint32_t>(textPos_)));
    }
  }
  if (textEnd_ == 0) textEnd_ = readLimit_;
  readLimit_ = textEnd_;
  RewindText();
}

void MsgDirArea::ProcessControlLine(const std::string& text) {
  std::string line = text;
  if (!line.empty() && line[0] == '\n') line.erase(0, 1);
  if (line.empty() || line[0] != kKludge) return;
  line.erase(0, 1);
  ParseIntlLine(line);
  ParsePointLine(line);
  ParseFlagsLine(line);
  ParseMsgIdLine(line);
  ParseReplyLines(line);
}

void MsgDirArea::ParseIntlLine(const std::string& line) {
  if (!StartsWithKeyword(line, "INTL")) return;
  // A word without a zone leaves that zone as it was.
  ZoneOfWord(StripBoth(NthWord(line, 2), ' '), &destAddr_.zone);
  ZoneOfWord(StripBoth(NthWord(line, 3), ' '), &origAddr_.zone);
}

void MsgDirArea::ParsePointLine(const std::string& line) {
  bool to = StartsWithKeyword(line, "TOPT");
  bool from = StartsWithKeyword(line, "FMPT");
  if (!to && !from) return;
  int32_t value = 0;
  if (!TextToLong(StripBoth(NthWord(line, 2), ' '), &value)) return;
  int16_t point = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
  if (to) destAddr_.point = point;
  if (from) origAddr_.point = point;
}

void MsgDirArea::ParseFlagsLine(const std::string& line) {
  if (!StartsWithKeyword(line, "FLAGS")) return;
  if (UpperText(line).find("DIR") != std::string::npos) directFlag_ = true;
}

void MsgDirArea::ParseMsgIdLine(const std::string& line) {
  if (!StartsWithKeyword(line, "MSGID:")) return;
  lastMsgId_ =
      CutToMaxString(StripBoth(NthWord(line, 2), ' ') + " " + StripBoth(NthWord(line, 3), ' '));
}

void MsgDirArea::ParseReplyLines(const std::string& line) {
  if (StartsWithKeyword(line, "REPLYADDR")) {
    lastReplyAddr_ =
        CutToMaxString(StripBoth(NthWord(line, 2), ' ') + " " + StripBoth(NthWord(line, 3), ' '));
  } else if (StartsWithKeyword(line, "REPLYTO")) {
    lastReplyToAddr_ = StripBoth(NthWord(line, 2), ' ');
    std::string name;
    int words = WordCount(line);
    for (int i = 3; i <= words; ++i) {
      if (i > 3) name += " ";
      name += StripBoth(NthWord(line, i), ' ');
    }
    lastReplyToName_ = CutToMaxString(name);
  }
}

bool MsgDirArea::ParseDateField() {
  return ParseStoredDate(ReadStringAt(kDateOffset, kDateFieldSize), &dateText_, &timeText_);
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

std::string MsgDirArea::MsgIdText() { return lastMsgId_; }
std::string MsgDirArea::ReplyAddrText() { return lastReplyAddr_; }
std::string MsgDirArea::ReplyToAddress() { return lastReplyToAddr_; }
std::string MsgDirArea::ReplyToName() { return lastReplyToName_; }

std::string MsgDirArea::SenderName() { return ReadStringAt(kFromOffset, kNameChars); }
std::string MsgDirArea::RecipientName() { return ReadStringAt(kToOffset, kNameChars); }
std::string MsgDirArea::SubjectText() { return ReadStringAt(kSubjectOffset, kSubjectChars); }
uint16_t MsgDirArea::CostValue() { return ReadWordAt(kCostOffset); }
std::string MsgDirArea::DateText() { return dateText_; }
std::string MsgDirArea::TimeText() { return timeText_; }
int32_t MsgDirArea::ReplyToNumber() { return ReadWordAt(kReplyToOffset); }
int32_t MsgDirArea::FirstReplyNumber() { return ReadWordAt(kNextReplyOffset); }
void MsgDirArea::OrigAddress(FidoAddress& addr) { addr = origAddr_; }
void MsgDirArea::DestAddress(FidoAddress& addr) { addr = destAddr_; }

bool MsgDirArea::TestAttribute(uint16_t bit) {
  return (ReadByteAt(AttributeByteOffset(bit)) & AttributeByteMask(bit)) != 0;
}

bool MsgDirArea::TestLocal() { return TestAttribute(kAttrLocal); }
bool MsgDirArea::TestHold() { return TestAttribute(kAttrHold); }
bool MsgDirArea::TestCrash() { return TestAttribute(kAttrCrash); }
bool MsgDirArea::TestDirect() { return directFlag_; }
bool MsgDirArea::TestKillSent() { return TestAttribute(kAttrKillSent); }
bool MsgDirArea::TestSent() { return TestAttribute(kAttrSent); }
bool MsgDirArea::TestFileAttach() { return TestAttribute(kAttrFileAttach); }
bool MsgDirArea::TestReceiptRequest() { return TestAttribute(kAttrReceiptRequest); }
bool MsgDirArea::TestAuditRequest() { return TestAttribute(kAttrAuditRequest); }
bool MsgDirArea::TestIsReceipt() { return TestAttribute(kAttrIsReceipt); }
bool MsgDirArea::TestFileRequest() { return TestAttribute(kAttrFileRequest); }
bool MsgDirArea::TestReceived() { return TestAttribute(kAttrReceived); }
bool MsgDirArea::TestPrivate() { return TestAttribute(kAttrPrivate); }
bool MsgDirArea::TestNotScanned() { return true; }

}  // namespace tarvo
