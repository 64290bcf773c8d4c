// MsgDirArea: lifecycle, the area on disk, and the byte-level access to the
// open message file that the write and read paths share.
#include "msgarea/msgdir/msgdir_area.h"

#include <new>

#include "common/file_services.h"
#include "common/text.h"
#include "msgarea/msgdir/msgdir_header.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

using namespace msgdir;

namespace {
constexpr uint16_t kWindowSize = 4000;
}  // namespace

std::unique_ptr<MsgDirArea> MsgDirArea::New() {
  return std::unique_ptr<MsgDirArea>(new (std::nothrow) MsgDirArea());
}

// The message files note their failures in the area's status.
MsgDirArea::MsgDirArea() : bodyFile_(kWindowSize) { bodyFile_.NoteFailuresIn(StatusSink()); }

MsgDirArea::~MsgDirArea() {
  CloseReadFile();
  if (newOpen_) DiscardTempFile();
}

void MsgDirArea::AssignPath(const std::string& path) {
  // Kept whole: a path cut short would name another directory (a prefix of
  // it), where these messages do not belong.
  dirPath_ = path;
  AddTrailingSeparator(dirPath_);
}

// The directory is listed when its numbers are first needed, not here: a
// post lists it once, when it saves (a listing of thousands of names is
// the dearest step of a post).
uint16_t MsgDirArea::OpenArea() {
  numberMap_.fill(0);
  scanned_ = false;
  return AreaExists() ? 0 : kMsgStatusNoArea;
}

uint16_t MsgDirArea::CloseArea() { return 0; }

uint16_t MsgDirArea::CreateArea(uint16_t, uint16_t) {
  // Every directory missing now (the area's and its missing parents) gets
  // its name flushed in its parent, whoever makes it: a run that loses the
  // race to another creator must not post into a directory a power cut can
  // still take away. Making an existing directory is no error.
  const std::vector<std::string> parents = ParentsOfMissingDirectories(dirPath_);
  MakeDirectoryPath(dirPath_);
  if (!AreaExists()) return 1;
  unflushedDirs_.insert(unflushedDirs_.end(), parents.begin(), parents.end());
  return FlushDirectories(unflushedDirs_) == 0 ? 0 : 1;
}

bool MsgDirArea::AreaExists() {
  return DirectoryExists(StripTrailingSeparators(dirPath_));
}

std::string MsgDirArea::MessageFileName(int32_t n) const {
  // New files get lower-case names; an existing 17.MSG is still found, as
  // names are looked up without regard to case.
  return dirPath_ + LongToText(n) + ".msg";
}

std::string MsgDirArea::LastReadFileName() const { return dirPath_ + "lastread.nx"; }

void MsgDirArea::CloseReadFile() {
  if (!readOpen_) return;
  // A handle that does not close is let go all the same, or no file could
  // be opened in this object again.
  if (!bodyFile_.Close()) bodyFile_.Abandon();
  readOpen_ = false;
}

void MsgDirArea::DiscardTempFile() {
  // The file has no name: closing it is all it takes to remove it.
  bodyFile_.Abandon();
  newOpen_ = false;
}

bool MsgDirArea::WithinLoadedFile(uint32_t offset, uint32_t count) const {
  if (!readOpen_) return true;
  return offset <= loadedLength_ && count <= loadedLength_ - offset;
}

uint16_t MsgDirArea::FailedStepCode() const {
  return bodyFile_.lastCode() != 0 ? bodyFile_.lastCode() : platform::kErrWriteFault;
}

void MsgDirArea::NoteWriteFailure() {
  if (newOpen_ && writeError_ == 0) writeError_ = FailedStepCode();
}

void MsgDirArea::WriteBytesAt(uint32_t offset, const std::string& bytes) {
  if (!WithinLoadedFile(offset, static_cast<uint32_t>(bytes.size()))) return;
  if (!bodyFile_.SeekTo(offset)) {
    NoteWriteFailure();
    return;
  }
  if (!bodyFile_.WriteBlock(bytes.data(), static_cast<uint16_t>(bytes.size()))) {
    NoteWriteFailure();
  }
}

void MsgDirArea::WriteByteAt(uint32_t offset, uint8_t b) {
  WriteBytesAt(offset, std::string(1, static_cast<char>(b)));
}

uint8_t MsgDirArea::ReadByteAt(uint32_t offset) {
  uint8_t b = 0;
  if (!WithinLoadedFile(offset, 1)) return 0;
  uint16_t got = 0;
  if (bodyFile_.SeekTo(offset) && bodyFile_.ReadBlock(&b, 1, got) && got == 1) return b;
  return 0;
}

bool MsgDirArea::EncodeMessageHeader() {
  const msgdir::HeaderRecord before = header_;
  EncodeHeader(message(), headerMessage_, &header_);
  headerMessage_ = message();
  return header_ != before;
}

// A loaded message's changed fields go to its file, as far as the file
// goes: a short, damaged file is not grown. A message being built gets its
// header at the save.
void MsgDirArea::RewriteHeader() {
  if (!readOpen_ || !EncodeMessageHeader()) return;
  const uint32_t count = loadedLength_ < kHeaderSize ? loadedLength_ : kHeaderSize;
  WriteBytesAt(0, std::string(header_.begin(), header_.begin() + count));
}

const AttributeTable& MsgDirArea::Attributes() const { return MsgDirAttributes(); }
const HeaderRules& MsgDirArea::Rules() const { return MsgDirRules(); }

// The kind stays the area's from message to message; the value carries it
// too.
void MsgDirArea::SetMessageKind(uint8_t kind) {
  messageKind_ = kind;
  message().kind = kind;
}
void MsgDirArea::SetDefaultZone(uint16_t zone) { defaultZone_ = zone; }
uint16_t MsgDirArea::ReservedNumber() { return 0; }
int32_t MsgDirArea::TextPosition() { return textPos_; }
void MsgDirArea::SetTextPosition(int32_t pos) { textPos_ = pos; }

}  // namespace tarvo
