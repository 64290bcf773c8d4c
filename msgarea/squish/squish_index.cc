// The index in memory and on disk, and the base lock that brackets every
// change: the header and index are re-read when the lock is taken and
// written back when it is released.
#include <algorithm>
#include <new>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"

namespace tarvo {

void SquishArea::LoadIndex() {
  indexTable.reset();
  indexCapacity = 0;
  indexRecords = 0;
  indexDirtyFrom = 1;
  int32_t size = indexOpen ? BoundFileSize(indexFile) : -1;
  uint32_t records = size > 0 ? static_cast<uint32_t>(size) / kSquishIndexRecordSize : 0;
  uint32_t capacity = std::min<uint32_t>(records + kSquishIndexGrowth, kSquishIndexLimit);
  indexTable.reset(new (std::nothrow) SquishIndexEntry[capacity]);
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[capacity * kSquishIndexRecordSize]);
  if (!indexTable || !raw) {
    indexTable.reset();
    status = kSqErrNoIndex;
    return;
  }
  indexCapacity = static_cast<uint16_t>(capacity);
  if (!SeekFile(indexFile, 0)) {
    status = kSqErrIndexSeek;
    return;
  }
  uint32_t got = 0;
  if (!ReadBlockRetry(indexFile, raw.get(), capacity * kSquishIndexRecordSize, got)) {
    status = lastIoError;
  }
  indexRecords = static_cast<uint16_t>(got / kSquishIndexRecordSize);
  indexDirtyFrom = static_cast<uint16_t>(indexRecords + 1);
  for (uint16_t i = 0; i < indexRecords; ++i) {
    indexTable[i] = DecodeIndexEntry(raw.get() + size_t{i} * kSquishIndexRecordSize);
  }
}

void SquishArea::WriteIndex() {
  if (!indexTable) {
    status = kSqErrNoIndex;
    return;
  }
  // Entries that were never read (a short index, a count beyond what this
  // area can hold) would replace the file's records with zeros.
  int32_t n = MessageCount();
  if (n < 0 || n > indexRecords) {
    status = kSqErrDamaged;
    return;
  }
  // The records before the first changed entry are on disk as they were
  // read at lock time; only the rest is written, then the file is cut behind
  // the last record (never emptied in between, for readers that do not lock).
  uint16_t from = std::min<uint16_t>(indexDirtyFrom, static_cast<uint16_t>(n + 1));
  uint32_t changed = static_cast<uint32_t>(n - (from - 1));
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[changed * kSquishIndexRecordSize + 1]);
  if (!raw) {
    status = kSqErrNoIndex;
    return;
  }
  for (uint32_t i = 0; i < changed; ++i) {
    EncodeIndexEntry(indexTable[from - 1 + i], raw.get() + i * kSquishIndexRecordSize);
  }
  if (!SeekFile(indexFile, (from - 1u) * kSquishIndexRecordSize)) {
    status = kSqErrIndexSeek;
    return;
  }
  if (changed > 0 && !WriteBlockRetry(indexFile, raw.get(), changed * kSquishIndexRecordSize)) {
    status = lastIoError;
    return;
  }
  if (TruncateBoundFile(indexFile) != 0) {
    status = kSqErrIndexSeek;
    return;
  }
  indexDirtyFrom = static_cast<uint16_t>(n + 1);
}

bool SquishArea::LockArea() {
  if (locked) return true;
  if (!dataOpen) {
    status = platform::kErrInvalidHandle;
    return false;
  }
  locked = LockRegionRetry(dataFile, 0, 1) == 0;
  ReadBaseHeader();
  LoadIndex();
  freeCacheLoaded = false;
  return locked;
}

bool SquishArea::UnlockArea() {
  if (!locked) return true;
  // A header that could not be read at lock time is not written back.
  if (baseHeaderOk) {
    WriteBaseHeader();
    WriteIndex();
  }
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
