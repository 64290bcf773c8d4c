#include "report/work_file.h"

#include "common/encoding.h"
#include "common/file_services.h"
#include "platform/errors.h"

namespace tarvo {

WorkFile::~WorkFile() { Close(); }

void WorkFile::Close() {
  if (handle_ == platform::kNoHandle) return;
  platform::CloseFile(handle_);
  handle_ = platform::kNoHandle;
}

uint16_t WorkFile::Create() {
  Close();
  // The run before deletes the file while it holds the lock, so a lock
  // won on a file that has lost its name is worth nothing: open the new
  // one and wait again. Each such turn means another run has finished.
  for (int turn = 0; turn < 1000; ++turn) {
    DosFile file;
    AssignFile(file, kWorkFileName);
    uint16_t rc = platform::CreateOrOpenNoFollow(kWorkFileName, &file.handle);
    if (rc != 0) return rc;
    rc = LockRegionWait(file, 0, 1, kWorkFileLockRounds);
    if (rc != 0) {
      platform::CloseFile(file.handle);
      return rc;
    }
    if (!platform::IsFileNamed(file.handle, kWorkFileName)) {
      platform::CloseFile(file.handle);
      continue;
    }
    handle_ = file.handle;
    rc = platform::TruncateFile(handle_, 0);
    if (rc == 0) rc = platform::SeekFile(handle_, 0);
    if (rc != 0) Close();
    return rc;
  }
  return platform::kErrLockViolation;
}

void WorkFile::Delete() {
  if (handle_ == platform::kNoHandle) return;
  platform::EraseFile(kWorkFileName);
  Close();
}

uint16_t NextMessageSerial(uint32_t* serial) {
  platform::Handle handle = platform::kNoHandle;
  uint16_t rc = platform::CreateOrOpenNoFollow(kSerialFileName, &handle);
  if (rc != 0) return rc;
  uint8_t bytes[4];
  uint32_t got = 0;
  rc = platform::ReadFile(handle, bytes, sizeof bytes, &got);
  // A new (empty) or damaged file knows no last serial.
  const uint32_t last = rc == 0 && got == sizeof bytes ? GetU32(bytes) : 0;
  const uint32_t now = PackedNow();
  // After the very last serial the count starts again from the time.
  const uint32_t next = last == UINT32_MAX ? now : last + 1;
  const uint32_t value = next > now ? next : now;
  PutU32(bytes, value);
  if (rc == 0) rc = platform::SeekFile(handle, 0);
  if (rc == 0) rc = platform::WriteFile(handle, bytes, sizeof bytes);
  if (rc == 0) rc = platform::TruncateFile(handle, sizeof bytes);
  // On disk before the message that carries it, so no later run repeats it.
  if (rc == 0) rc = platform::FlushFile(handle);
  const uint16_t closed = platform::CloseFile(handle);
  if (rc == 0) rc = closed;
  if (rc == 0) *serial = value;
  return rc;
}

}  // namespace tarvo
