// File services for message bases shared with other programs: retried
// opens, reads and writes, region locks with a pause, whole-file block
// operations with numeric result codes, and small name/directory helpers.
#ifndef TARVO_COMMON_FILE_SERVICES_H_
#define TARVO_COMMON_FILE_SERVICES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

constexpr int kRetryCount = 150;
constexpr uint32_t kLockRetryDelay = 100;  // milliseconds
constexpr uint16_t kErrMissingFile = 8888;  // file to be read does not exist
constexpr uint16_t kErrNoFillBuffer = 10;   // ExtendFile found no memory

// DOS open modes: only read or read/write matters here, nothing is denied.
constexpr uint8_t kModeReadDenyNone = 0x40;
constexpr uint8_t kModeReadWriteDenyNone = 0x42;

// A file variable: bound to a name, opened or not; the open file is its
// own and closes with it. Counts and offsets are always in bytes.
struct BoundFile {
  std::string name;
  platform::File file;
  // Where a failed step on this file notes what happened, with the file's
  // name (the status of the message area that owns the file); none when
  // null. Binding another name keeps it.
  platform::Status* failures = nullptr;
  bool IsOpen() const { return file.IsOpen(); }
  platform::Handle handle() const { return file.handle(); }
};

// Every operation answers a DOS error number (0: done), and notes a
// failure in the file's status (BoundFile::failures); a record past the
// end (100) is an answer, not noted. A failed seek
// answers the file layer's number as it came, in every format.

// Retried primitives.
void AssignFile(BoundFile& file, const std::string& name);
// Opens the bound file (closing what it held) in the DOS open mode given
// (only read or read/write counts).
uint16_t OpenRetry(BoundFile& file, uint8_t mode);
// Up to count bytes at the file position; fewer at the end is no error.
uint16_t ReadBlockRetry(BoundFile& file, void* buffer, uint32_t count, uint32_t& got);
// count bytes at the file position (nothing is done for 0); a short write
// answers 101.
uint16_t WriteBlockRetry(BoundFile& file, const void* buffer, uint32_t count);
uint16_t SeekFile(BoundFile& file, uint32_t position);
// A record at position: the seek, then count bytes read, where fewer (the
// record lies past the end) answer 100; or count bytes written.
uint16_t ReadBlockAt(BoundFile& file, uint32_t position, void* buffer, uint32_t count);
uint16_t WriteBlockAt(BoundFile& file, uint32_t position, const void* buffer, uint32_t count);
// Closes the file now and answers the close; 6 when it is not open.
uint16_t CloseBoundFile(BoundFile& file);
// Size of the open file; 6 (and 0) when it cannot be had or passes what a
// signed 32-bit size holds.
uint16_t BoundFileSize(const BoundFile& file, uint32_t* size);
// Cuts the open file at its current position.
uint16_t TruncateBoundFile(BoundFile& file);
// Makes what was written to the open file durable.
uint16_t FlushBoundFile(BoundFile& file);
uint16_t EraseBoundFile(BoundFile& file);
uint16_t RenameBoundFile(BoundFile& file, const std::string& newName);

uint16_t LockRegion(BoundFile& file, uint32_t offset, uint32_t length);
uint16_t UnlockRegion(BoundFile& file, uint32_t offset, uint32_t length);
uint16_t LockRegionRetry(BoundFile& file, uint32_t offset, uint32_t length);
// The same, waiting `rounds` times as long before it answers 33.
uint16_t LockRegionWait(BoundFile& file, uint32_t offset, uint32_t length, int rounds);
// The same for any open file.
uint16_t LockRegionWait(platform::Handle handle, uint32_t offset, uint32_t length, int rounds);

// Whole-file operations: each opens, works and closes by itself.
uint16_t ReadFileBlock(const std::string& name, void* buffer, uint32_t count);
uint16_t ReadFileBlockAt(const std::string& name, void* buffer, uint32_t count, uint32_t offset);
uint16_t WriteFileBlock(const std::string& name, const void* buffer, uint32_t count);
uint16_t WriteFileBlockAt(const std::string& name, const void* buffer, uint32_t count,
                          uint32_t offset);
uint16_t ExtendFile(const std::string& name, int32_t size);

// Names, directories and time.
bool FileExists(const std::string& name);
bool PathExists(const std::string& name);
int32_t FileSizeByName(const std::string& name);
bool DirectoryExists(const std::string& path);
std::string StripTrailingSeparators(const std::string& path);
// Makes the directory and its missing parents; true when it exists then.
// kOwnerOnly makes the ones it creates private to the user (mode 0700).
enum class DirectoryAccess { kShared, kOwnerOnly };
bool MakeDirectoryPath(const std::string& path, DirectoryAccess access = DirectoryAccess::kShared);
// The directories that making path (MakeDirectoryPath) adds names to: the
// parent of each directory of path that is missing now, innermost first
// ("" is the current directory, "/" the root).
std::vector<std::string> ParentsOfMissingDirectories(const std::string& path);
// Flushes the directories from the back, taking off each one flushed, so a
// failure leaves the rest to try again; answers the first failure.
uint16_t FlushDirectories(std::vector<std::string>& directories);
// MakeDirectoryPath, then the new names flushed in their parents; answers
// the flush that fails (a directory that could not be made shows when a
// file in it is written). Empty path: nothing to do.
uint16_t MakeDirectoryPathFlushed(const std::string& path);
std::string UniqueFileName(const std::string& directory);
uint32_t PackedNow();

// How long LockRegionRetry goes on trying a region another program holds
// before it answers 33, in milliseconds.
uint32_t LockRetryMilliseconds();

// Tests shorten the retry loops; 0 returns to kRetryCount. Held by the
// fault seam with its other settings (platform/fault.h).
void SetRetryCountForTesting(int count);

}  // namespace tarvo

#endif  // TARVO_COMMON_FILE_SERVICES_H_
