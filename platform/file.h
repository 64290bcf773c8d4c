// Files as DOS gave them to the system: handles, block I/O at a byte
// position, region locks, DOS error numbers for every failure.
#ifndef TARVO_PLATFORM_FILE_H_
#define TARVO_PLATFORM_FILE_H_

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

using Handle = int;
constexpr Handle kNoHandle = -1;
// Standard output, for data written there through the operations below.
constexpr Handle kStandardOutput = 1;

enum class Access { kRead, kReadWrite };

// An open file with one owner, closed when the owner lets it go: the way a
// handle is held above this layer. Moving hands it on; it cannot be copied.
// Close() closes it at once and answers the close's DOS error number, for
// the saves where a failed close must be answered; the destructor's close
// answers nobody. The operations below take the handle(), which stays the
// File's.
class File {
 public:
  File() = default;
  // Takes over handle (kNoHandle: nothing open).
  explicit File(Handle handle) : handle_(handle) {}
  ~File() { Close(); }
  File(File&& other) noexcept
      : handle_(other.handle_), hiddenName_(std::move(other.hiddenName_)) {
    other.handle_ = kNoHandle;
    other.hiddenName_.clear();
  }
  // Closes what this one holds, then takes other's file.
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != kNoHandle; }
  Handle handle() const { return handle_; }
  // Closes the file; 6 when none is open. Nothing is open afterwards,
  // whatever the answer (the system frees the handle even then).
  uint16_t Close();

 private:
  friend uint16_t CreateUnnamedFile(const std::string& directory, File* file);
  friend uint16_t LinkUnnamedFile(File& file, const std::string& path);

  Handle handle_ = kNoHandle;
  // The name of the hidden file that stands in for an unnamed one where the
  // file system makes none, erased when the file closes unlinked; empty
  // for every other file.
  std::string hiddenName_;
};

// Every operation answers a DOS error number (errors.h); 0 is success.
// Paths that do not exist as written are resolved without regard to case.
// An open into a File closes what it held first; on failure it holds
// nothing.

// Opens an existing file; never denies other programs.
uint16_t OpenFile(const std::string& path, Access access, File* file);
// Creates the file (or truncates an existing one) for read/write.
uint16_t CreateFile(const std::string& path, File* file);
// Opens the file read/write, creating it empty when it is missing; an
// existing file keeps its content (no window in which another program's new
// file could be cut).
uint16_t CreateOrOpenFile(const std::string& path, File* file);
// Creates a file that must not exist yet (80 when it does).
uint16_t CreateNewFile(const std::string& path, File* file);

// Reads up to count bytes at the file position; fewer at the end is no error.
uint16_t ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t* got);
// Writes count bytes at the file position; a short write answers 101.
uint16_t WriteFile(Handle handle, const void* buffer, uint32_t count);
uint16_t SeekFile(Handle handle, uint32_t position);
uint16_t FilePosition(Handle handle, uint32_t* position);
uint16_t FileSize(Handle handle, uint32_t* size);
// Cuts the file at size bytes (DOS: a zero-length write at the position).
uint16_t TruncateFile(Handle handle, uint32_t size);

uint16_t EraseFile(const std::string& path);
uint16_t RenameFile(const std::string& from, const std::string& to);
// Renames over an existing target in one step (the old file stays whole
// until the new one takes its name): the last step of a write-new-then-
// rename save. Both names must be in one directory tree of one file system.
// A target that is there and is not a regular file (a directory, device,
// FIFO, socket or symbolic link) is never renamed over (5).
uint16_t ReplaceFile(const std::string& from, const std::string& to);

// Like CreateOrOpenFile, for a file that belongs to the program alone: a
// path whose last component is a symbolic link, a name with more than one
// hard link, or anything but a regular file is refused (5), never written
// through.
uint16_t CreateOrOpenNoFollow(const std::string& path, File* file);

// Opens an existing regular file for reading; a device, FIFO, socket or
// directory answers 5 (a read from it could wait or never end). Without
// followLink a name that is a symbolic link answers 5 too.
uint16_t OpenRegularFile(const std::string& path, File* file, bool followLink = true);

// What is at a name, or behind an open file.
enum class FileType : uint8_t {
  kRegular,
  kDirectory,
  kSymbolicLink,
  kCharacterDevice,
  kBlockDevice,
  kFifo,
  kSocket,
};

struct FileStatus {
  FileType type = FileType::kRegular;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
  uint32_t mode = 0;  // permission bits (07777)
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t size = 0;
};

