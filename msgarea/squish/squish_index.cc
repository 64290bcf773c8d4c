// The index in memory and on disk, and the base lock that brackets every
// change: the header and index are re-read when the lock is taken and
// written back when it is released.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

namespace {
// Records compared in one memcmp when the index is read again.
constexpr uint32_t kCompareChunk = 64;
}  // namespace

// The new size takes at least twice the old room, so that a base growing by
// one message per lock does not reallocate every time. Nothing decoded
// before survives a reallocation. 0 or kSqErrNoIndex.
uint16_t SquishArea::GrowIndexBuffers(uint32_t capacity) {
  uint32_t room = std::max<uint32_t>(capacity, uint32_t{indexAllocated_} * 2u);
  room = std::min<uint32_t>(room, kSquishIndexLimit);
  indexTable_.reset();
  indexRaw_.reset();
  indexScratch_.reset();
  indexAllocated_ = 0;
  indexKept_ = 0;
  indexTable_.reset(new (std::nothrow) SquishIndexEntry[room]);
  indexRaw_.reset(new (std::nothrow) uint8_t[room * kSquishIndexRecordSize]);
  indexScratch_.reset(new (std::nothrow) uint8_t[room * kSquishIndexRecordSize]);
  if (!indexTable_ || !indexRaw_ || !indexScratch_) {
    indexTable_.reset();
    indexRaw_.reset();
    indexScratch_.reset();
    return kSqErrNoIndex;
  }
  indexAllocated_ = static_cast<uint16_t>(room);
  return 0;
}

// indexScratch holds the records just read. Those among the first trusted
// whose bytes are the same as in indexRaw are in the table already; every
// other one is decoded. indexScratch then becomes indexRaw.
void SquishArea::DecodeChangedRecords(uint16_t records, uint16_t trusted) {
  const uint8_t* fresh = indexScratch_.get();
  const uint8_t* known = indexRaw_.get();
  for (uint32_t start = 0; start < records; start += kCompareChunk) {
    uint32_t end = std::min<uint32_t>(start + kCompareChunk, records);
    size_t at = size_t{start} * kSquishIndexRecordSize;
    if (end <= trusted &&
        std::memcmp(fresh + at, known + at, (end - start) * kSquishIndexRecordSize) == 0) {
      continue;
    }
    for (uint32_t i = start; i < end; ++i) {
      indexTable_[i] = DecodeIndexEntry(fresh + size_t{i} * kSquishIndexRecordSize);
    }
  }
  std::swap(indexRaw_, indexScratch_);
}

// The whole file is read on every load (another program may have changed
// any record since), but only records that differ from the last load or
// write are decoded again.
void SquishArea::LoadIndex() {
  uint16_t trusted = std::min<uint16_t>(indexKept_, static_cast<uint16_t>(indexDirtyFrom_ - 1));
  indexLoadCode_ = platform::kErrReadPastEnd;
  viewCount_ = 0;
  indexCapacity_ = 0;
  indexRecords_ = 0;
  indexDirtyFrom_ = 1;
  int32_t size = indexOpen_ ? BoundFileSize(indexFile_) : -1;
  uint32_t records = size > 0 ? static_cast<uint32_t>(size) / kSquishIndexRecordSize : 0;
  uint32_t capacity = std::min<uint32_t>(records + kSquishIndexGrowth, kSquishIndexLimit);
  if (capacity > indexAllocated_) {
    trusted = 0;
    if (GrowIndexBuffers(capacity) != 0) {
      status_ = kSqErrNoIndex;
      indexLoadCode_ = kSqErrNoIndex;
      return;
    }
  }
  indexCapacity_ = static_cast<uint16_t>(capacity);
  if (!SeekFile(indexFile_, 0)) {
    status_ = kSqErrIndexSeek;
    indexLoadCode_ = kSqErrIndexSeek;
    std::fill_n(indexTable_.get(), capacity, SquishIndexEntry());
    indexKept_ = 0;
    return;
  }
  uint32_t got = 0;
  if (!ReadBlockRetry(indexFile_, indexScratch_.get(), capacity * kSquishIndexRecordSize, got)) {
    status_ = lastIoError;
    // Nothing may be concluded from an index that could not be read.
    indexLoadCode_ = lastIoError != 0 ? lastIoError : platform::kErrReadPastEnd;
    got = 0;
  } else {
    indexLoadCode_ = 0;
  }
  indexRecords_ = static_cast<uint16_t>(got / kSquishIndexRecordSize);
  indexFileRecords_ = indexRecords_;
  indexDirtyFrom_ = static_cast<uint16_t>(indexRecords_ + 1);
  DecodeChangedRecords(indexRecords_, trusted);
  indexKept_ = indexRecords_;
  // Entries past the records read hold nothing.
  std::fill(indexTable_.get() + indexRecords_, indexTable_.get() + capacity, SquishIndexEntry());
  viewCount_ = ViewCount();
}

