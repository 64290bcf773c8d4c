#include "platform/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/fault.h"

namespace platform {

namespace {

// DOS tells a missing directory (3) from a missing file (2); Linux says
// ENOENT for both.
// Tells the recorder of the tests what a change did (fault.h).
void NoteChange(fault::ChangeKind kind, Handle handle, const std::string& path = std::string(),
                const std::string& target = std::string(), uint64_t size = 0) {
  if (!fault::Recording()) return;
  fault::Change change;
  change.kind = kind;
  change.handle = handle;
  change.path = path;
  change.target = target;
  change.size = size;
  fault::Note(change);
}

// DOS tells a missing directory (3) from a missing file (2); Linux says
// ENOENT for both.
uint16_t OpenError(int err, const std::string& resolved) {
  // A name without a directory part counts as lying in the current directory and answers 2.
  // Otherwise the directory is looked up: dir/missing gives 2 while dir exists, and 3 when dir is
  // missing or is no directory.
  if (err == ENOENT) {
    std::string dir = DirectoryPart(resolved);
    struct stat st;
    const uint16_t code = !dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                              ? kErrPathNotFound
                              : kErrFileNotFound;
    NoteSystemError(ENOENT, code);
    return code;
  }
  return DosErrorFromErrno(err);
}

// Opens with O_NONBLOCK so a pipe cannot hang the open, refuses
// directories (Linux would open one for reading) and then clears the flag.
uint16_t OpenChecked(const std::string& path, int flags, Handle* handle) {
  *handle = kNoHandle;
  if (uint16_t injected = fault::Step(fault::Op::kOpen)) return injected;
  const int openFlags = flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  const auto openName = [openFlags](const std::string& name) {
    int opened;
    do {
      opened = open(name.c_str(), openFlags, 0666);
    } while (opened < 0 && errno == EINTR);
    return opened;
  };
  // A name that opens as it is written is its own resolution (ResolveCase
  // answers a name that is there unchanged): the look-up of its case is
  // only for a name that does not open. An open that may create or
  // truncate resolves first, so that it reaches the file of another case.
  const bool changes = (flags & (O_CREAT | O_TRUNC)) != 0;
  int fd = changes ? -1 : openName(path);
  std::string resolved = path;
  if (fd < 0) {
    resolved = ResolveCase(path);
    fd = openName(resolved);
  }
  // O_NOFOLLOW answers ELOOP for a link: the name may not be used.
  if (fd < 0 && errno == ELOOP && (flags & O_NOFOLLOW) != 0) {
    NoteSystemError(ELOOP, kErrAccessDenied);
    return kErrAccessDenied;
  }
  if (fd < 0) return OpenError(errno, resolved);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    NoteSystemError(EISDIR, kErrAccessDenied);
    return kErrAccessDenied;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  *handle = fd;
  if ((flags & O_CREAT) != 0) NoteChange(fault::ChangeKind::kOpen, fd, resolved);
  if ((flags & O_TRUNC) != 0) NoteChange(fault::ChangeKind::kTruncate, fd);
  return 0;
}

std::string DirectoryOrCurrent(const std::string& directory) {
  if (directory.empty()) return ".";
  return ResolveCase(directory);
}

// Where generated names start: fresh random bits at each call, so that two
// calls, of one process or of two, try different names with no counter to
// keep; the clock and the process stand in should the system give none.
uint32_t NameSeed() {
  uint32_t seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(ts.tv_nsec) ^
         static_cast<uint32_t>(ts.tv_sec);
}

// Does not wait for a range that is held. The lock belongs to the open file description, not to
// the process, so two opens of one file in this program exclude each other.
uint16_t Lock(Handle handle, uint32_t offset, uint32_t length, bool unlock) {
  if (handle < 0) return kErrInvalidHandle;
  if (uint16_t injected = fault::Step(unlock ? fault::Op::kUnlock : fault::Op::kLock)) {
    return injected;
  }
  // fcntl takes a length of 0 to mean everything from the offset on, so passing it through would
  // lock far more than was asked.
  if (length == 0) return 0;  // an empty range holds no bytes to lock
  struct flock fl = {};
  if (unlock) {
    fl.l_type = F_UNLCK;
  } else {
    // DOS locks are exclusive; a read-only handle can only take a shared
    // lock, which still excludes every writer's lock.
    int mode = fcntl(handle, F_GETFL);
    if (mode < 0) return kErrInvalidHandle;
    fl.l_type = ((mode & O_ACCMODE) == O_RDONLY) ? F_RDLCK : F_WRLCK;
  }
  fl.l_whence = SEEK_SET;
  // With a 64-bit off_t the range may cross 4 GiB: offset 0xFFFFFFF0 and length 0x100 end at byte
  // 0x1000000EF instead of wrapping.
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  // Open-file-description locks require 0 here; another value fails with EINVAL.
  fl.l_pid = 0;
  if (fcntl(handle, F_OFD_SETLK, &fl) == 0) return 0;
  return DosErrorFromErrno(errno, true);
}

}  // namespace

static uint16_t OpenHandle(const std::string& path, Access access, Handle* handle) {
  return OpenChecked(path, access == Access::kRead ? O_RDONLY : O_RDWR, handle);
}

static uint16_t CreateHandle(const std::string& path, Handle* handle) {
  return OpenChecked(path, O_RDWR | O_CREAT | O_TRUNC, handle);
}

static uint16_t CreateOrOpenHandle(const std::string& path, Handle* handle) {
  return OpenChecked(path, O_RDWR | O_CREAT, handle);
}

// O_EXCL makes the check and the creation one step, so of two programs after the same name one
// gets the file and the other 80. UniqueFileName builds on this.
static uint16_t CreateNewHandle(const std::string& path, Handle* handle) {
  return OpenChecked(path, O_RDWR | O_CREAT | O_EXCL, handle);
}

static uint16_t CloseHandle(Handle handle) {
  if (handle < 0) return kErrInvalidHandle;
  if (uint16_t injected = fault::Step(fault::Op::kClose)) {
    close(handle);  // Linux frees the descriptor whatever close answers
    return injected;
  }
  // Linux releases the descriptor even when close reports an error; a
  // retry could close someone else's.
  if (close(handle) == 0 || errno == EINTR) return 0;
  return DosErrorFromErrno(errno);
}

// Loops because read may deliver less than asked. With 4 bytes left and count 8, the first read
// gives 4, the second 0, and the answer is success with *got 4. After an error *got still holds
// the bytes that arrived before it.
uint16_t ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (uint16_t injected = fault::Step(fault::Op::kRead)) return injected;
  auto* p = static_cast<unsigned char*>(buffer);
  while (*got < count) {
    ssize_t n = read(handle, p + *got, count - *got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EIO) return DosErrorFromErrno(errno);
      NoteSystemError(EIO, kErrReadPastEnd);
      return kErrReadPastEnd;
    }
    if (n == 0) break;  // end of file
    *got += static_cast<uint32_t>(n);
  }
  return 0;
}

