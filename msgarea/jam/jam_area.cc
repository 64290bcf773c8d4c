// Construction, the four files, the area lock and the counts.
#include "msgarea/jam/jam_area.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "common/file_services.h"
#include "common/replace_file.h"
#include "msgarea/jam/jam_dates.h"
#include "platform/clock.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

namespace {

// The name to create a missing base file under: an existing file keeps its
// own name; a new one gets its last component in lower case, which is what
// the other programs sharing the base look for.
std::string NameForNewFile(const std::string& path) {
  if (FileExists(path)) return path;
  std::string dir = DirectoryPart(path);
  return dir + LowerText(path.substr(dir.size()));
}

uint16_t CloseIfOpen(BoundFile& file) {
  return file.IsOpen() ? CloseBoundFile(file) : 0;
}

// How long an open waits for a base that another program is creating:
// tries, each after the pause of a lock retry.
constexpr int kOpenTries = 50;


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
  // Every file of the base notes its failures in the area's status.
  JamState& s = *area->state_;
  for (BoundFile* f : {&s.headerFile, &s.textFile, &s.indexFile, &s.spillFile}) {
    f->failures = area->StatusSink();
  }
  area->state_->cacheFirst = -30;
  area->state_->cacheCount = 0;
  area->lineOpen = false;
  return area;
}

// The files close with the state that owns them, the spill file first; a
// region lock still held goes with .JHR.
JamArea::~JamArea() = default;

void JamArea::AssignPath(const std::string& path) {
  state_->basePath = path.substr(0, std::min(path.size(), kJamMaxBasePath));
}

bool JamArea::AreaExists() { return FileExists(state_->basePath + ".JHR"); }

// A base is there once its .JHR is: the empty companion files come first,
// each created only when missing, and the header file appears last, whole.
// Two programs creating one base at once thus end with one base that both
// use; an existing base is never written over.
uint16_t JamArea::CreateArea(uint16_t, uint16_t) {
  const std::string& base = state_->basePath;
  // A base without a name of its own would put hidden files beside it.
  if (BasePathProblem(base) != nullptr) return platform::kErrAccessDenied;
  const std::string dir = DirectoryPart(base);
  // The directories made for the base must survive a power cut with it.
  uint16_t code = MakeDirectoryPathFlushed(dir);

  JamBaseHeader h;
  std::copy(kJamSignature, kJamSignature + 4, h.signature.begin());
  h.baseMsgNum = 1;
  h.dateCreated = static_cast<uint32_t>(PackedToSeconds(PackedNow()));
  h.passwordCrc = kJamNoCrc;
  uint8_t buf[kJamBaseHeaderSize];
  EncodeBaseHeader(h, buf);
  for (const char* ext : {".JLR", ".JDT", ".JDX"}) {
    if (code != 0) break;
    code = WriteFileBlock(NameForNewFile(base + ext), nullptr, 0);
  }
  // Their names must survive a power cut before the base can appear.
  if (code == 0) code = platform::FlushDirectory(dir);
  // The header file comes last, whole, and never over an existing one:
  // another program that created the base meanwhile has won, and its base
  // is the one to use.
  if (code == 0) {
    code = WriteNewFile(NameForNewFile(base + ".JHR"), [&buf](platform::Handle handle) {
      return platform::WriteFile(handle, buf, kJamBaseHeaderSize);
    });
    if (code == platform::kErrFileExists) code = 0;
  }
  return code;
}

// A base that another program is still creating may lack its header or a
// companion file for a moment; the open waits for it rather than fail. A
// missing .JHR is no base at all and fails at once.
uint16_t JamArea::OpenArea() {
  JamState& s = *state_;
  uint16_t code = 0;
  for (int tries = 1;; ++tries) {
    // Opening again must not leak the handles of an earlier open.
    CloseIfOpen(s.headerFile);
    CloseIfOpen(s.textFile);
    CloseIfOpen(s.indexFile);
    ForgetAreaLock();
    s.countsKnown = false;
    code = 0;
    bool incomplete = false;
    AssignFile(s.headerFile, s.basePath + ".JHR");
    AssignFile(s.textFile, s.basePath + ".JDT");
    AssignFile(s.indexFile, s.basePath + ".JDX");
    code = OpenRetry(s.headerFile, kModeReadWriteDenyNone);
    if (code == 0) {
      code = ReadBaseHeader();
      incomplete = code == platform::kErrReadPastEnd;
    }
    if (code == 0) code = OpenRetry(s.textFile, kModeReadWriteDenyNone);
    if (code == 0) code = OpenRetry(s.indexFile, kModeReadWriteDenyNone);
    if (code == platform::kErrFileNotFound) incomplete = true;
    if (!incomplete || tries >= kOpenTries) break;
    platform::Delay(kLockRetryDelay);
  }
  s.cacheFirst = -10;
  s.cacheCount = 0;
  s.bufStart = -10;
  s.bufCount = 0;
  return code;
}

uint16_t JamArea::ReadBaseHeader() {
  uint8_t buf[kJamBaseHeaderSize];
  uint16_t code = ReadBlockAt(state_->headerFile, 0, buf, kJamBaseHeaderSize);
  if (code == 0) DecodeBaseHeader(buf, &state_->baseHeader);
  return code;
}

uint16_t JamArea::CloseArea() {
  uint16_t first = 0;
  for (BoundFile* f : {&state_->headerFile, &state_->textFile, &state_->indexFile}) {
    uint16_t code = CloseBoundFile(*f);
    if (first == 0) first = code;
  }
  ForgetAreaLock();
  return first;
}

