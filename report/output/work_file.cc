#include "report/output/work_file.h"

#include <utility>

#include "common/file_services.h"
#include "platform/errors.h"

namespace tarvo {

uint16_t WorkFile::Create() {
  file_.Close();
  named_ = false;
  // The run before deletes the file while it holds the lock, so a lock
  // won on a file that has lost its name is worth nothing: open the new
  // one and wait again. Each such turn means another run has finished.
  for (int turn = 0; turn < 1000; ++turn) {
    BoundFile file;
    AssignFile(file, kWorkFileName);
    uint16_t rc = platform::CreateOrOpenNoFollow(kWorkFileName, &file.file);
    if (rc != 0) return rc;
    rc = LockRegionWait(file, 0, 1, kWorkFileLockRounds);
    if (rc != 0) return rc;
    if (!platform::IsFileNamed(file.handle(), kWorkFileName)) continue;
    file_ = std::move(file.file);
    named_ = true;
    // A file this run made is empty already. Emptying one by truncation
    // makes ext4 write its blocks out at the close (it takes a truncation
    // to nothing for a rewrite in place), a stall for a file that is
    // deleted unread; so only a file left behind is truncated.
    uint32_t size = 0;
    rc = platform::FileSize(file_.handle(), &size);
    if (rc == 0 && size != 0) rc = platform::TruncateFile(file_.handle(), 0);
    if (rc == 0) rc = platform::SeekFile(file_.handle(), 0);
    if (rc != 0) file_.Close();
    return rc;
  }
  return platform::kErrLockViolation;
}

uint16_t WorkFile::CreateInMemory() {
  file_.Close();
  named_ = false;
  return platform::CreateMemoryFile(&file_);
}

uint16_t WorkFile::Rewind() {
  if (!file_.IsOpen()) return platform::kErrInvalidHandle;
  return platform::SeekFile(file_.handle(), 0);
}

void WorkFile::Delete() {
  if (!file_.IsOpen()) return;
  // Erased while the lock is held, so the name is still this run's.
  if (named_) platform::EraseFile(kWorkFileName);
  named_ = false;
  file_.Close();
}

}  // namespace tarvo
