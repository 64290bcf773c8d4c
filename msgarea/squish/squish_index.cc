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
  uint32_t room = std::max<uint32_t>(capacity, uint32_t{indexAllocated} * 2u);
  room = std::min<uint32_t>(room, kSquishIndexLimit);
  indexTable.reset();
  indexRaw.reset();
  indexScratch.reset();
  indexAllocated = 0;
  indexKept = 0;
  indexTable.reset(new (std::nothrow) SquishIndexEntry[room]);
  indexRaw.reset(new (std::nothrow) uint8_t[room * kSquishIndexRecordSize]);
  indexScratch.reset(new (std::nothrow) uint8_t[room * kSquishIndexRecordSize]);
  if (!indexTable || !indexRaw || !indexScratch) {
    indexTable.reset();
    indexRaw.reset();
    indexScratch.reset();
    return kSqErrNoIndex;
  }
  indexAllocated = static_cast<uint16_t>(room);
  return 0;
}

// indexScratch holds the records just read. Those among the first trusted
// whose bytes are the same as in indexRaw are in the table already; every
// other one is decoded. indexScratch then becomes indexRaw.
void SquishArea::DecodeChangedRecords(uint16_t records, uint16_t trusted) {
  const uint8_t* fresh = indexScratch.get();
  const uint8_t* known = indexRaw.get();
  for (uint32_t start = 0; start < records; start += kCompareChunk) {
    uint32_t end = std::min<uint32_t>(start + kCompareChunk, records);
    size_t at = size_t{start} * kSquishIndexRecordSize;
    if (end <= trusted &&
        std::memcmp(fresh + at, known + at, (end - start) * kSquishIndexRecordSize) == 0) {
      continue;
    }
    for (uint32_t i = start; i < end; ++i) {
      indexTable[i] = DecodeIndexEntry(fresh + size_t{i} * kSquishIndexRecordSize);
    }
  }
  std::swap(indexRaw, indexScratch);
}

// The whole file is read on every load (another program may have changed
// any record since), but only records that differ from the last load or
// write are decoded again.
void SquishArea::LoadIndex() {
  uint16_t trusted = std::min<uint16_t>(indexKept, static_cast<uint16_t>(indexDirtyFrom - 1));
  indexLoadCode = platform::kErrReadPastEnd;
  viewCount = 0;
  indexCapacity = 0;
  indexRecords = 0;
  indexDirtyFrom = 1;
  int32_t size = indexOpen ? BoundFileSize(indexFile) : -1;
  uint32_t records = size > 0 ? static_cast<uint32_t>(size) / kSquishIndexRecordSize : 0;
  uint32_t capacity = std::min<uint32_t>(records + kSquishIndexGrowth, kSquishIndexLimit);
  if (capacity > indexAllocated) {
    trusted = 0;
    if (GrowIndexBuffers(capacity) != 0) {
      status_ = kSqErrNoIndex;
      indexLoadCode = kSqErrNoIndex;
      return;
    }
  }
  indexCapacity = static_cast<uint16_t>(capacity);
  if (!SeekFile(indexFile, 0)) {
    status_ = kSqErrIndexSeek;
    indexLoadCode = kSqErrIndexSeek;
    std::fill_n(indexTable.get(), capacity, SquishIndexEntry());
    indexKept = 0;
    return;
  }
  uint32_t got = 0;
  if (!ReadBlockRetry(indexFile, indexScratch.get(), capacity * kSquishIndexRecordSize, got)) {
    status_ = lastIoError;
    // Nothing may be concluded from an index that could not be read.
    indexLoadCode = lastIoError != 0 ? lastIoError : platform::kErrReadPastEnd;
    got = 0;
  } else {
    indexLoadCode = 0;
  }
  indexRecords = static_cast<uint16_t>(got / kSquishIndexRecordSize);
  indexFileRecords = indexRecords;
  indexDirtyFrom = static_cast<uint16_t>(indexRecords + 1);
  DecodeChangedRecords(indexRecords, trusted);
  indexKept = indexRecords;
  // Entries past the records read hold nothing.
  std::fill(indexTable.get() + indexRecords, indexTable.get() + capacity, SquishIndexEntry());
  viewCount = ViewCount();
}

