// Last-read numbers in the .SQL file: one signed 32-bit number per user
// index; numbers beyond the end of the file read as 0.
#include <cstdint>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

namespace {
// End of user u's record, or 0 when it lies beyond what a file offset holds.
int32_t RecordEnd(int32_t userId) {
  if (userId < 0) return 0;
  int64_t end = int64_t{userId} * 4 + 4;
  return end > INT32_MAX ? 0 : static_cast<int32_t>(end);
}
}  // namespace

int32_t SquishArea::LastReadFor(int32_t userId) {
  int32_t end = RecordEnd(userId);
  if (end == 0) return 0;
  std::string name = FileNameFor(".SQL");
  if (FileSizeByName(name) < end) return 0;
  uint8_t raw[4];
  if (ReadFileBlockAt(name, raw, 4, static_cast<uint32_t>(end - 4)) != 0) return 0;
  return GetS32(raw);
}

void SquishArea::StoreLastRead(int32_t userId, int32_t number) {
  int32_t end = RecordEnd(userId);
  if (end == 0) return;
  std::string name = FileNameFor(".SQL");
  if (FileSizeByName(name) < end) {
    uint16_t code = ExtendFile(name, end);
    if (code != 0) {
      status_ = code;
      return;
    }
  }
  uint8_t raw[4];
  PutS32(raw, number);
  uint16_t code = WriteFileBlockAt(name, raw, 4, static_cast<uint32_t>(end - 4));
  if (code != 0) status_ = code;
}

}  // namespace tarvo
