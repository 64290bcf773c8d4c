// Building a message in memory: header fields, attributes, the text buffer
// that spills into an unnamed temporary file, and control lines turned into
// subfields.
#include <algorithm>
#include <cstring>
#include <limits>

#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/name_crc.h"
#include "platform/file.h"
#include "platform/errors.h"

namespace tarvo {

using jam::Chars;

namespace {

std::string Cut(const std::string& s, size_t n) { return s.substr(0, std::min(s.size(), n)); }

// The value of a control line after its keyword: leading colons, then the
// blanks at both ends removed.
std::string KludgeValue(const std::string& s, size_t from) {
  return StripBoth(StripLeading(Chars(s, from), ':'), ' ');
}

bool StartsWith(const std::string& s, const char* word) {
  return s.compare(0, std::strlen(word), word) == 0;
}

}  // namespace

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
  s.recipientName.clear();
  s.senderName.clear();
  s.subject.clear();
  s.origAddr = FidoAddress();
  s.destAddr = FidoAddress();
  uint32_t now = PackedNow();
  s.dateText = PackedDateText(now);
  s.timeText = Cut(PackedTimeText(now), 5);
}

void JamArea::PutDestAddress(const FidoAddress& addr) { state_->destAddr = addr; }
void JamArea::PutOrigAddress(const FidoAddress& addr) { state_->origAddr = addr; }
void JamArea::PutSender(const std::string& name) { state_->senderName = Cut(name, 65); }
void JamArea::PutRecipient(const std::string& name) { state_->recipientName = Cut(name, 65); }
void JamArea::PutSubject(const std::string& text) { state_->subject = Cut(text, 100); }
void JamArea::PutDateText(const std::string& text) { state_->dateText = Cut(text, 8); }
void JamArea::PutTimeText(const std::string& text) { state_->timeText = Cut(text, 5); }
void JamArea::PutCost(uint16_t value) { state_->header.cost = value; }
void JamArea::PutReplyTo(int32_t number) { state_->header.replyTo = static_cast<uint32_t>(number); }
void JamArea::PutFirstReply(int32_t number) {
  state_->header.reply1st = static_cast<uint32_t>(number);
}
void JamArea::PutNextReply(int32_t number) {
  state_->header.replyNext = static_cast<uint32_t>(number);
}

void JamArea::SetAttribute(uint32_t bit, bool on) {
  uint32_t& attr = state_->header.attribute;
  attr = on ? (attr | bit) : (attr & ~bit);
}

void JamArea::MarkLocal(bool on) { SetAttribute(kJamLocal, on); }
void JamArea::MarkHold(bool on) { SetAttribute(kJamHold, on); }
void JamArea::MarkReceived(bool on) { SetAttribute(kJamRead, on); }
void JamArea::MarkPrivate(bool on) { SetAttribute(kJamPrivate, on); }
void JamArea::MarkCrash(bool on) { SetAttribute(kJamCrash, on); }
void JamArea::MarkDirect(bool on) { SetAttribute(kJamDirect, on); }
void JamArea::MarkKillSent(bool on) { SetAttribute(kJamKillSent, on); }
void JamArea::MarkSent(bool on) { SetAttribute(kJamSent, on); }
void JamArea::MarkFileAttach(bool on) { SetAttribute(kJamFileAttach, on); }
void JamArea::MarkReceiptRequest(bool on) { SetAttribute(kJamReceiptRequest, on); }
void JamArea::MarkAuditRequest(bool on) { SetAttribute(kJamAuditRequest, on); }
void JamArea::MarkIsReceipt(bool) {}
void JamArea::MarkFileRequest(bool on) { SetAttribute(kJamFileRequest, on); }
void JamArea::MarkNotScanned(bool) {}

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

void JamArea::AddSubfield(uint16_t id, const std::string& text) {
  JamMsgHeader& h = state_->header;
  uint32_t n = static_cast<uint32_t>(std::min(text.size(), kMaxString));
  // A subfield that does not fit is dropped; the message is still saved.
  if (h.subfieldLen + n + kJamSubfieldHeadSize >= kJamSubfieldSpace) return;
  uint8_t* at = headerBuf_.get() + kJamMsgHeaderSize + h.subfieldLen;
  EncodeSubfieldHead(JamSubfieldHead{id, 0, n}, at);
  std::memcpy(at + kJamSubfieldHeadSize, text.data(), n);
  h.subfieldLen += n + static_cast<uint32_t>(kJamSubfieldHeadSize);
}

void JamArea::AppendControlLine(const std::string& line) {
  std::string s = (!line.empty() && line[0] == kKludge) ? line.substr(1) : line;
  JamMsgHeader& h = state_->header;
  if (StartsWith(s, "PID")) {
    AddSubfield(kJamPid, Cut(KludgeValue(s, 3), 40));
  } else if (StartsWith(s, "MSGID")) {
    std::string value = Cut(KludgeValue(s, 5), 100);
    AddSubfield(kJamMsgId, value);
    h.msgIdCrc = NameCrc(value);
  } else if (StartsWith(s, "INTL") || StartsWith(s, "TOPT") || StartsWith(s, "FMPT")) {
    // Addresses travel in the address subfields.
  } else if (StartsWith(s, "REPLY") && s.size() > 5 && (s[5] == ':' || s[5] == ' ')) {
    // Only the REPLY kludge itself; REPLYADDR and REPLYTO are kept whole below.
    std::string value = Cut(KludgeValue(s, 5), 100);
    AddSubfield(kJamReplyId, value);
    h.replyCrc = NameCrc(value);
  } else if (StartsWith(s, "PATH")) {
    AddSubfield(kJamPath, KludgeValue(s, 4));
  } else {
    AddSubfield(kJamFtsKludge, StripBoth(s, ' '));
  }
}

}  // namespace tarvo
