// Loading a message's header and control data, and reading its text.
#include <algorithm>
#include <cstring>
#include <limits>

#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_dates.h"
#include "msgarea/jam/subfield_walker.h"
#include "msgarea/line_reader.h"
#include "platform/errors.h"

namespace tarvo {


namespace {

std::string Data(std::string_view data, size_t capacity) {
  return std::string(data.substr(0, capacity));
}

const char* ControlPrefix(uint16_t id) {
  switch (id) {
    case kJamMsgId: return "\x01MSGID: ";
    case kJamReplyId: return "\x01REPLY: ";
    case kJamPid: return "\x01PID: ";
    case kJamTrace: return "\x01Via ";
    case kJamSeenBy: return "SEEN-BY: ";
    case kJamPath: return "\x01PATH: ";
    case kJamFlags: return "\x01" "FLAGS: ";
    default: return nullptr;
  }
}

}  // namespace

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
  s.lastMsgId.clear();
  s.lastReplyAddr.clear();
  s.lastReplyToAddr.clear();
  s.lastReplyToName.clear();
  lineOpen = false;
  s.senderName.clear();
  s.recipientName.clear();
  s.subject.clear();
  s.origAddr = FidoAddress();
  s.destAddr = FidoAddress();
  s.controlLen = 0;
  s.header = JamMsgHeader();
  s.dateText.clear();
  s.timeText.clear();
}

void JamArea::AddControlText(const std::string& text) {
  JamState& s = *state_;
  auto add = [&s](char c) {
    if (s.controlLen < static_cast<int16_t>(kJamControlTextSize)) {
      s.controlText[static_cast<size_t>(s.controlLen)] = static_cast<uint8_t>(c);
      ++s.controlLen;
    }
  };
  for (char c : text) add(c);
  add(kCr);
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
    s.header.attribute = kJamDeleted;
    return;
  }
  uint32_t got = 0;
  status_ = ReadHeaderAt(rec.hdrOffset, &got);
  if (status_ != 0) return;
  DecodeMsgHeader(headerBuf_.get(), &s.header);
  const JamMsgHeader& h = s.header;

  DateTime dt;
  JamSecondsToDateTime(h.dateWritten, dt);
  s.dateText = FormatDateTime(dt, "MM-DD-YY");
  s.timeText = FormatDateTime(dt, "HH:II");

  SubfieldWalker walk(headerBuf_.get(), got);
  uint16_t id = 0;
  std::string_view data;
  while (walk.Next(&id, &data)) {
    switch (id) {
      case kJamOAddress:
        ParseAddress(Data(data, 128), FidoAddress(), &s.origAddr);
        break;
      case kJamDAddress:
        ParseAddress(Data(data, 128), FidoAddress(), &s.destAddr);
        break;
      case kJamSenderName: s.senderName = Data(data, 65); break;
      case kJamReceiverName: s.recipientName = Data(data, 65); break;
      case kJamSubject: s.subject = Data(data, 100); break;
      case kJamEnclosedFile:
        if (TestFileAttach()) s.subject = Data(data, 100);
        break;
      case kJamEnclosedFreq:
        if (TestFileRequest()) s.subject = Data(data, 100);
        break;
      case kJamFtsKludge: {
        std::string text = Data(data, 240);
        if (text.compare(0, 9, "REPLYADDR") == 0) {
          s.lastReplyAddr = jam::Chars(text, 10);
        } else if (text.compare(0, 7, "REPLYTO") == 0) {
          std::string r = jam::Chars(text, 8);
          size_t blank = r.find(' ');
          s.lastReplyToAddr = r.substr(0, blank);
          s.lastReplyToName = blank == std::string::npos ? r : r.substr(blank + 1);
        }
        AddControlText(std::string(1, kKludge) + text);
        break;
      }
      default:
        if (const char* prefix = ControlPrefix(id)) {
          std::string text = Data(data, 240);
          if (id == kJamMsgId) s.lastMsgId = text;
          AddControlText(prefix + text);
        }
        break;
    }
  }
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

std::string JamArea::MsgIdText() { return state_->lastMsgId; }
std::string JamArea::ReplyAddrText() { return state_->lastReplyAddr; }
std::string JamArea::ReplyToAddress() { return state_->lastReplyToAddr; }
std::string JamArea::ReplyToName() { return state_->lastReplyToName; }

std::string JamArea::SenderName() { return state_->senderName; }
std::string JamArea::RecipientName() { return state_->recipientName; }
std::string JamArea::SubjectText() { return state_->subject; }
uint16_t JamArea::CostValue() { return static_cast<uint16_t>(state_->header.cost & 0xFFFFu); }
std::string JamArea::DateText() { return state_->dateText; }
std::string JamArea::TimeText() { return state_->timeText; }
int32_t JamArea::ReplyToNumber() { return static_cast<int32_t>(state_->header.replyTo); }
int32_t JamArea::FirstReplyNumber() { return static_cast<int32_t>(state_->header.reply1st); }
int32_t JamArea::NextReplyNumber() { return static_cast<int32_t>(state_->header.replyNext); }
int32_t JamArea::MessageNumber() { return static_cast<int32_t>(state_->header.msgNum); }
void JamArea::OrigAddress(FidoAddress& addr) { addr = state_->origAddr; }
void JamArea::DestAddress(FidoAddress& addr) { addr = state_->destAddr; }

bool JamArea::TestLocal() { return (state_->header.attribute & kJamLocal) != 0; }
bool JamArea::TestHold() { return (state_->header.attribute & kJamHold) != 0; }
bool JamArea::TestCrash() { return (state_->header.attribute & kJamCrash) != 0; }
bool JamArea::TestDirect() { return (state_->header.attribute & kJamDirect) != 0; }
bool JamArea::TestKillSent() { return (state_->header.attribute & kJamKillSent) != 0; }
bool JamArea::TestSent() { return (state_->header.attribute & kJamSent) != 0; }
bool JamArea::TestFileAttach() { return (state_->header.attribute & kJamFileAttach) != 0; }
bool JamArea::TestReceiptRequest() {
  return (state_->header.attribute & kJamReceiptRequest) != 0;
}
bool JamArea::TestAuditRequest() { return (state_->header.attribute & kJamAuditRequest) != 0; }
bool JamArea::TestIsReceipt() { return false; }
bool JamArea::TestFileRequest() { return (state_->header.attribute & kJamFileRequest) != 0; }
bool JamArea::TestReceived() { return (state_->header.attribute & kJamRead) != 0; }
bool JamArea::TestPrivate() { return (state_->header.attribute & kJamPrivate) != 0; }
bool JamArea::TestDeleted() { return (state_->header.attribute & kJamDeleted) != 0; }
bool JamArea::TestNotScanned() { return true; }

}  // namespace tarvo
