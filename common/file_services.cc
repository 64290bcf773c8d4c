#include "common/file_services.h"

#include <memory>
#include <new>

#include "common/text.h"
#include "platform/clock.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/fault.h"

namespace tarvo {

namespace {

// The tries of a retry loop: kRetryCount, unless a test changed it.
int RetryCount() {
  const int count = platform::fault::Settings().retryCount;
  return count > 0 ? count : kRetryCount;
}

constexpr uint32_t kFillBlock = 8000;

platform::Access AccessOf(uint8_t mode) {
  // Bits 0-2 of a DOS open mode: 0 read, 1 write, 2 read/write.
  return (mode & 0x07) == 0 ? platform::Access::kRead : platform::Access::kReadWrite;
}

// Notes a failure where the file keeps its failures, and answers it. A
// record found past the end is the answer of a look, which the formats
// make and handle every day (the end of a chain, a short index), not the
// failure of a step.
uint16_t Noted(const BoundFile& file, uint16_t code) {
  if (code != 0 && code != platform::kErrReadPastEnd && file.failures != nullptr) {
    *file.failures = platform::StatusOf(code, file.name);
  }
  return code;
}

}  // namespace

void SetRetryCountForTesting(int count) { platform::fault::Settings().retryCount = count; }

void AssignFile(BoundFile& file, const std::string& name) { file.name = name; }

uint16_t OpenRetry(BoundFile& file, uint8_t mode) {
  file.file.Close();  // reopening an open file starts it afresh
  uint16_t code = platform::kErrAccessDenied;
  for (int tries = 0; tries < RetryCount() && code == platform::kErrAccessDenied; ++tries) {
    code = platform::OpenFile(file.name, AccessOf(mode), &file.file);
  }
  return Noted(file, code);
}

uint16_t ReadBlockRetry(BoundFile& file, void* buffer, uint32_t count, uint32_t& got) {
  uint16_t code = platform::kErrAccessDenied;
  got = 0;
  for (int tries = 0; tries < RetryCount() && code == platform::kErrAccessDenied; ++tries) {
    code = platform::ReadFile(file.handle(), buffer, count, &got);
  }
  return Noted(file, code);
}

uint16_t WriteBlockRetry(BoundFile& file, const void* buffer, uint32_t count) {
  if (count == 0) return 0;
  uint16_t code = platform::kErrAccessDenied;
  for (int tries = 0; tries < RetryCount() && code == platform::kErrAccessDenied; ++tries) {
    code = platform::WriteFile(file.handle(), buffer, count);
  }
  return Noted(file, code);
}

uint16_t SeekFile(BoundFile& file, uint32_t position) {
  return Noted(file, platform::SeekFile(file.handle(), position));
}

uint16_t ReadBlockAt(BoundFile& file, uint32_t position, void* buffer, uint32_t count) {
  uint16_t code = SeekFile(file, position);
  uint32_t got = 0;
  if (code == 0) code = ReadBlockRetry(file, buffer, count, got);
  if (code == 0 && got < count) code = platform::kErrReadPastEnd;
  return code;
}

uint16_t WriteBlockAt(BoundFile& file, uint32_t position, const void* buffer, uint32_t count) {
  uint16_t code = SeekFile(file, position);
  if (code == 0) code = WriteBlockRetry(file, buffer, count);
  return code;
}

// A file that is not open answers 6, and that is no failed step.
uint16_t CloseBoundFile(BoundFile& file) {
  if (!file.IsOpen()) return platform::kErrInvalidHandle;
  return Noted(file, file.file.Close());
}

uint16_t BoundFileSize(const BoundFile& file, uint32_t* size) {
  *size = 0;
  uint32_t n = 0;
  if (platform::FileSize(file.handle(), &n) != 0 || n > 0x7FFFFFFFu) {
    return Noted(file, platform::kErrInvalidHandle);
  }
  *size = n;
  return 0;
}

uint16_t TruncateBoundFile(BoundFile& file) {
  uint32_t position = 0;
  uint16_t code = platform::FilePosition(file.handle(), &position);
  if (code != 0) return Noted(file, code);
  return Noted(file, platform::TruncateFile(file.handle(), position));
}

uint16_t FlushBoundFile(BoundFile& file) {
  return Noted(file, platform::FlushFile(file.handle()));
}

uint16_t EraseBoundFile(BoundFile& file) { return Noted(file, platform::EraseFile(file.name)); }

uint16_t RenameBoundFile(BoundFile& file, const std::string& newName) {
  uint16_t code = platform::RenameFile(file.name, newName);
  if (code == 0) file.name = newName;
  return Noted(file, code);
}

uint16_t LockRegion(BoundFile& file, uint32_t offset, uint32_t length) {
  uint16_t code = platform::LockRegion(file.handle(), offset, length);
  // No lock support: the callers go on as if they held the lock.
  return Noted(file, code == platform::kErrInvalidFunction ? 0 : code);
}

uint16_t UnlockRegion(BoundFile& file, uint32_t offset, uint32_t length) {
  uint16_t code = platform::UnlockRegion(file.handle(), offset, length);
  return Noted(file, code == platform::kErrInvalidFunction ? 0 : code);
}

uint16_t LockRegionRetry(BoundFile& file, uint32_t offset, uint32_t length) {
  return LockRegionWait(file, offset, length, 1);
}

uint32_t LockRetryMilliseconds() { return static_cast<uint32_t>(RetryCount()) * kLockRetryDelay; }

uint16_t LockRegionWait(BoundFile& file, uint32_t offset, uint32_t length, int rounds) {
  return Noted(file, LockRegionWait(file.handle(), offset, length, rounds));
}

uint16_t LockRegionWait(platform::Handle handle, uint32_t offset, uint32_t length, int rounds) {
  uint16_t code = platform::kErrLockViolation;
  for (int64_t tries = int64_t{RetryCount()} * (rounds > 0 ? rounds : 1);
       tries > 0 && code == platform::kErrLockViolation; --tries) {
    code = platform::LockRegion(handle, offset, length);
    if (code == platform::kErrLockViolation) platform::Delay(kLockRetryDelay);
  }
  return code == platform::kErrInvalidFunction ? 0 : code;
}

uint16_t ReadFileBlock(const std::string& name, void* buffer, uint32_t count) {
  return ReadFileBlockAt(name, buffer, count, 0);
}

uint16_t ReadFileBlockAt(const std::string& name, void* buffer, uint32_t count, uint32_t offset) {
  if (!FileExists(name)) return kErrMissingFile;
  BoundFile file;
  AssignFile(file, name);
  uint16_t code = OpenRetry(file, kModeReadDenyNone);
  if (code == 0) code = SeekFile(file, offset);
  uint32_t got = 0;
  // A short read is no error: the rest of the buffer keeps what it held.
  if (code == 0) code = ReadBlockRetry(file, buffer, count, got);
  if (code != 0) return code;
  return CloseBoundFile(file);
}

uint16_t WriteFileBlock(const std::string& name, const void* buffer, uint32_t count) {
  return WriteFileBlockAt(name, buffer, count, 0);
}

uint16_t WriteFileBlockAt(const std::string& name, const void* buffer, uint32_t count,
                          uint32_t offset) {
  BoundFile file;
  AssignFile(file, name);
  uint16_t code = 0;
  if (!FileExists(name)) {
    // Never truncating: should another program create it meanwhile, its
    // content stays.
    code = platform::CreateOrOpenFile(file.name, &file.file);
  } else {
    code = OpenRetry(file, kModeReadWriteDenyNone);
  }
  if (code == 0) code = SeekFile(file, offset);
  if (code == 0) code = WriteBlockRetry(file, buffer, count);
  if (code != 0) return code;
  return CloseBoundFile(file);
}

uint16_t ExtendFile(const std::string& name, int32_t size) {
  std::unique_ptr<uint8_t[]> fill(new (std::nothrow) uint8_t[kFillBlock]());
  if (!fill) return kErrNoFillBuffer;
  BoundFile file;
  AssignFile(file, name);
  uint16_t code = 0;
  if (FileExists(name)) {
    code = OpenRetry(file, kModeReadWriteDenyNone);
  } else {
    code = platform::CreateOrOpenFile(file.name, &file.file);
  }
  uint32_t current = 0;
  if (code == 0) code = platform::FileSize(file.handle(), &current);
  if (code == 0) code = SeekFile(file, current);
  // Signed 64-bit arithmetic: size - 8000 cannot overflow, and a file of
  // 2 GiB or more counts as large enough for any 32-bit size.
  const int64_t target = size;
  int64_t have = current;
  while (code == 0 && target - kFillBlock > have) {
    code = WriteBlockRetry(file, fill.get(), kFillBlock);
    have += kFillBlock;
  }
  if (code == 0 && have < target) {
    code = WriteBlockRetry(file, fill.get(), static_cast<uint32_t>(target - have));
  }
  if (code != 0) return code;
  return CloseBoundFile(file);
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  platform::DirSearch search;
  platform::DirEntry entry;
  return search.First(name, platform::kAttrReadOnly | platform::kAttrHidden |
                                platform::kAttrArchive,
                      &entry) == 0;
}

bool PathExists(const std::string& name) {
  if (name.empty()) return false;
  platform::DirSearch search;
  platform::DirEntry entry;
  return search.First(name, platform::kAttrAll, &entry) == 0;
}

int32_t FileSizeByName(const std::string& name) {
  platform::DirSearch search;
  platform::DirEntry entry;
  if (name.empty() || search.First(name, platform::kAttrAll, &entry) != 0) return -1;
  return static_cast<int32_t>(entry.size);  // sizes past 2 GiB wrap, as DOS's did
}

bool DirectoryExists(const std::string& path) {
  std::string full = StripTrailingSeparators(platform::FullPath(path));
  if (full.empty()) return true;  // the root, which always exists
  platform::DirSearch search;
  platform::DirEntry entry;
  return search.First(full, platform::kAttrAll, &entry) == 0 &&
         (entry.attr & platform::kAttrDirectory) != 0;
}

std::string StripTrailingSeparators(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && platform::IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

bool MakeDirectoryPath(const std::string& path, DirectoryAccess access) {
  std::string p = path;
  if (!p.empty() && platform::IsSeparator(p.back())) p.pop_back();
  auto make = access == DirectoryAccess::kOwnerOnly ? platform::MakePrivateDirectory
                                                     : platform::MakeDirectory;
  if (!DirectoryExists(p)) {
    // Each parent in turn; failures are ignored since most exist already.
    // Position 0 is skipped, so the root is never created.
    for (size_t i = 1; i < p.size(); ++i) {
      if (platform::IsSeparator(p[i])) make(p.substr(0, i));
    }
    make(p);
  }
  return DirectoryExists(p);
}

std::vector<std::string> ParentsOfMissingDirectories(const std::string& path) {
  std::vector<std::string> parents;
  std::string dir = StripTrailingSeparators(path);
  while (!dir.empty() && !DirectoryExists(dir)) {
    const std::string parent = dir.substr(0, dir.size() - FileNamePart(dir).size());
    dir = StripTrailingSeparators(parent);
    // A parent that was only separators is the root.
    parents.push_back(dir.empty() && !parent.empty() ? parent.substr(0, 1) : dir);
  }
  return parents;
}

uint16_t FlushDirectories(std::vector<std::string>& directories) {
  while (!directories.empty()) {
    const uint16_t code = platform::FlushDirectory(directories.back());
    if (code != 0) return code;
    directories.pop_back();
  }
  return 0;
}

uint16_t MakeDirectoryPathFlushed(const std::string& path) {
  if (path.empty()) return 0;
  std::vector<std::string> parents = ParentsOfMissingDirectories(path);
  MakeDirectoryPath(path);
  return FlushDirectories(parents);
}

std::string UniqueFileName(const std::string& directory) {
  std::string dir = directory;
  platform::AppendSeparator(dir);
  std::string name;
  if (platform::UniqueFileName(dir, &name) != 0) return std::string();
  return name;
}

uint32_t PackedNow() { return platform::PackDateTime(platform::Now()); }

}  // namespace tarvo