uint16_t WriteFile(Handle handle, const void* buffer, uint32_t count) {
  if (uint16_t injected = fault::Step(fault::Op::kWrite, handle)) return injected;
  const off_t start = fault::Recording() ? lseek(handle, 0, SEEK_CUR) : 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) {
      NoteSystemError(ENOSPC, kErrWriteFault);
      return kErrWriteFault;
    }
    done += static_cast<uint32_t>(n);
  }
  if (fault::Recording() && start >= 0) {
    fault::Change change;
    change.kind = fault::ChangeKind::kWrite;
    change.handle = handle;
    change.offset = static_cast<uint64_t>(start);
    change.size = count;
    change.bytes = p;
    fault::Note(change);
  }
  return 0;
}

// A position past the end is accepted: a read there finds the end of the file, and a write leaves
// a gap that reads as zeros.
uint16_t SeekFile(Handle handle, uint32_t position) {
  if (uint16_t injected = fault::Step(fault::Op::kSeek)) return injected;
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return DosErrorFromErrno(errno);
  return 0;
}

// DOS positions have 32 bits, so larger ones are held at 4294967295; a plain cast would turn 4 GiB
// + 5 into 5. FileSize uses the same ceiling.
uint16_t FilePosition(Handle handle, uint32_t* position) {
  off_t pos = lseek(handle, 0, SEEK_CUR);
  if (pos < 0) return DosErrorFromErrno(errno);
  *position = pos > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(pos);
  return 0;
}

