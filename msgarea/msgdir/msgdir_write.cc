// MsgDirArea: building a message in a file that has no name yet and saving
// it under the next free number.
#include <algorithm>

#include "common/file_services.h"
#include "common/text.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/msgdir/msgdir_header.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

using namespace msgdir;

void MsgDirArea::BeginMessage() {
  directFlag_ = false;
  status_ = 0;
  writeError_ = 0;
  textPos_ = static_cast<int32_t>(kHeaderSize);
  destAddr_.zone = destAddr_.point = 0;
  origAddr_.zone = origAddr_.point = 0;
  if (newOpen_) {
    DiscardTempFile();
  } else {
    CloseReadFile();
  }
  // Unnamed until saved: no other program sees the message half built, and
  // a run that dies leaves nothing in the directory.
  if (bodyFile_.OpenUnnamed(dirPath_)) {
    newOpen_ = true;
  } else {
    status_ = kMsgStatusNoTempName;
  }
  WriteBytesAt(0, std::string(kHeaderSize, '\0'));
}

void MsgDirArea::PutSender(const std::string& name) {
  WriteStringAt(kFromOffset, name.substr(0, kNameChars));
}

void MsgDirArea::PutRecipient(const std::string& name) {
  WriteStringAt(kToOffset, name.substr(0, kNameChars));
}

void MsgDirArea::PutSubject(const std::string& text) {
  WriteStringAt(kSubjectOffset, text.substr(0, kSubjectChars));
}

void MsgDirArea::PutCost(uint16_t value) { WriteWordAt(kCostOffset, value); }

void MsgDirArea::PutReplyTo(int32_t number) {
  WriteWordAt(kReplyToOffset, static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF));
}

void MsgDirArea::PutFirstReply(int32_t number) {
  WriteWordAt(kNextReplyOffset, static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF));
}

void MsgDirArea::PutDateText(const std::string& text) {
  dateText_ = text.substr(0, 8);
  WriteBytesAt(kDateOffset, StoredDatePart(text).substr(0, 11));
}

void MsgDirArea::PutTimeText(const std::string& text) {
  timeText_ = text.substr(0, 5);
  WriteStringAt(kTimeOffset, StoredTimePart(text));
}

void MsgDirArea::SetAttribute(uint16_t bit, bool on) {
  uint32_t offset = AttributeByteOffset(bit);
  uint8_t mask = AttributeByteMask(bit);
  uint8_t b = ReadByteAt(offset);
  b = on ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
  WriteByteAt(offset, b);
}

void MsgDirArea::MarkLocal(bool on) { SetAttribute(kAttrLocal, on); }
void MsgDirArea::MarkHold(bool on) { SetAttribute(kAttrHold, on); }
void MsgDirArea::MarkReceived(bool on) { SetAttribute(kAttrReceived, on); }
void MsgDirArea::MarkPrivate(bool on) { SetAttribute(kAttrPrivate, on); }
void MsgDirArea::MarkCrash(bool on) { SetAttribute(kAttrCrash, on); }
void MsgDirArea::MarkKillSent(bool on) { SetAttribute(kAttrKillSent, on); }
void MsgDirArea::MarkSent(bool on) { SetAttribute(kAttrSent, on); }
void MsgDirArea::MarkFileAttach(bool on) { SetAttribute(kAttrFileAttach, on); }
void MsgDirArea::MarkReceiptRequest(bool on) { SetAttribute(kAttrReceiptRequest, on); }
void MsgDirArea::MarkAuditRequest(bool on) { SetAttribute(kAttrAuditRequest, on); }
void MsgDirArea::MarkIsReceipt(bool on) { SetAttribute(kAttrIsReceipt, on); }
void MsgDirArea::MarkFileRequest(bool on) { SetAttribute(kAttrFileRequest, on); }

// Direct has no attribute bit in this format: it travels as a FLAGS line.
void MsgDirArea::MarkDirect(bool on) {
  if (!on) return;
  AppendLine(std::string(1, kKludge) + "FLAGS DIR");
  directFlag_ = true;
}

void MsgDirArea::AppendChar(char c) {
  if (textPos_ >= 0) WriteByteAt(static_cast<uint32_t>(textPos_), static_cast<uint8_t>(c));
  textPos_ = static_cast<int32_t>(static_cast<uint32_t>(textPos_) + 1u);
}

