// MsgDirArea: which numbers exist, moving between them, searching, deleting
// and the last-read file.
#include <bit>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/file_services.h"
#include "common/text.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/msgdir/msgdir_header.h"
#include "platform/dir.h"
#include "platform/file.h"

namespace tarvo {

using namespace msgdir;

namespace {
// Navigation steps over the numbers a scan can know of, 1 to 31999.
constexpr int32_t kScanEnd = kMaxMsgNumber + 1;
}  // namespace

void MsgDirArea::RescanDirectory() {
  numberMap_.fill(0);
  scanned_ = true;
  // Names only: every run scans, and a directory may hold thousands.
  std::vector<std::string> names;
  platform::ListFileNames(dirPath_ + "*.MSG", &names);
  for (const std::string& name : names) {
    int32_t n = NumberFromFileName(name, kMaxMsgNumber);
    if (n != 0) SetNumberBit(n, true);
  }
}

void MsgDirArea::EnsureScanned() {
  if (!scanned_) RescanDirectory();
}

void MsgDirArea::SetNumberBit(int32_t n, bool on) {
  if (n < 0 || n / 8 >= static_cast<int32_t>(numberMap_.size())) return;
  uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  uint8_t& byte = numberMap_[static_cast<size_t>(n / 8)];
  byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

bool MsgDirArea::NumberInUse(int32_t n) const {
  if (n < 1 || n > kMaxMsgNumber) return false;
  return (numberMap_[static_cast<size_t>(n / 8)] & (1u << (n % 8))) != 0;
}

int32_t MsgDirArea::HighestNumber() {
  EnsureScanned();
  for (size_t i = numberMap_.size(); i-- > 0;) {
    uint8_t byte = numberMap_[i];
    if (byte == 0) continue;
    for (int bit = 7; bit >= 0; --bit) {
      if (byte & (1u << bit)) return static_cast<int32_t>(i * 8) + bit;
    }
  }
  return 0;
}

int32_t MsgDirArea::ActiveCount() {
  EnsureScanned();
  int32_t count = 0;
  for (uint8_t byte : numberMap_) count += std::popcount(byte);
  return count;
}

int32_t MsgDirArea::MessageNumber() { return current_; }
int32_t MsgDirArea::CurrentNumber() { return MessageNumber(); }
void MsgDirArea::SetCurrentNumber(int32_t n) { current_ = n; }
bool MsgDirArea::PositionValid() { return current_ != 0; }

void MsgDirArea::GoToNumber(int32_t n) {
  // n - 1 without overflow; nothing below 1 exists anyway.
  current_ = n > 0 ? n - 1 : 0;
  GoToNext();
}

void MsgDirArea::GoToNext() {
  EnsureScanned();
  // Positions outside the known range start at its edge: same result, no
  // overflow and no long walk.
  if (current_ < 0) current_ = 0;
  if (current_ >= kScanEnd) {
    current_ = 0;
    return;
  }
  ++current_;
  while (!NumberInUse(current_) && current_ < kScanEnd) ++current_;
  if (!NumberInUse(current_)) current_ = 0;
}

void MsgDirArea::GoToPrevious() {
  EnsureScanned();
  if (current_ > kScanEnd) current_ = kScanEnd;
  // Stepping back from 0 or below leaves no valid position.
  if (current_ <= 1) {
    current_ = 0;
    return;
  }
  --current_;
  while (!NumberInUse(current_) && current_ > 0) --current_;
}

void MsgDirArea::FindAddressedTo(const std::string& name1, const std::string& name2) {
  searchName1_ = UpperText(name1.substr(0, kNameChars));
  searchName2_ = UpperText(name2.substr(0, kNameChars));
  current_ = 0;
  FindNextAddressed();
}

void MsgDirArea::FindNextAddressed() {
  GoToNumber(current_ < kScanEnd ? current_ + 1 : kScanEnd);
  bool found = false;
  while (current_ != 0 && !found) {
    LoadHeader();
    std::string to = UpperText(RecipientName());
    found = (to == searchName2_ || to == searchName1_) && !TestReceived();
    if (!found) GoToNext();
  }
}

bool MsgDirArea::FindSucceeded() { return PositionValid(); }

bool MsgDirArea::TestOwn(Attribute a) {
  if (a == Attribute::kDirect) return message().attributes.Has(Attribute::kDirect);
  return a == Attribute::kDeleted && !FileExists(MessageFileName(current_));
}

void MsgDirArea::DeleteCurrent() {
  if (readOpen_) {
    bodyFile_.Close();
    readOpen_ = false;
  }
  BoundFile file;
  AssignFile(file, MessageFileName(current_));
  status_ = EraseBoundFile(file);
  // A deleted message must not come back after a power cut.
  if (status_ == 0) status_ = platform::FlushDirectory(dirPath_);
  SetNumberBit(current_, false);
}

int32_t MsgDirArea::LastReadFor(int32_t userId) {
  // Offsets are computed wide: a huge user number reads nothing.
  if (userId < 0) return 0;
  int64_t offset = 2 * static_cast<int64_t>(userId);
  int32_t size = FileSizeByName(LastReadFileName());
  if (size < 0 || static_cast<int64_t>(size) < offset + 2) return 0;
  uint8_t bytes[2] = {0, 0};
  if (ReadFileBlockAt(LastReadFileName(), bytes, 2, static_cast<uint32_t>(offset)) != 0) return 0;
  return GetU16(bytes);
}

void MsgDirArea::StoreLastRead(int32_t userId, int32_t number) {
  if (userId < 0) return;
  int64_t end = 2 * static_cast<int64_t>(userId) + 2;
  if (end > INT32_MAX) return;  // no file size can hold it
  const std::string name = LastReadFileName();
  int32_t size = FileSizeByName(name);
  if (size < end) {
    status_ = ExtendFile(name, static_cast<int32_t>(end));
    if (status_ != 0) return;
  }
  uint32_t offset = static_cast<uint32_t>(end - 2);
  uint8_t bytes[2] = {0, 0};
  status_ = ReadFileBlockAt(name, bytes, 2, offset);
  if (status_ != 0) return;
  PutU16(bytes, static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF));
  status_ = WriteFileBlockAt(name, bytes, 2, offset);
}

}  // namespace tarvo