// The entry itself: a symbolic link is described, not followed (lstat);
// with followLinks the file it leads to (stat). 2 or 3 when nothing is there.
uint16_t StatusOfName(const std::string& path, FileStatus* status, bool followLinks = false);
uint16_t StatusOfHandle(Handle handle, FileStatus* status);
// The text of a symbolic link, as stored (a relative one is relative to the
// link's directory).
uint16_t ReadSymbolicLink(const std::string& path, std::string* target);
// The user the program runs as (the effective user id).
uint32_t CurrentUser();
// Whether the program may add and remove names in the directory (empty =
// current directory), by the effective ids, as a rename there would need.
bool MayChangeDirectory(const std::string& directory);

// Whether a file could be written at path, found out without writing: an
// existing one must be writable by the effective ids; for a missing one,
// its directory must take new names, or with directoriesMade the nearest
// directory that exists on the way to it (the writer makes those between).
// Answers 0 or the DOS error (5, 3), with the system's reason noted;
// nothing is made or opened.
uint16_t CheckWritable(const std::string& path, bool directoriesMade);

// Opens an existing file for writing, without creating, truncating or
// following a last symbolic link, and without waiting: a FIFO that nobody
// reads answers 5 at once (the handle then blocks while a reader is slow).
// A terminal opened so never becomes the controlling one.
uint16_t OpenForWriting(const std::string& path, File* file);

// Gives the file behind handle the owner and group of like (where they
// differ from its own) and then its permission bits. 5 when the owner or
// group cannot be given (only root may give a file away).
uint16_t GiveOwnerAndMode(Handle handle, const FileStatus& like);

// Reserves disk space for the first length bytes without changing the
// file's length (fallocate, keeping the size), so that writing them cannot
// meet a full disk. 101 when the disk is full; 0 without doing anything on
// a file system that cannot reserve.
uint16_t ReserveFileSpace(Handle handle, uint32_t length);

// Whether path names one of the program's own descriptors (/dev/stdout,
// /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N), and which.
bool NamedDescriptor(const std::string& path, int* fd);
// The open file behind descriptor fd, shared (its offset, and its append
// flag, are the descriptor's): 6 when fd is not open.
uint16_t OpenDescriptor(int fd, File* file);

// A file in memory only, read/write, gone when closed: a place to build
// content whose length must be known before it is written elsewhere.
uint16_t CreateMemoryFile(File* file);

// For the object's lifetime a write to a FIFO whose reader has gone
// answers 101 instead of ending the process with SIGPIPE.
class ScopedNoBrokenPipeSignal {
 public:
  ScopedNoBrokenPipeSignal();
  ~ScopedNoBrokenPipeSignal();
  ScopedNoBrokenPipeSignal(const ScopedNoBrokenPipeSignal&) = delete;
  ScopedNoBrokenPipeSignal& operator=(const ScopedNoBrokenPipeSignal&) = delete;

 private:
  bool blocked_ = false;  // SIGPIPE was not blocked before
};

// Makes what was written through the handle durable (fdatasync): after a
// power cut the file holds at least these bytes.
uint16_t FlushFile(Handle handle);
// Makes the names in a directory durable (fsync of the directory), after a
// create, link, rename or erase in it. Empty = current directory.
uint16_t FlushDirectory(const std::string& directory);

// A file that has no name yet, in directory (empty = current directory),
// open read/write: a kill before LinkUnnamedFile leaves nothing behind.
// Where the file system cannot make one (no O_TMPFILE) it is a hidden named
// file, erased again when the handle is closed unlinked.
uint16_t CreateUnnamedFile(const std::string& directory, File* file);
// Gives an unnamed file its name, never replacing an existing file (80 when
// the name is taken). The file stays open.
uint16_t LinkUnnamedFile(File& file, const std::string& path);

// Open-file-description locks on bytes offset .. offset + length - 1.
// 33 when another holder has the range, 1 when the file system has no locks.
uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length);
uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length);

// Whether two names, or an open file and a name, are one file on disk
// (whatever names, links or case lead to it); false when one is missing.
bool SameFile(const std::string& a, const std::string& b);
bool IsFileNamed(Handle handle, const std::string& path);

// Creates a new file with a generated name in directory (empty = current
// directory), closes and erases it, and answers its full name in *name.
uint16_t UniqueFileName(const std::string& directory, std::string* name);

}  // namespace platform

#endif  // TARVO_PLATFORM_FILE_H_
