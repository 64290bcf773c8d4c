// Building a message in memory: the header in xmsg, the text in textBuf.
// Nothing reaches the disk before SaveMessage.
#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

namespace {
constexpr size_t kNameLimit = 35;     // 34 characters and a NUL
constexpr size_t kSubjectLimit = 72;  // 71 characters and a NUL
constexpr size_t kDateTimeChars = 8;
}  // namespace

void SquishArea::BeginMessage() {
  xmsg_.fill(0);
  frameHeader_ = SquishFrameHeader();
  headerLoaded_ = false;
  textPos_ = 0;
  dateText_.clear();
  timeText_.clear();
}

void SquishArea::PutDestAddress(const FidoAddress& addr) { EncodeSquishAddress(addr, xmsg_.data() + kXmDestAddress); }
void SquishArea::PutOrigAddress(const FidoAddress& addr) { EncodeSquishAddress(addr, xmsg_.data() + kXmOrigAddress); }
void SquishArea::PutSender(const std::string& name) { TextToFixed(name, kNameLimit, xmsg_.data() + kXmFrom); }
void SquishArea::PutRecipient(const std::string& name) { TextToFixed(name, kNameLimit, xmsg_.data() + kXmTo); }
void SquishArea::PutSubject(const std::string& text) {
  TextToFixed(text, kSubjectLimit, xmsg_.data() + kXmSubject);
}
void SquishArea::PutReplyTo(int32_t number) { PutS32(xmsg_.data() + kXmReplyTo, number); }
void SquishArea::PutFirstReply(int32_t number) { PutS32(xmsg_.data() + kXmFirstReply, number); }
void SquishArea::PutDateText(const std::string& text) { dateText_ = text.substr(0, kDateTimeChars); }
void SquishArea::PutTimeText(const std::string& text) { timeText_ = text.substr(0, kDateTimeChars); }

void SquishArea::SetAttrBits(bool on, uint32_t mask) {
  uint32_t attr = GetU32(xmsg_.data() + kXmAttributes);
  attr = on ? (attr | mask) : (attr & ~mask);
  PutU32(xmsg_.data() + kXmAttributes, attr);
}

void SquishArea::MarkLocal(bool on) { SetAttrBits(on, kSqLocal); }
void SquishArea::MarkHold(bool on) { SetAttrBits(on, kSqHold); }
void SquishArea::MarkReceived(bool on) { SetAttrBits(on, kSqReceived); }
void SquishArea::MarkPrivate(bool on) { SetAttrBits(on, kSqPrivate); }
void SquishArea::MarkCrash(bool on) { SetAttrBits(on, kSqCrash); }
void SquishArea::MarkDirect(bool) {}  // the format has no such bit
void SquishArea::MarkKillSent(bool on) { SetAttrBits(on, kSqKillSent); }
void SquishArea::MarkSent(bool on) { SetAttrBits(on, kSqSent); }
void SquishArea::MarkFileAttach(bool on) { SetAttrBits(on, kSqFileAttach); }
void SquishArea::MarkReceiptRequest(bool on) { SetAttrBits(on, kSqReceiptRequest); }
void SquishArea::MarkAuditRequest(bool on) { SetAttrBits(on, kSqAuditRequest); }
void SquishArea::MarkIsReceipt(bool on) { SetAttrBits(on, kSqIsReceipt); }
void SquishArea::MarkFileRequest(bool on) { SetAttrBits(on, kSqFileRequest); }
void SquishArea::MarkNotScanned(bool on) { SetAttrBits(!on, kSqScanned); }
void SquishArea::SetMessageKind(uint8_t) {}

void SquishArea::AppendChar(char c) {
  if (textPos_ >= kSquishTextSize) return;  // dropped without notice
  textBuf_[textPos_] = static_cast<uint8_t>(c);
  ++textPos_;
}

uint32_t SquishArea::NameHash(const std::string& s) { return SquishNameHash(s); }

void SquishArea::ResetTextPos() { textPos_ = 0; }

}  // namespace tarvo