uint16_t JamArea::TakeAreaLock() {
  JamState& s = *state_;
  if (uint16_t code = LockRegionRetry(s.headerFile, 0, 1)) return code;
  // The counters must be the ones on disk now, not those of our last look.
  if (uint16_t code = ReadBaseHeader()) {
    // Never keep the lock of a change that will not happen.
    UnlockRegion(s.headerFile, 0, 1);
    return code;
  }
  return 0;
}

// Every change writes the base header itself before it answers, so all
// that is left here is the lock.
bool JamArea::ReleaseAreaLock() { return UnlockRegion(state_->headerFile, 0, 1) == 0; }

uint16_t JamArea::WriteBaseHeader() {
  JamState& s = *state_;
  uint8_t buf[kJamBaseHeaderSize];
  EncodeBaseHeader(s.baseHeader, buf);
  uint16_t code = WriteBlockAt(s.headerFile, 0, buf, kJamBaseHeaderSize);
  if (code == 0) code = FlushBoundFile(s.headerFile);
  return code;
}

void JamArea::RememberCounts() {
  JamState& s = *state_;
  uint32_t size = 0;
  s.countsKnown = BoundFileSize(s.indexFile, &size) == 0;
  s.knownRecords = size / static_cast<uint32_t>(kJamIndexRecordSize);
  s.knownActive = s.baseHeader.activeMsgs;
  s.knownMod = s.baseHeader.modCounter;
}

// A program that stopped between an index record and the base header that
// counts it (or that failed to write the base header) leaves the active
// count off by the messages it did not count. The live index records tell
// at a glance whether the count can be right; only when they differ from
// it are the headers read as well, to count the messages not deleted.
uint16_t JamArea::CheckCounters() {
  JamState& s = *state_;
  uint32_t size = 0;
  uint16_t code = BoundFileSize(s.indexFile, &size);
  if (code != 0) return code;
  const JamBaseHeader& b = s.baseHeader;
  if (s.countsKnown && size / kJamIndexRecordSize == s.knownRecords &&
      b.activeMsgs == s.knownActive && b.modCounter == s.knownMod) {
    return 0;  // as this object left it
  }
  uint32_t live = 0;
  code = CountActive(false, &live);
  if (code != 0) return code;
  if (live == b.activeMsgs) {
    RememberCounts();
    return 0;
  }
  uint32_t active = 0;
  code = CountActive(true, &active);
  // Written with the change that follows; remembered once it is on disk.
  if (code == 0) s.baseHeader.activeMsgs = active;
  return code;
}

// The index records that name a header; with readHeaders only those whose
// header is there whole and not marked deleted. Both files are read in
// large blocks: the headers of a base lie mostly in index order.
uint16_t JamArea::CountActive(bool readHeaders, uint32_t* active) {
  JamState& s = *state_;
  constexpr uint32_t kBlock = 65536;
  *active = 0;
  std::unique_ptr<uint8_t[]> records(new (std::nothrow) uint8_t[kBlock]);
  std::unique_ptr<uint8_t[]> window(readHeaders ? new (std::nothrow) uint8_t[kBlock] : nullptr);
  if (!records || (readHeaders && !window)) return platform::kErrNoMemory;
  uint32_t windowStart = 0;
  uint32_t windowCount = 0;
  uint16_t code = SeekFile(s.indexFile, 0);
  while (code == 0) {
    uint32_t got = 0;
    if (uint16_t failed = ReadBlockRetry(s.indexFile, records.get(), kBlock, got)) return failed;
    constexpr uint32_t kRecord = kJamIndexRecordSize;
    got -= got % kRecord;
    if (got == 0) break;
    if (!readHeaders) {
      // A record is gone when its header offset has the top bit set: the
      // top bit of the record's last byte, the offset being little-endian.
      // Counted byte by byte, which is fast enough for every save.
      uint32_t live = 0;
      for (uint32_t i = kRecord - 1; i < got; i += kRecord) live += (records[i] & 0x80u) == 0;
      *active += live;
      continue;
    }
    for (uint32_t i = 0; i < got && code == 0; i += kRecord) {
      JamIndexRecord rec;
      DecodeIndexRecord(records.get() + i, &rec);
      if (rec.Gone()) continue;
      const uint32_t at = rec.hdrOffset;
      if (at < kJamBaseHeaderSize) continue;
      if (at < windowStart || at - windowStart + kJamMsgHeaderSize > windowCount) {
        windowStart = at;
        code = SeekFile(s.headerFile, at);
        if (code == 0) code = ReadBlockRetry(s.headerFile, window.get(), kBlock, windowCount);
        if (code != 0 || windowCount < kJamMsgHeaderSize) {
          windowCount = 0;
          continue;  // no whole header there
        }
      }
      JamMsgHeader h;
      DecodeMsgHeader(window.get() + (at - windowStart), &h);
      if (std::equal(h.signature.begin(), h.signature.end(), kJamSignature) &&
          (h.attribute & kJamDeleted) == 0) {
        ++*active;
      }
    }
  }
  return code;
}

int64_t JamArea::BaseNumber() const { return state_->baseHeader.baseMsgNum; }

int64_t JamArea::Highest() {
  uint32_t size = 0;
  BoundFileSize(state_->indexFile, &size);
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
