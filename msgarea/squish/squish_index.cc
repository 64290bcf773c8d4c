// The index in memory and on disk, and the base lock that brackets every
// change. Taking the lock reads the base header and the few index records a
// change needs; readers, and the changes that close the index up, read it
// whole.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "common/encoding.h"
#include "common/replace_file.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

namespace {
// Records read or written in one block.
constexpr uint32_t kRecordChunk = 4096;
}  // namespace

// The room grows at least twofold, so that a base growing by one message at
// a time does not reallocate every time; what the table held is kept.
bool SquishArea::EnsureTableRoom(uint32_t n) {
  if (n <= tableRoom_) return true;
  uint32_t room = std::max<uint32_t>(n, tableRoom_ > UINT32_MAX / 2 ? UINT32_MAX : tableRoom_ * 2);
  std::unique_ptr<SquishIndexEntry[]> table(new (std::nothrow) SquishIndexEntry[room]);
  if (!table) return false;
  if (indexTable_) std::copy(indexTable_.get(), indexTable_.get() + tableRoom_, table.get());
  indexTable_ = std::move(table);
  tableRoom_ = room;
  return true;
}

SquishIndexEntry& SquishArea::Entry(uint32_t n) {
  if (indexView_ == IndexView::kWhole) return indexTable_[n - 1];
  auto it = indexTail_.find(n);
  if (it != indexTail_.end()) return it->second;
  // Not read since the lock: read now, unless it lies past the file's
  // records (an entry being added). A failed read leaves it empty and
  // stops the change (indexLoadCode).
  if (n <= indexRecords_) ReadIndexRecords(n, 1);
  return indexTail_[n];
}

uint32_t SquishArea::EntryCount() {
  EnsureWholeIndex();
  return viewCount_;
}

void SquishArea::EnsureWholeIndex() {
  if (indexView_ != IndexView::kWhole) LoadIndex();
}

uint16_t SquishArea::ReadIndexRecords(uint32_t first, uint32_t count) {
  uint8_t raw[2 * kSquishIndexRecordSize];
  uint16_t code = 0;
  uint32_t got = 0;
  if (count == 0 || count > 2 || first == 0) return 0;
  if (!indexOpen_ || SeekFile(indexFile_, (first - 1) * kSquishIndexRecordSize) != 0) {
    code = squish::kIndexSeek;
  } else if ((code = ReadBlockRetry(indexFile_, raw, count * kSquishIndexRecordSize, got)) != 0) {
    // the read's own number
  } else if (got < count * kSquishIndexRecordSize) {
    code = platform::kErrReadPastEnd;
  }
  if (code != 0) {
    status_ = code;
    if (indexLoadCode_ == 0) indexLoadCode_ = code;
    return code;
  }
  for (uint32_t i = 0; i < count; ++i) {
    indexTail_[first + i] = DecodeIndexEntry(raw + size_t{i} * kSquishIndexRecordSize);
  }
  return 0;
}

void SquishArea::LoadIndexTail() {
  indexView_ = IndexView::kTail;
  indexTail_.clear();
  indexLoadCode_ = 0;
  uint32_t size = 0;
  if (!indexOpen_ || BoundFileSize(indexFile_, &size) != 0) {
    indexLoadCode_ = platform::kErrReadPastEnd;
    size = 0;
  }
  indexRecords_ = size / kSquishIndexRecordSize;
  indexFileRecords_ = indexRecords_;
  indexDirtyFrom_ = indexRecords_ + 1;
  viewCount_ = ViewCount();
}

// The whole file is read (another program may have changed any record
// since), in blocks, into a table that keeps its room from one load to the
// next.
void SquishArea::LoadIndex() {
  indexView_ = IndexView::kWhole;
  indexTail_.clear();
  indexLoadCode_ = 0;
  indexRecords_ = 0;
  viewCount_ = 0;
  uint32_t size = 0;
  FollowIndexFile();
  if (indexOpen_) BoundFileSize(indexFile_, &size);  // 0 when it cannot be had
  uint32_t records = size / kSquishIndexRecordSize;
  if (!EnsureTableRoom(records)) {
    status_ = squish::kNoIndex;
    indexLoadCode_ = squish::kNoIndex;
    indexView_ = IndexView::kNone;
    return;
  }
  if (!indexOpen_ || SeekFile(indexFile_, 0) != 0) {
    status_ = squish::kIndexSeek;
    indexLoadCode_ = squish::kIndexSeek;
  }
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[kRecordChunk * kSquishIndexRecordSize]);
  if (!raw) {
    status_ = squish::kNoIndex;
    indexLoadCode_ = squish::kNoIndex;
  }
  // Records that were appended since the size was taken wait for the next load.
  while (indexLoadCode_ == 0 && indexRecords_ < records) {
    uint32_t want = std::min(kRecordChunk, records - indexRecords_);
    uint32_t got = 0;
    if (uint16_t code = ReadBlockRetry(indexFile_, raw.get(), want * kSquishIndexRecordSize, got)) {
      status_ = code;
      // Nothing may be concluded from an index that could not be read.
      indexLoadCode_ = code;
      indexRecords_ = 0;
      break;
    }
    uint32_t whole = got / kSquishIndexRecordSize;
    for (uint32_t i = 0; i < whole; ++i) {
      indexTable_[indexRecords_ + i] = DecodeIndexEntry(raw.get() + size_t{i} * kSquishIndexRecordSize);
    }
    indexRecords_ += whole;
    if (whole < want) break;  // the file was cut meanwhile
  }
  indexFileRecords_ = indexRecords_;
  indexDirtyFrom_ = indexRecords_ + 1;
  viewCount_ = ViewCount();
}