// A change writes the index before the base header, so a change cut short
// can leave the counted records ending in a stretch that only repeats
// entries named before it (the old tail of an index that was closed up
// but not yet cut), or fewer records than the count (cut, but the header
// not yet written). Neither stretch names a message of its own.
uint16_t SquishArea::ViewCount() const {
  int32_t count = MessageCount();
  if (count <= 0 || !indexTable) return 0;
  uint16_t n = static_cast<uint16_t>(std::min<int32_t>(count, indexRecords));
  // Unique ids grow along the index; only where they do not can a stale
  // tail begin, so the common case costs one comparison.
  if (n < 2 || indexTable[n - 1].umsgid > indexTable[n - 2].umsgid) return n;
  std::map<uint32_t, uint16_t> seen;  // frame offset -> entries naming it
  for (uint16_t i = 0; i < n; ++i) ++seen[indexTable[i].frameOffset];
  uint16_t end = n;
  while (end > 1) {
    auto it = seen.find(indexTable[end - 1].frameOffset);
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
  if (!indexTable) return kSqErrNoIndex;
  uint16_t n = viewCount;
  if (n > indexRecords) return kSqErrDamaged;
  // The records before the first changed entry are on disk as they were
  // read; only the rest is written, then the file is cut behind the last
  // record (never emptied in between, for readers that do not lock). The
  // changed entries are encoded into indexRaw, whose earlier records
  // already hold the unchanged ones, so it encodes all n entries afterwards.
  uint16_t from = std::min<uint16_t>(indexDirtyFrom, static_cast<uint16_t>(n + 1));
  uint32_t changed = static_cast<uint32_t>(n - (from - 1));
  uint8_t* raw = indexRaw.get() + size_t{from - 1u} * kSquishIndexRecordSize;
  for (uint32_t i = 0; i < changed; ++i) {
    EncodeIndexEntry(indexTable[from - 1 + i], raw + size_t{i} * kSquishIndexRecordSize);
  }
  indexKept = std::min<uint16_t>(indexKept, static_cast<uint16_t>(from - 1));
  if (changed > 0) {
    if (!SeekFile(indexFile, (from - 1u) * kSquishIndexRecordSize)) return kSqErrIndexSeek;
    if (!WriteBlockRetry(indexFile, raw, changed * kSquishIndexRecordSize)) {
      return lastIoError != 0 ? lastIoError : platform::kErrWriteFault;
    }
    indexFileRecords = std::max(indexFileRecords, n);
  }
  if (indexFileRecords > n) {
    // After a write the position is behind the last record already.
    if (changed == 0 && !SeekFile(indexFile, n * kSquishIndexRecordSize)) return kSqErrIndexSeek;
    if (TruncateBoundFile(indexFile) != 0) return kSqErrIndexSeek;
    indexFileRecords = n;
  }
  uint16_t code = platform::FlushFile(indexFile.handle);
  if (code != 0) return code;
  indexKept = n;
  indexDirtyFrom = static_cast<uint16_t>(n + 1);
  return 0;
}

bool SquishArea::LockArea() {
  if (locked) return true;
  if (!dataOpen) {
    status_ = platform::kErrInvalidHandle;
    return false;
  }
  locked = LockRegionRetry(dataFile, 0, 1) == 0;
  ReadBaseHeader();
  LoadIndex();
  freeCacheLoaded = false;
  needReload = false;
  // Only the holder of the lock may bring the base back together.
  baseState = locked ? Reconcile() : 0;
  return locked;
}

// Every change writes its own records as it goes (squish_commit.cc), so
// letting go writes nothing: what is in memory is either on disk already
// or belongs to a change that did not complete.
bool SquishArea::UnlockArea() {
  if (!locked) return true;
  UnlockRegion(dataFile, 0, 1);
  locked = false;
  return true;
}

int32_t SquishArea::IndexFrameOffset() {
  if (indexPos < 1 || indexPos > EntryCount()) return -1;
  return static_cast<int32_t>(Entry(indexPos).frameOffset);
}

uint32_t SquishArea::IndexHash() {
  if (indexPos < 1 || indexPos > EntryCount()) return 0;
  return Entry(indexPos).hash;
}

int32_t SquishArea::HighestUmsgid() {
  int32_t highest = 0;
  for (uint16_t i = 1; i <= EntryCount(); ++i) highest = std::max(highest, Entry(i).umsgid);
  return highest;
}

}  // namespace tarvo