// Control lines written for an address start a line of their own; an empty
// text gets no empty line in front of them.
void MsgDirArea::EnsureLineStart() {
  if (textPos_ <= static_cast<int32_t>(kHeaderSize)) return;
  if (ReadByteAt(static_cast<uint32_t>(textPos_ - 1)) != static_cast<uint8_t>(kCr)) {
    AppendChar(kCr);
  }
}

void MsgDirArea::PutOrigAddress(const FidoAddress& addr) {
  origAddr_ = addr;
  WriteWordAt(kOrigNodeOffset, static_cast<uint16_t>(addr.node));
  WriteWordAt(kOrigNetOffset, static_cast<uint16_t>(addr.net));
  WriteWordAt(kOrigZoneOffset, static_cast<uint16_t>(addr.zone));
  WriteWordAt(kOrigPointOffset, static_cast<uint16_t>(addr.point));
  if (messageKind_ == kKindNetmail && addr.point != 0) {
    EnsureLineStart();
    AppendLine(std::string(1, kKludge) + "FMPT " +
               LongToText(static_cast<uint16_t>(addr.point)));
  }
}

void MsgDirArea::PutDestAddress(const FidoAddress& addr) {
  destAddr_ = addr;
  WriteWordAt(kDestNodeOffset, static_cast<uint16_t>(addr.node));
  WriteWordAt(kDestNetOffset, static_cast<uint16_t>(addr.net));
  WriteWordAt(kDestZoneOffset, static_cast<uint16_t>(addr.zone));
  WriteWordAt(kDestPointOffset, static_cast<uint16_t>(addr.point));
  if (messageKind_ == kKindNetmail && addr.point != 0) {
    EnsureLineStart();
    AppendLine(std::string(1, kKludge) + "TOPT " +
               LongToText(static_cast<uint16_t>(addr.point)));
  }
  // Zones compare as the unsigned words they are stored as.
  uint16_t origZone = static_cast<uint16_t>(origAddr_.zone);
  if ((messageKind_ == kKindNetmail && origAddr_.zone != addr.zone) || origZone > 1) {
    EnsureLineStart();
    AppendLine(std::string(1, kKludge) + "INTL " + AddressText3D(destAddr_) + " " +
               AddressText3D(origAddr_));
  }
}

uint16_t MsgDirArea::SaveMessage() {
  // Without a message being built there is nothing to store; say why.
  if (!newOpen_) return status_ != 0 ? status_ : kMsgStatusTempFailed;
  AppendChar('\0');

  // Whole and on disk before it has a name: whoever finds N.msg reads all
  // of it, and a power cut cannot leave the name on a short file.
  uint16_t code = writeError_;
  if (code == 0 && !bodyFile_.Sync()) code = FailedStepCode();
  if (code != 0) {
    DiscardTempFile();
    return code;
  }

  // The number after the highest in use now: the directory is scanned
  // again, as other programs may have stored messages since it was opened.
  // Linking never replaces a file: a number another program takes in the
  // meantime answers 80, and the message tries the next one. A free number
  // below a taken one is a hole that a delete left, or the sign of a scan
  // outrun by others: scanned again, the message goes past the highest
  // number in use, as everything new does. Every turn goes higher, so the
  // loop ends at the last number at most.
  RescanDirectory();
  // An empty directory starts at 2: the tossers of this format keep their
  // high-water mark in 1.msg and never export it.
  int32_t n = std::max(HighestNumber() + 1, kFirstNewNumber);
  for (;;) {
    if (n > kMaxMsgNumber) {
      DiscardTempFile();
      return kMsgStatusNumbersUsed;
    }
    if (FileExists(MessageFileName(n + 1))) {
      RescanDirectory();
      n = std::max(n, HighestNumber()) + 1;
      continue;
    }
    code = bodyFile_.LinkUnnamed(MessageFileName(n));
    if (code != platform::kErrFileExists) break;
    ++n;
  }
  if (code != 0) {
    DiscardTempFile();
    return code;
  }
  SetNumberBit(n, true);
  current_ = n;
  newOpen_ = false;

  // The message is stored from here on; success waits until its name (and
  // the area's directory, when this object made it) is durable too. A step
  // that fails now answers its error and leaves the message in place, whole.
  if (!bodyFile_.Close()) {
    code = FailedStepCode();
    bodyFile_.Abandon();
  }
  if (code == 0) code = platform::FlushDirectory(dirPath_);
  if (code == 0) code = FlushDirectories(unflushedDirs_);
  return code;
}

}  // namespace tarvo
