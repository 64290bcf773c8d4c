#include "report/work_file.h"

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

uint16_t WorkFile::Rewind() {
  if (handle_ == platform::kNoHandle) return platform::kErrInvalidHandle;
  return platform::SeekFile(handle_, 0);
}

void WorkFile::Delete() {
  if (handle_ == platform::kNoHandle) return;
  platform::EraseFile(kWorkFileName);
  Close();
}

}  // namespace tarvo