// A change writes the index before the base header, so a change cut short
// can leave the counted records ending in a stretch that only repeats
// entries named before it (the old tail of an index that was closed up
// but not yet cut), or fewer records than the count (cut, but the header
// not yet written). Neither stretch names a message of its own.
uint16_t SquishArea::ViewCount() const {
  int32_t count = MessageCount();
  if (count <= 0 || !indexTable_) return 0;
  uint16_t n = static_cast<uint16_t>(std::min<int32_t>(count, indexRecords_));
  // Unique ids grow along the index; only where they do not can a stale
  // tail begin, so the common case costs one comparison.
  if (n < 2 || indexTable_[n - 1].umsgid > indexTable_[n - 2].umsgid) return n;
  std::map<uint32_t, uint16_t> seen;  // frame offset -> entries naming it
  for (uint16_t i = 0; i < n; ++i) ++seen[indexTable_[i].frameOffset];
  uint16_t end = n;
  while (end > 1) {
    auto it = seen.find(indexTable_[end - 1].frameOffset);
    if (it->second < 2) break;  // named only here: a message of its own
    --it->second;
    --end;
  }
  return end;
}

void SquishArea::WriteIndex() {
  uint16_t code = WriteIndexCode();
  if (code != 0) status_ = code;
}

// Writes the entries from the first changed one to viewCount, cuts the file
// behind them when it holds more, and makes the index durable.
uint16_t SquishArea::WriteIndexCode() {
  if (!indexTable_) return kSqErrNoIndex;
  uint16_t n = viewCount_;
  if (n > indexRecords_) return kSqErrDamaged;
  // The records before the first changed entry are on disk as they were
  // read; only the rest is written, then the file is cut behind the last
  // record (never emptied in between, for readers that do not lock). The
  // changed entries are encoded into indexRaw, whose earlier records
  // already hold the unchanged ones, so it encodes all n entries afterwards.
  uint16_t from = std::min<uint16_t>(indexDirtyFrom_, static_cast<uint16_t>(n + 1));
  uint32_t changed = static_cast<uint32_t>(n - (from - 1));
  uint8_t* raw = indexRaw_.get() + size_t{from - 1u} * kSquishIndexRecordSize;
  for (uint32_t i = 0; i < changed; ++i) {
    EncodeIndexEntry(indexTable_[from - 1 + i], raw + size_t{i} * kSquishIndexRecordSize);
  }
  indexKept_ = std::min<uint16_t>(indexKept_, static_cast<uint16_t>(from - 1));
  if (changed > 0) {
    if (!SeekFile(indexFile_, (from - 1u) * kSquishIndexRecordSize)) return kSqErrIndexSeek;
    if (!WriteBlockRetry(indexFile_, raw, changed * kSquishIndexRecordSize)) {
      return lastIoError != 0 ? lastIoError : platform::kErrWriteFault;
    }
    indexFileRecords_ = std::max(indexFileRecords_, n);
  }
  if (indexFileRecords_ > n) {
    // After a write the position is behind the last record already.
    if (changed == 0 && !SeekFile(indexFile_, n * kSquishIndexRecordSize)) return kSqErrIndexSeek;
    if (TruncateBoundFile(indexFile_) != 0) return kSqErrIndexSeek;
    indexFileRecords_ = n;
  }
  uint16_t code = platform::FlushFile(indexFile_.handle);
  if (code != 0) return code;
  indexKept_ = n;
  indexDirtyFrom_ = static_cast<uint16_t>(n + 1);
  return 0;
}

bool SquishArea::LockArea() {
  if (locked_) return true;
  if (!dataOpen_) {
    status_ = platform::kErrInvalidHandle;
    return false;
  }
  locked_ = LockRegionRetry(dataFile_, 0, 1) == 0;
  ReadBaseHeader();
  LoadIndex();
  freeCacheLoaded_ = false;
  needReload_ = false;
  // Only the holder of the lock may bring the base back together.
  baseState_ = locked_ ? Reconcile() : 0;
  return locked_;
}

// Every change writes its own records as it goes (squish_commit.cc), so
// letting go writes nothing: what is in memory is either on disk already
// or belongs to a change that did not complete.
bool SquishArea::UnlockArea() {
  if (!locked_) return true;
  UnlockRegion(dataFile_, 0, 1);
  locked_ = false;
  return true;
}

int32_t SquishArea::IndexFrameOffset() {
  if (indexPos_ < 1 || indexPos_ > EntryCount()) return -1;
  return static_cast<int32_t>(Entry(indexPos_).frameOffset);
}

uint32_t SquishArea::IndexHash() {
  if (indexPos_ < 1 || indexPos_ > EntryCount()) return 0;
  return Entry(indexPos_).hash;
}

int32_t SquishArea::HighestUmsgid() {
  int32_t highest = 0;
  for (uint16_t i = 1; i <= EntryCount(); ++i) highest = std::max(highest, Entry(i).umsgid);
  return highest;
}

}  // namespace tarvo
