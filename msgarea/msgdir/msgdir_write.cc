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
  ResetMessage();
  message().kind = messageKind_;
  header_.fill(0);
  headerMessage_ = message();
  status_ = 0;
  writeError_ = 0;
  textPos_ = static_cast<int32_t>(kHeaderSize);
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

// Direct has no attribute bit in this format: each mark adds a FLAGS line.
void MsgDirArea::MarkOwn(Attribute a, bool on) {
  if (a != Attribute::kDirect || !on) return;
  AppendLine(DirectLine());
  message().attributes.Set(Attribute::kDirect, true);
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

void MsgDirArea::AppendControlLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    EnsureLineStart();
    AppendLine(line);
  }
}

void MsgDirArea::HeaderPut(HeaderField field) {
  const Message& m = message();
  if (field == HeaderField::kOrigAddress) {
    AppendControlLines(OrigAddressLines(messageKind_, m.origAddress));
  } else {
    AppendControlLines(DestAddressLines(messageKind_, m.origAddress, m.destAddress));
  }
}

uint16_t MsgDirArea::SaveMessage() {
  // Without a message being built there is nothing to store; say why.
  if (!newOpen_) return status_ != 0 ? status_ : kMsgStatusTempFailed;
  AppendChar('\0');
  // The header last: fields may be put after the text has begun.
  EncodeMessageHeader();
  WriteBytesAt(0, std::string(header_.begin(), header_.end()));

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