// A change writes the index before the base header, so a change cut short
// can leave the counted records ending in a stretch that only repeats
// entries named before it (the old tail of an index that was closed up
// but not yet cut), or fewer records than the count (cut, but the header
// not yet written). Neither stretch names a message of its own.
uint32_t SquishArea::ViewCount() {
  int32_t count = MessageCount();
  if (count <= 0 || indexLoadCode_ != 0) return 0;
  uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), indexRecords_);
  if (n == 0) return 0;
  if (indexView_ == IndexView::kTail && ReadIndexRecords(n > 1 ? n - 1 : 1, n > 1 ? 2 : 1) != 0) {
    return 0;
  }
  // Unique ids grow along the index; only where they do not can a stale
  // tail begin, so the common case costs one comparison.
  if (n < 2 || Entry(n).umsgid > Entry(n - 1).umsgid) return n;
  if (indexView_ != IndexView::kWhole) {
    LoadIndex();  // sets the view itself
    return viewCount_;
  }
  std::map<uint32_t, uint32_t> seen;  // frame offset -> entries naming it
  for (uint32_t i = 0; i < n; ++i) ++seen[indexTable_[i].frameOffset];
  uint32_t end = n;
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
// behind them when it holds more, and makes the index durable. The records
// before the first changed entry are on disk as they were read; only the
// rest is written, then the file is cut behind the last record (never
// emptied in between, for readers that do not lock).
uint16_t SquishArea::WriteIndexCode() {
  const uint32_t n = viewCount_;
  if (n > indexRecords_) return squish::kDamaged;
  const uint32_t from = std::min(indexDirtyFrom_, n + 1);
  // Records that are on disk already change, or the file is cut: the index
  // is written whole under a new name (the whole table is in memory then).
  if (indexView_ == IndexView::kWhole && (from <= indexFileRecords_ || indexFileRecords_ > n)) {
    return ReplaceIndexCode(n);
  }
  uint8_t raw[kRecordChunk * kSquishIndexRecordSize / 8];
  constexpr uint32_t kChunk = sizeof raw / kSquishIndexRecordSize;
  bool wrote = false;
  for (uint32_t at = from; at <= n;) {
    uint32_t count = std::min(kChunk, n + 1 - at);
    for (uint32_t i = 0; i < count; ++i) {
      EncodeIndexEntry(Entry(at + i), raw + size_t{i} * kSquishIndexRecordSize);
    }
    if (!wrote && SeekFile(indexFile_, (at - 1) * kSquishIndexRecordSize) != 0) {
      return squish::kIndexSeek;
    }
    if (uint16_t code = WriteBlockRetry(indexFile_, raw, count * kSquishIndexRecordSize)) {
      return code;
    }
    wrote = true;
    at += count;
  }
  if (wrote) indexFileRecords_ = std::max(indexFileRecords_, n);
  if (indexFileRecords_ > n) {
    // After a write the position is behind the last record already.
    if (!wrote && SeekFile(indexFile_, n * kSquishIndexRecordSize) != 0) return squish::kIndexSeek;
    if (TruncateBoundFile(indexFile_) != 0) return squish::kIndexSeek;
    indexFileRecords_ = n;
  }
  uint16_t code = FlushBoundFile(indexFile_);
  if (code != 0) return code;
  indexDirtyFrom_ = n + 1;
  return 0;
}

uint16_t SquishArea::ReplaceIndexCode(uint32_t n) {
  const ReplaceOutcome outcome =
      WriteFileReplacing(FileNameFor(".SQI"), [&](platform::Handle out) -> uint16_t {
        uint8_t raw[kRecordChunk * kSquishIndexRecordSize / 8];
        constexpr uint32_t kChunk = sizeof raw / kSquishIndexRecordSize;
        for (uint32_t at = 1; at <= n;) {
          const uint32_t count = std::min(kChunk, n + 1 - at);
          for (uint32_t i = 0; i < count; ++i) {
            EncodeIndexEntry(Entry(at + i), raw + size_t{i} * kSquishIndexRecordSize);
          }
          if (uint16_t code = platform::WriteFile(out, raw, count * kSquishIndexRecordSize)) {
            return code;
          }
          at += count;
        }
        return 0;
      });
  if (outcome.error != 0) return outcome.error;
  indexFileRecords_ = n;
  indexDirtyFrom_ = n + 1;
  return FollowIndexFile();
}

// An index that could not be opened again is tried once more at the next
// lock.
uint16_t SquishArea::FollowIndexFile() {
  if (!dataOpen_) return 0;  // a closed base opens nothing
  if (indexOpen_ && platform::IsFileNamed(indexFile_.handle(), FileNameFor(".SQI"))) return 0;
  CloseIndexFile();
  return OpenIndexFile();
}

uint16_t SquishArea::LockBase() {
  if (!dataOpen_) {
    status_ = platform::kErrInvalidHandle;
    return status_;
  }
  const uint16_t code = LockRegionRetry(dataFile_, 0, 1);
  const bool locked = code == 0;
  FollowIndexFile();
  ReadBaseHeader();
  LoadIndexTail();
  freeCacheLoaded_ = false;
  needReload_ = false;
  // Only the holder of the lock may bring the base back together.
  baseState_ = locked ? Reconcile() : 0;
  return code;
}

// Every change writes its own records as it goes (squish_commit.cc), so
// letting go writes nothing: what is in memory is either on disk already
// or belongs to a change that did not complete.
bool SquishArea::ReleaseAreaLock() {
  UnlockRegion(dataFile_, 0, 1);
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
  for (uint32_t i = 1; i <= EntryCount(); ++i) highest = std::max(highest, Entry(i).umsgid);
  return highest;
}

}  // namespace tarvo
