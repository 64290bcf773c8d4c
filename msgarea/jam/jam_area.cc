// Construction, the four files, the area lock and the counts.
#include "msgarea/jam/jam_area.h"

#include <algorithm>
#include <limits>
#include <new>

#include "msgarea/jam/jam_dates.h"
#include "platform/dir.h"
#include "platform/errors.h"

namespace tarvo {

using jam_internal::ReadExactly;
using jam_internal::SeekTo;
using jam_internal::SizeOf;
using jam_internal::WriteAll;

namespace jam_internal {

std::string Chars(const std::string& s, size_t from, size_t count) {
  if (from >= s.size()) return {};
  return s.substr(from, count);
}

uint16_t SeekTo(DosFile& file, uint32_t position) {
  return tarvo::SeekFile(file, position) ? 0 : kErrSeek;
}

uint16_t SizeOf(DosFile& file, uint32_t* size) {
  int32_t n = BoundFileSize(file);
  if (n < 0) {
    *size = 0;
    return platform::kErrInvalidHandle;
  }
  *size = static_cast<uint32_t>(n);
  return 0;
}

uint16_t ReadExactly(DosFile& file, void* buffer, uint32_t count) {
  uint32_t got = 0;
  if (!ReadBlockRetry(file, buffer, count, got)) return lastIoError;
  return got == count ? 0 : platform::kErrReadPastEnd;
}

uint16_t WriteAll(DosFile& file, const void* buffer, uint32_t count) {
  if (count == 0) return 0;
  return WriteBlockRetry(file, buffer, count) ? 0 : lastIoError;
}

}  // namespace jam_internal

namespace {

// The name to create a missing base file under: an existing file keeps its
// own name; a new one gets its last component in lower case, which is what
// the other programs sharing the base look for.
std::string NameForNewFile(const std::string& path) {
  if (FileExists(path)) return path;
  size_t cut = path.size();
  while (cut > 0 && !platform::IsSeparator(path[cut - 1])) --cut;
  return path.substr(0, cut) + LowerText(path.substr(cut));
}

uint16_t CloseIfOpen(DosFile& file) {
  return file.IsOpen() ? CloseBoundFile(file) : 0;
}

}  // namespace

std::unique_ptr<JamArea> JamArea::New() {
  std::unique_ptr<JamArea> area(new (std::nothrow) JamArea());
  if (!area) return nullptr;
  area->state_.reset(new (std::nothrow) JamState());
  area->indexCache_.reset(new (std::nothrow) uint8_t[kJamIndexCacheRecords * kJamIndexRecordSize]());
  area->headerBuf_.reset(new (std::nothrow) uint8_t[kJamHeaderBufSize]());
  area->textBuffer_.reset(new (std::nothrow) uint8_t[kJamTextBufSize]());
  if (!area->state_ || !area->indexCache_ || !area->headerBuf_ || !area->textBuffer_) {
    return nullptr;
  }
  area->state_->cacheFirst = -30;
  area->state_->cacheCount = 0;
  area->lineOpen = false;
  return area;
}

JamArea::~JamArea() {
  if (!state_) return;
  DiscardSpillFile();
  // Nobody can reach the handles once the object is gone; closing them also
  // drops a region lock still held.
  CloseIfOpen(state_->headerFile);
  CloseIfOpen(state_->textFile);
  CloseIfOpen(state_->indexFile);
}

void JamArea::AssignPath(const std::string& path) {
  state_->basePath = path.substr(0, std::min(path.size(), kJamMaxBasePath));
}

bool JamArea::AreaExists() { return FileExists(state_->basePath + ".JHR"); }

uint16_t JamArea::CreateArea(uint16_t, uint16_t) {
  const std::string& base = state_->basePath;
  size_t cut = base.size();
  while (cut > 0 && !platform::IsSeparator(base[cut - 1])) --cut;
  // A failure shows up when the first file cannot be written.
  if (cut > 0) MakeDirectoryPath(base.substr(0, cut));

  JamBaseHeader h;
  std::copy(kJamSignature, kJamSignature + 4, h.signature.begin());
  h.baseMsgNum = 1;
  h.dateCreated = static_cast<uint32_t>(PackedToSeconds(PackedNow()));
  h.passwordCrc = kJamNoCrc;
  uint8_t buf[kJamBaseHeaderSize];
  EncodeBaseHeader(h, buf);
  uint16_t code = WriteFileBlock(NameForNewFile(base + ".JHR"), buf, kJamBaseHeaderSize);
  for (const char* ext : {".JLR", ".JDT", ".JDX"}) {
    if (code != 0) break;
    code = WriteFileBlock(NameForNewFile(base + ext), nullptr, 0);
  }
  return code;
}

uint16_t JamArea::OpenArea() {
  JamState& s = *state_;
  // Opening again must not leak the handles of an earlier open.
  CloseIfOpen(s.headerFile);
  CloseIfOpen(s.textFile);
  CloseIfOpen(s.indexFile);
  s.lockDepth = 0;
  uint16_t code = 0;
  if (!AssignFile(s.headerFile, s.basePath + ".JHR") ||
      !AssignFile(s.textFile, s.basePath + ".JDT") ||
      !AssignFile(s.indexFile, s.basePath + ".JDX")) {
    code = lastIoError;
  }
  fileMode = kModeReadWriteDenyNone;
  if (code == 0 && !OpenRetry(s.headerFile, 1)) code = lastIoError;
  if (code == 0) code = ReadBaseHeader();
  if (code == 0 && !OpenRetry(s.textFile, 1)) code = lastIoError;
  if (code == 0 && !OpenRetry(s.indexFile, kJamIndexRecordSize)) code = lastIoError;
  s.cacheFirst = -10;
  s.cacheCount = 0;
  s.bufStart = -10;
  s.bufCount = 0;
  return code;
}

uint16_t JamArea::ReadBaseHeader() {
  uint8_t buf[kJamBaseHeaderSize];
  uint16_t code = SeekTo(state_->headerFile, 0);
  if (code == 0) code = ReadExactly(state_->headerFile, buf, kJamBaseHeaderSize);
  if (code == 0) DecodeBaseHeader(buf, &state_->baseHeader);
  return code;
}

uint16_t JamArea::CloseArea() {
  uint16_t first = 0;
  for (DosFile* f : {&state_->headerFile, &state_->textFile, &state_->indexFile}) {
    uint16_t code = CloseBoundFile(*f);
    if (first == 0) first = code;
  }
  state_->lockDepth = 0;
  return first;
}

bool JamArea::LockArea() {
  JamState& s = *state_;
  if (s.lockDepth == 0) {
    if (LockRegionRetry(s.headerFile, 0, 1) != 0) return false;
    // The counters must be the ones on disk now, not those of our last look.
    if (ReadBaseHeader() != 0) {
      // Never keep the lock of a change that will not happen.
      UnlockRegion(s.headerFile, 0, 1);
      return false;
    }
  }
  ++s.lockDepth;
  return true;
}

bool JamArea::UnlockArea() {
  JamState& s = *state_;
  if (s.lockDepth == 0) return false;
  --s.lockDepth;
  if (s.lockDepth > 0) return true;
  uint8_t buf[kJamBaseHeaderSize];
  EncodeBaseHeader(s.baseHeader, buf);
  uint16_t code = SeekTo(s.headerFile, 0);
  if (code == 0) code = WriteAll(s.headerFile, buf, kJamBaseHeaderSize);
  // Released whatever happened to the write, or the base stays locked.
  uint16_t unlock = UnlockRegion(s.headerFile, 0, 1);
  return code == 0 && unlock == 0;
}

int64_t JamArea::BaseNumber() const { return state_->baseHeader.baseMsgNum; }

int64_t JamArea::Highest() {
  uint32_t size = 0;
  SizeOf(state_->indexFile, &size);
  const int64_t highest = static_cast<int64_t>(size / kJamIndexRecordSize) + BaseNumber() - 1;
  // Message numbers are 32-bit; a damaged base number may put messages past
  // them. Those are out of reach, and one number stays free above the last
  // reachable message, so that stepping past it always ends a walk.
  constexpr int64_t kLastReachable = std::numeric_limits<int32_t>::max() - 1;
  return highest < kLastReachable ? highest : kLastReachable;
}

int32_t JamArea::HighestNumber() { return static_cast<int32_t>(Highest()); }

int32_t JamArea::ActiveCount() { return static_cast<int32_t>(state_->baseHeader.activeMsgs); }
int32_t JamArea::LastOrdinal() { return ActiveCount(); }
uint16_t JamArea::ReservedNumber() { return 0; }
void JamArea::SetMessageKind(uint8_t kind) { state_->messageKind = kind; }
int32_t JamArea::CurrentNumber() { return MessageNumber(); }
void JamArea::SetCurrentNumber(int32_t n) { state_->current = n; }
int32_t JamArea::TextPosition() { return state_->textPos; }
void JamArea::SetTextPosition(int32_t pos) { state_->textPos = pos; }

}  // namespace tarvo
