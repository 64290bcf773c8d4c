// Per-user last-read records in .JLR.
#include "msgarea/jam/jam_area.h"

namespace tarvo {


namespace {
constexpr uint32_t kBatchRecords = 100;
}  // namespace

bool JamArea::OpenLastRead(BoundFile& file) {
  AssignFile(file, state_->basePath + ".JLR");
  const uint16_t code = OpenRetry(file, kModeReadWriteDenyNone);
  if (code != 0) status_ = code;
  return code == 0;
}

// The last record of the first batch that holds the user, or -1.
int32_t JamArea::FindLastReadRecord(BoundFile& file, uint32_t userId) {
  if (SeekFile(file, 0) != 0) return -1;
  uint8_t batch[kBatchRecords * kJamLastReadSize];
  int32_t first = 0;
  for (;;) {
    uint32_t got = 0;
    if (ReadBlockRetry(file, batch, sizeof batch, got) != 0) return -1;
    uint32_t records = got / static_cast<uint32_t>(kJamLastReadSize);
    int32_t match = -1;
    for (uint32_t i = 0; i < records; ++i) {
      JamLastRead r;
      DecodeLastRead(batch + i * kJamLastReadSize, &r);
      if (r.userId == userId) match = first + static_cast<int32_t>(i);
    }
    if (match >= 0) return match;
    if (records < kBatchRecords) return -1;
    first += static_cast<int32_t>(records);
  }
}

int32_t JamArea::LastReadFor(int32_t userId) {
  status_ = 0;
  BoundFile file;
  file.failures = StatusSink();
  if (!OpenLastRead(file)) return 0;
  int32_t answer = 0;
  int32_t r = FindLastReadRecord(file, static_cast<uint32_t>(userId));
  if (r >= 0) {
    uint8_t buf[kJamLastReadSize];
    uint16_t code =
        ReadBlockAt(file, static_cast<uint32_t>(r) * kJamLastReadSize, buf, kJamLastReadSize);
    if (code == 0) {
      JamLastRead rec;
      DecodeLastRead(buf, &rec);
      answer = static_cast<int32_t>(rec.highReadMsg);
    } else {
      status_ = code;
    }
  }
  uint16_t code = CloseBoundFile(file);
  if (status_ == 0) status_ = code;
  return answer;
}

void JamArea::StoreLastRead(int32_t userId, int32_t number) {
  status_ = 0;
  BoundFile file;
  file.failures = StatusSink();
  if (!OpenLastRead(file)) return;
  uint32_t id = static_cast<uint32_t>(userId);
  int32_t r = FindLastReadRecord(file, id);
  uint8_t buf[kJamLastReadSize];
  JamLastRead rec;
  uint32_t at = 0;
  uint16_t code = 0;
  if (r >= 0) {
    at = static_cast<uint32_t>(r) * kJamLastReadSize;
    code = ReadBlockAt(file, at, buf, kJamLastReadSize);
    if (code == 0) DecodeLastRead(buf, &rec);
  } else {
    // A new record goes behind the last whole one.
    uint32_t size = 0;
    code = BoundFileSize(file, &size);
    at = size - size % static_cast<uint32_t>(kJamLastReadSize);
    rec.userCrc = id;
    rec.userId = id;
  }
  rec.lastReadMsg = static_cast<uint32_t>(number);
  rec.highReadMsg = static_cast<uint32_t>(number);
  if (code == 0) {
    EncodeLastRead(rec, buf);
    code = WriteBlockAt(file, at, buf, kJamLastReadSize);
  }
  uint16_t close = CloseBoundFile(file);
  status_ = code != 0 ? code : close;
}

}  // namespace tarvo