uint16_t FileSize(Handle handle, uint32_t* size) {
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno);
  *size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                      : static_cast<uint32_t>(st.st_size);
  return 0;
}

uint16_t TruncateFile(Handle handle, uint32_t size) {
  if (uint16_t injected = fault::Step(fault::Op::kTruncate, handle)) return injected;
  int rc;
  do {
    rc = ftruncate(handle, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return DosErrorFromErrno(errno);
  NoteChange(fault::ChangeKind::kTruncate, handle, std::string(), std::string(), size);
  return 0;
}

uint16_t EraseFile(const std::string& path) {
  if (uint16_t injected = fault::Step(fault::Op::kErase, path)) return injected;
  std::string resolved = ResolveCase(path);
  struct stat st;
  if (lstat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kErrAccessDenied;
  if (unlink(resolved.c_str()) == 0) {
    NoteChange(fault::ChangeKind::kErase, kNoHandle, resolved);
    return 0;
  }
  return OpenError(errno, resolved);
}

uint16_t RenameFile(const std::string& from, const std::string& to) {
  if (uint16_t injected = fault::Step(fault::Op::kRename, to)) return injected;
  std::string source = ResolveCase(from);
  std::string target = ResolveCase(to);
  // DOS never renames over an existing file; neither do we (a message file
  // must not vanish under a new one).
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    NoteChange(fault::ChangeKind::kRename, kNoHandle, source, target);
    return 0;
  }
  int err = errno;
  if (err == EINVAL) {  // file system without RENAME_NOREPLACE
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return kErrAccessDenied;
    if (rename(source.c_str(), target.c_str()) == 0) {
      NoteChange(fault::ChangeKind::kRename, kNoHandle, source, target);
      return 0;
    }
    err = errno;
  }
  if (err == EEXIST) return kErrAccessDenied;
  return OpenError(err, source);
}

uint16_t ReplaceFile(const std::string& from, const std::string& to) {
  if (uint16_t injected = fault::Step(fault::Op::kRename, to)) return injected;
  std::string source = ResolveCase(from);
  std::string target = ResolveCase(to);
  // Only a regular file is ever replaced: a device, FIFO, directory or link
  // renamed over would be gone from the system.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kErrAccessDenied;
  if (rename(source.c_str(), target.c_str()) == 0) {
    NoteChange(fault::ChangeKind::kRename, kNoHandle, source, target);
    return 0;
  }
  return OpenError(errno, source);
}

namespace {

// Closes handle and answers 5 unless it is a regular file (with one name,
// when onlyName).
uint16_t KeepIfRegular(Handle* handle, bool onlyName) {
  // Zeroed so that after a failed fstat the mode does not read as a regular file when the reason
  // is chosen below.
  struct stat st {};
  if (fstat(*handle, &st) == 0 && S_ISREG(st.st_mode) && (!onlyName || st.st_nlink <= 1)) {
    return 0;
  }
  // A regular file gets this far for its link count alone, so the type is enough to pick the text.
  const bool regular = S_ISREG(st.st_mode);
  close(*handle);
  *handle = kNoHandle;
  NoteFailureText(regular ? "it has a second hard link" : "not a regular file", kErrAccessDenied);
  return kErrAccessDenied;
}

FileType TypeOf(mode_t mode) {
  if (S_ISDIR(mode)) return FileType::kDirectory;
  if (S_ISLNK(mode)) return FileType::kSymbolicLink;
  if (S_ISCHR(mode)) return FileType::kCharacterDevice;
  if (S_ISBLK(mode)) return FileType::kBlockDevice;
  if (S_ISFIFO(mode)) return FileType::kFifo;
  if (S_ISSOCK(mode)) return FileType::kSocket;
  return FileType::kRegular;
}

void FillStatus(const struct stat& st, FileStatus* status) {
  status->type = TypeOf(st.st_mode);
  status->device = static_cast<uint64_t>(st.st_dev);
  status->inode = static_cast<uint64_t>(st.st_ino);
  status->links = static_cast<uint64_t>(st.st_nlink);
  // Masks off the type bits, already turned into type: 0100644 becomes 0644.
  status->mode = static_cast<uint32_t>(st.st_mode & 07777);
  status->owner = static_cast<uint32_t>(st.st_uid);
  status->group = static_cast<uint32_t>(st.st_gid);
  status->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

// Opens without O_TRUNC, so a file that KeepIfRegular then refuses keeps its content.
static uint16_t NoFollowHandle(const std::string& path, Handle* handle) {
  uint16_t error = OpenChecked(path, O_RDWR | O_CREAT | O_NOFOLLOW, handle);
  // A second name would let the program's writes reach a file elsewhere.
  if (error == 0) error = KeepIfRegular(handle, true);
  return error;
}

static uint16_t RegularHandle(const std::string& path, bool followLink, Handle* handle) {
  uint16_t error = OpenChecked(path, O_RDONLY | (followLink ? 0 : O_NOFOLLOW), handle);
  if (error == 0) error = KeepIfRegular(handle, false);
  return error;
}

uint16_t StatusOfName(const std::string& path, FileStatus* status, bool followLinks) {
  *status = FileStatus();
  const auto look = [followLinks](const std::string& name, struct stat* st) {
    return followLinks ? stat(name.c_str(), st) : lstat(name.c_str(), st);
  };
  struct stat st;
  // As in OpenChecked: the name as written first, its case looked up only
  // when nothing answers to it.
  const std::string named = path.empty() ? std::string(".") : path;
  if (look(named, &st) != 0) {
    const std::string resolved = ResolveCase(named);
    if (look(resolved, &st) != 0) return OpenError(errno, resolved);
  }
  FillStatus(st, status);
  return 0;
}

uint16_t StatusOfHandle(Handle handle, FileStatus* status) {
  *status = FileStatus();
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno);
  FillStatus(st, status);
  return 0;
}

uint16_t ReadSymbolicLink(const std::string& path, std::string* target) {
  target->clear();
  const std::string resolved = ResolveCase(path);
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink(resolved.c_str(), buffer.data(), buffer.size());
    if (n < 0) return OpenError(errno, resolved);
    // readlink does not say when it cuts the text, so a full buffer counts as possibly cut. A text
    // of 255 bytes fits the first round; one of 256 goes round again with 512.
    if (static_cast<size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(n));
      return 0;
    }
    // The buffer doubles from 256 up to 65536; a text that fills even that is given up.
    if (buffer.size() >= 65536) return kErrPathNotFound;
    buffer.resize(buffer.size() * 2);
  }
}

uint32_t CurrentUser() { return static_cast<uint32_t>(geteuid()); }

// Adding or removing a name takes write and search permission together. Without AT_EACCESS the
// real ids would be asked instead of the effective ones.
bool MayChangeDirectory(const std::string& directory) {
  return faccessat(AT_FDCWD, DirectoryOrCurrent(directory).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

uint16_t CheckWritable(const std::string& path, bool directoriesMade) {
  std::string at = ResolveCase(path.empty() ? std::string(".") : path);
  struct stat st;
  if (stat(at.c_str(), &st) == 0) {
    if (faccessat(AT_FDCWD, at.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    NoteSystemError(errno, kErrAccessDenied);
    return kErrAccessDenied;
  }
  if (errno != ENOENT) return OpenError(errno, at);
  // Up to the nearest directory that is there.
  for (;;) {
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    const size_t slash = at.rfind('/');
    at = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                    : at.substr(0, slash);
    if (stat(at.c_str(), &st) == 0) break;
    if (errno != ENOENT || !directoriesMade || at == "." || at == "/") {
      return OpenError(errno, at);
    }
  }
  if (!S_ISDIR(st.st_mode)) {
    NoteSystemError(ENOTDIR, kErrPathNotFound);
    return kErrPathNotFound;
  }
  if (faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  NoteSystemError(errno, kErrAccessDenied);
  return kErrAccessDenied;
}

// Opens by itself because ENXIO needs its own answer. O_WRONLY matters: Linux opens a FIFO with
// O_RDWR even when nobody reads, so the missing reader would go unnoticed.
static uint16_t WritingHandle(const std::string& path, Handle* handle) {
  *handle = kNoHandle;
  if (uint16_t injected = fault::Step(fault::Op::kOpen)) return injected;
  const std::string resolved = ResolveCase(path);
  int fd;
  do {
    fd = open(resolved.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ELOOP: the name is a link; ENXIO: a FIFO without a reader.
    if (errno == ELOOP || errno == ENXIO) return kErrAccessDenied;
    return OpenError(errno, resolved);
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  *handle = fd;
  return 0;
}

// Not one step: when fchmod fails, a new owner or group already given stays.
uint16_t GiveOwnerAndMode(Handle handle, const FileStatus& like) {
  if (handle < 0) return kErrInvalidHandle;
  if (uint16_t injected = fault::Step(fault::Op::kAttributes)) return injected;
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno);
  // The value -1 tells fchown to leave that id alone. From 1000:100 to 1000:50 just the group
  // changes, and when both match fchown is not called.
  const uid_t owner = st.st_uid == like.owner ? static_cast<uid_t>(-1) : like.owner;
  const gid_t group = st.st_gid == like.group ? static_cast<gid_t>(-1) : like.group;
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
      fchown(handle, owner, group) != 0) {
    return DosErrorFromErrno(errno);
  }
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (fchmod(handle, static_cast<mode_t>(like.mode & 07777)) != 0) return DosErrorFromErrno(errno);
  return 0;
}

uint16_t ReserveFileSpace(Handle handle, uint32_t length) {
  if (handle < 0) return kErrInvalidHandle;
  if (uint16_t injected = fault::Step(fault::Op::kReserve)) return injected;
  if (length == 0) return 0;
  // The blocks are reserved without changing the file's length, so a stop
  // before the new bytes are in leaves the old file as it was.
  int rc;
  do {
    rc = fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    NoteChange(fault::ChangeKind::kReserve, handle, std::string(), std::string(), length);
    return 0;
  }
  // A file system that cannot reserve space writes the bytes as they come.
  if (errno == EOPNOTSUPP || errno == ENOSYS) return 0;
  return DosErrorFromErrno(errno);
}

static uint16_t MemoryHandle(Handle* handle) {
  *handle = kNoHandle;
  if (uint16_t injected = fault::Step(fault::Op::kOpen)) return injected;
  const int fd = memfd_create("tarvo", MFD_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  *handle = fd;
  return 0;
}

// blocked_ records whether this object did the blocking. When two are nested, the inner one finds
// SIGPIPE blocked already and leaves it to the outer one to undo. The mask belongs to the calling
// thread, so the object must end on the thread that made it.
ScopedNoBrokenPipeSignal::ScopedNoBrokenPipeSignal() {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  if (pthread_sigmask(SIG_BLOCK, &pipe, &old) == 0) blocked_ = sigismember(&old, SIGPIPE) == 0;
}

ScopedNoBrokenPipeSignal::~ScopedNoBrokenPipeSignal() {
  if (!blocked_) return;
  // A SIGPIPE raised meanwhile is taken off before the signal is let through.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // With a zero timeout sigtimedwait takes a pending signal or fails at once, which ends the loop.
  const struct timespec none = {0, 0};
  while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
  }
  pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

uint16_t FlushFile(Handle handle) {
  if (handle < 0) return kErrInvalidHandle;
  if (uint16_t injected = fault::Step(fault::Op::kFlush, handle)) return injected;
  int rc;
  do {
    rc = fdatasync(handle);
  } while (rc != 0 && errno == EINTR);
  // Pipes and terminals have nothing to make durable.
  if (rc == 0 || errno == EINVAL || errno == EROFS) {
    NoteChange(fault::ChangeKind::kFlushFile, handle);
    return 0;
  }
  return DosErrorFromErrno(errno);
}

uint16_t FlushDirectory(const std::string& directory) {
  if (uint16_t injected = fault::Step(fault::Op::kFlush, directory)) return injected;
  const std::string resolved = DirectoryOrCurrent(directory);
  int fd = open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OpenError(errno, directory);
  int rc;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  int err = errno;
  close(fd);
  if (rc == 0 || err == EINVAL || err == EROFS) {
    NoteChange(fault::ChangeKind::kFlushDirectory, kNoHandle, resolved);
    return 0;
  }
  return DosErrorFromErrno(err);
}

// hiddenName: the name of the hidden file that stands in, or empty.
static uint16_t UnnamedHandle(const std::string& directory, Handle* handle,
                              std::string* hiddenName) {
  *handle = kNoHandle;
  if (uint16_t injected = fault::Step(fault::Op::kOpen)) return injected;
  std::string dir = DirectoryOrCurrent(directory);
  int fd;
  int err = EOPNOTSUPP;  // what a file system without unnamed files answers
  if (!fault::NoUnnamedFiles()) {
    do {
      fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *handle = fd;
      NoteChange(fault::ChangeKind::kCreateUnnamed, fd, dir);
      return 0;
    }
    err = errno;
  }
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL) return OpenError(err, dir + "/x");
  // No O_TMPFILE here: a hidden file with a generated name stands in.
  const uint32_t seed = NameSeed();
  for (uint32_t attempt = 1; attempt <= 100; ++attempt) {
    char generated[16];
    std::snprintf(generated, sizeof generated, ".tmp%08X", seed + 0x9E3779B9u * attempt);
    std::string candidate = dir;
    AppendSeparator(candidate);
    candidate += generated;
    fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *hiddenName = candidate;
      *handle = fd;
      // Its hidden name is no name of the file's own: recorded as unnamed.
      NoteChange(fault::ChangeKind::kCreateUnnamed, fd, dir);
      return 0;
    }
    if (errno != EEXIST) return OpenError(errno, candidate);
  }
  return kErrFileExists;
}

uint16_t LinkUnnamedFile(File& file, const std::string& path) {
  const Handle handle = file.handle();
  if (handle < 0) return kErrInvalidHandle;
  if (uint16_t injected = fault::Step(fault::Op::kRename, path)) return injected;
  std::string target = ResolveCase(path);
  int rc;
  if (!file.hiddenName_.empty()) {
    rc = link(file.hiddenName_.c_str(), target.c_str());
    if (rc == 0) {
      unlink(file.hiddenName_.c_str());
      file.hiddenName_.clear();
    }
  } else {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", handle);
    rc = linkat(AT_FDCWD, procPath, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (rc == 0) {
    NoteChange(fault::ChangeKind::kLink, handle, target);
    return 0;
  }
  if (errno == EEXIST) return kErrFileExists;
  return OpenError(errno, target);
}

uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return Lock(handle, offset, length, false);
}

uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return Lock(handle, offset, length, true);
}

namespace {

bool StatByName(const std::string& path, struct stat* st) {
  return stat(ResolveCase(path).c_str(), st) == 0;
}

}  // namespace

// Inode numbers repeat across file systems, so the device has to match too.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return StatByName(a, &sa) && StatByName(b, &sb) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool IsFileNamed(Handle handle, const std::string& path) {
  struct stat sh, sp;
  return fstat(handle, &sh) == 0 && StatByName(path, &sp) && sh.st_dev == sp.st_dev &&
         sh.st_ino == sp.st_ino;
}

uint16_t UniqueFileName(const std::string& directory, std::string* name) {
  name->clear();
  std::string prefix = directory;
  AppendSeparator(prefix);
  const uint32_t seed = NameSeed();
  uint16_t code = kErrFileExists;
  for (uint32_t attempt = 1; attempt <= 100 && code == kErrFileExists; ++attempt) {
    uint32_t value = seed + 0x9E3779B9u * attempt;
    char generated[9];
    std::snprintf(generated, sizeof generated, "%08X", value);
    std::string candidate = prefix + generated;
    File file;
    code = CreateNewFile(candidate, &file);
    if (code != 0) continue;
    file.Close();
    code = EraseFile(candidate);
    if (code == 0) *name = candidate;
  }
  return code;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
    hiddenName_ = std::move(other.hiddenName_);
    other.hiddenName_.clear();
  }
  return *this;
}

uint16_t File::Close() {
  if (handle_ == kNoHandle) return kErrInvalidHandle;
  const Handle handle = handle_;
  handle_ = kNoHandle;
  // A hidden file that stood in for an unnamed one goes with its handle.
  if (!hiddenName_.empty()) unlink(hiddenName_.c_str());
  hiddenName_.clear();
  return CloseHandle(handle);
}

namespace {

// An open through a handle, into a File.
template <typename Open>
uint16_t OpenInto(File* file, Open open) {
  // Closing comes first, so a failed open leaves the File empty too. The answer of this close is
  // dropped; a caller who needs it calls Close beforehand.
  file->Close();
  Handle handle = kNoHandle;
  const uint16_t error = open(&handle);
  if (error == 0) *file = File(handle);
  return error;
}

}  // namespace

uint16_t OpenFile(const std::string& path, Access access, File* file) {
  return OpenInto(file, [&](Handle* h) { return OpenHandle(path, access, h); });
}

uint16_t CreateFile(const std::string& path, File* file) {
  return OpenInto(file, [&](Handle* h) { return CreateHandle(path, h); });
}

uint16_t CreateOrOpenFile(const std::string& path, File* file) {
  return OpenInto(file, [&](Handle* h) { return CreateOrOpenHandle(path, h); });
}

uint16_t CreateNewFile(const std::string& path, File* file) {
  return OpenInto(file, [&](Handle* h) { return CreateNewHandle(path, h); });
}

uint16_t CreateOrOpenNoFollow(const std::string& path, File* file) {
  return OpenInto(file, [&](Handle* h) { return NoFollowHandle(path, h); });
}

uint16_t OpenRegularFile(const std::string& path, File* file, bool followLink) {
  return OpenInto(file, [&](Handle* h) { return RegularHandle(path, followLink, h); });
}

uint16_t OpenForWriting(const std::string& path, File* file) {
  return OpenInto(file, [&](Handle* h) { return WritingHandle(path, h); });
}

uint16_t CreateMemoryFile(File* file) {
  return OpenInto(file, [&](Handle* h) { return MemoryHandle(h); });
}

uint16_t CreateUnnamedFile(const std::string& directory, File* file) {
  std::string hiddenName;
  const uint16_t error =
      OpenInto(file, [&](Handle* h) { return UnnamedHandle(directory, h, &hiddenName); });
  if (error == 0) file->hiddenName_ = std::move(hiddenName);
  return error;
}

bool NamedDescriptor(const std::string& path, int* fd) {
  static const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int i = 0; i < 3; ++i) {
    if (path == kStandard[i]) {
      *fd = i;
      return true;
    }
  }
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string p = prefix;
    if (path.size() <= p.size() || path.compare(0, p.size(), p) != 0) continue;
    const std::string digits = path.substr(p.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    *fd = std::stoi(digits);
    return true;
  }
  return false;
}

uint16_t OpenDescriptor(int fd, File* file) {
  return OpenInto(file, [&](Handle* h) -> uint16_t {
    if (uint16_t injected = fault::Step(fault::Op::kOpen)) return injected;
    // A copy of the descriptor: its file, its offset, its append flag.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return DosErrorFromErrno(errno);
    *h = copy;
    return 0;
  });
}

}  // namespace platform
