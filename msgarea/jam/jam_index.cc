// The window of .JDX records the area keeps in memory.
#include <algorithm>
#include <limits>

#include "msgarea/jam/jam_area.h"
#include "platform/file.h"

namespace tarvo {


uint16_t JamArea::ReloadIndexCache() {
  JamState& s = *state_;
  if (s.cacheFirst < 0) s.cacheFirst = 0;
  s.cacheCount = 0;
  uint64_t offset = static_cast<uint64_t>(s.cacheFirst) * kJamIndexRecordSize;
  // Beyond what a 32-bit file position reaches there are no records.
  if (offset > std::numeric_limits<uint32_t>::max()) return 0;
  uint16_t code = SeekFile(s.indexFile, static_cast<uint32_t>(offset));
  if (code != 0) return code;
  uint32_t got = 0;
  code = ReadBlockRetry(s.indexFile, indexCache_.get(), kJamIndexCacheRecords * kJamIndexRecordSize,
                        got);
  if (code != 0) return code;
  s.cacheCount = static_cast<uint16_t>(got / kJamIndexRecordSize);
  return 0;
}

// The record in the cache's slot back to its place in .JDX, made durable.
uint16_t JamArea::WriteIndexRecord(int32_t slot) {
  JamState& s = *state_;
  const uint64_t at = (static_cast<uint64_t>(s.cacheFirst) + static_cast<uint64_t>(slot)) *
                      kJamIndexRecordSize;
  uint16_t code =
      WriteBlockAt(s.indexFile, static_cast<uint32_t>(at),
                   indexCache_.get() + static_cast<size_t>(slot) * kJamIndexRecordSize,
                   kJamIndexRecordSize);
  if (code == 0) code = FlushBoundFile(s.indexFile);
  return code;
}

uint16_t JamArea::IndexLookup(int32_t* slot) {
  JamState& s = *state_;
  *slot = -1;
  int64_t k = static_cast<int64_t>(s.current) - BaseNumber();
  if (k < 0 || k > std::numeric_limits<int32_t>::max()) return 0;
  if (k < s.cacheFirst || k >= static_cast<int64_t>(s.cacheFirst) + s.cacheCount) {
    s.cacheFirst = static_cast<int32_t>(std::max<int64_t>(k - 30, 0));
    uint16_t code = ReloadIndexCache();
    if (code != 0) {
      status_ = code;
      return code;
    }
  }
  int64_t i = k - s.cacheFirst;
  if (i >= 0 && i < s.cacheCount) *slot = static_cast<int32_t>(i);
  return 0;
}

uint16_t JamArea::CurrentRecord(JamIndexRecord* rec, bool* found) {
  int32_t slot = -1;
  uint16_t code = IndexLookup(&slot);
  *found = code == 0 && slot >= 0;
  if (*found) DecodeIndexRecord(indexCache_.get() + slot * kJamIndexRecordSize, rec);
  return code;
}

bool JamArea::CurrentGone() {
  JamIndexRecord rec;
  bool found = false;
  CurrentRecord(&rec, &found);
  return !found || rec.Gone();
}

}  // namespace tarvo
