#include "common/replace_file.h"

#include <memory>
#include <utility>

#include "common/file_services.h"
#include "common/input_file.h"
#include "common/text.h"
#include "platform/clock.h"
#include "platform/dir.h"
#include "platform/errors.h"

namespace tarvo {
namespace {

using platform::FileStatus;
using platform::FileType;
using platform::Handle;

// A file that another save replaced between the look at it and the open
// is looked at again, this many times.
constexpr int kLookAgain = 20;
constexpr const char kChanged[] = "the file changed while it was being saved";
constexpr uint32_t kCopyBlock = 65536;
// The longest name one directory entry takes (Linux's NAME_MAX).
constexpr size_t kMaxNameLength = 255;

ReplaceOutcome Refused(uint16_t error, std::string reason) {
  ReplaceOutcome out;
  out.error = error;
  out.reason = std::move(reason);
  return out;
}

// Follows the symbolic links at path to the name of the file they lead to
// (FollowOwnedLinks): a link planted by someone else must not choose which
// file is written. *exists is false for a name with nothing there (which is
// then created).
ReplaceOutcome FollowLinks(const std::string& path, std::string* target, bool* exists,
                           FileStatus* status) {
  FollowedName followed = FollowOwnedLinks(path);
  if (followed.error != 0) return Refused(followed.error, std::move(followed.reason));
  *target = std::move(followed.target);
  *exists = followed.exists;
  *status = followed.status;
  return {};
}

const char* KindRefused(FileType type) {
  switch (type) {
    case FileType::kDirectory: return "a directory";
    case FileType::kBlockDevice: return "a block device";
    case FileType::kSocket: return "a socket";
    default: return "not a file that can be written";
  }
}

bool SameInode(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Removes the hidden name a killed save of the same file left. A save that
// is still running holds the lock on its file until it has renamed it:
// then 33, and the caller waits. Answers 0 once the name is free.
uint16_t RemoveLeftover(const std::string& name) {
  FileStatus status;
  uint16_t error = platform::StatusOfName(name, &status);
  if (error == platform::kErrFileNotFound) return 0;
  if (error != 0) return error;
  if (status.type != FileType::kRegular) return platform::EraseFile(name);
  platform::File file;
  error = platform::OpenFile(name, platform::Access::kReadWrite, &file);
  if (error == platform::kErrFileNotFound) return 0;
  if (error != 0) return error;
  error = platform::LockRegion(file.handle(), 0, 1);
  // Without lock support nothing can tell a running save from a dead one.
  if (error == platform::kErrInvalidFunction) error = 0;
  // Only the file that still has the name is erased.
  if (error == 0 && platform::IsFileNamed(file.handle(), name)) error = platform::EraseFile(name);
  return error;
}

// The hidden name beside target: ".NAME.new", or for a NAME too long to
// take five more bytes, NAME cut (at a character of UTF-8, not inside one)
// so that the hidden name has the longest length a directory takes. Two
// long names alike up to the cut share it; each save waits for the other's
// lock as for a save of its own file.
std::string HiddenName(const std::string& target) {
  std::string name = FileNamePart(target);
  const size_t room = kMaxNameLength - 5;  // "." before, ".new" after
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return DirectoryPart(target) + "." + name + ".new";
}

// Gives the complete unnamed file the hidden name beside target, once a
// file left there by a killed save is gone.
uint16_t LinkBeside(platform::File& file, const std::string& target, std::string* name) {
  *name = HiddenName(target);
  uint16_t error = platform::kErrLockViolation;
  for (int tries = 0; tries < kRetryCount; ++tries) {
    error = platform::LinkUnnamedFile(file, *name);
    if (error != platform::kErrFileExists) break;
    error = RemoveLeftover(*name);
    if (error == platform::kErrLockViolation) {
      platform::Delay(kLockRetryDelay);
    } else if (error != 0) {
      break;
    }
    // The leftover is gone but the name is not ours yet: should the tries
    // run out here, the file was not linked.
    if (error == 0) error = platform::kErrFileExists;
  }
  if (error != 0) name->clear();
  return error;
}

// Builds the content in memory, then writes it through handle from the
// start: the length is known before the file is touched, so a regular
// file's space is reserved first and a full disk leaves it whole. It is cut
// to the new length only after the new bytes are in.
void WriteThrough(Handle handle, const FileStatus& old, const WriteContent& write,
                  ReplaceOutcome* out, bool asStream = false) {
  // A stream (a descriptor the program was given) goes on where it stands.
  const bool regular = old.type == FileType::kRegular && !asStream;
  platform::File memory;
  out->inPlace = true;
  out->error = platform::CreateMemoryFile(&memory);
  if (out->error != 0) return;
  out->started = true;
  uint16_t error = write(memory.handle());
  uint32_t size = 0;
  if (error == 0) error = platform::FileSize(memory.handle(), &size);
  if (error == 0 && regular) error = platform::ReserveFileSpace(handle, size);
  if (error == 0) error = platform::SeekFile(memory.handle(), 0);
  if (error == 0 && regular) error = platform::SeekFile(handle, 0);
  bool touched = false;
  if (error == 0) {
    const platform::ScopedNoBrokenPipeSignal noSignal;
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (uint32_t done = 0; error == 0 && done < size;) {
      uint32_t got = 0;
      error = platform::ReadFile(memory.handle(), block.get(), kCopyBlock, &got);
      if (error == 0 && got == 0) error = platform::kErrReadPastEnd;
      touched = touched || error == 0;
      if (error == 0) error = platform::WriteFile(handle, block.get(), got);
      done += got;
    }
  }
  if (error == 0 && regular) error = platform::TruncateFile(handle, size);
  if (error == 0) out->written = true;
  out->partial = touched && !out->written;
  const uint16_t closed = memory.Close();
  if (error == 0) error = closed;
  if (error == 0) error = platform::FlushFile(handle);
  out->error = error;
}

// Writes a new file at target, whole or not at all.
ReplaceOutcome CreateWhole(const std::string& target, const WriteContent& write) {
  ReplaceOutcome out;
  const std::string directory = DirectoryPart(target);
  platform::File file;
  out.error = platform::CreateUnnamedFile(directory, &file);
  if (out.error != 0) return out;
  out.started = true;
  uint16_t error = write(file.handle());
  if (error == 0) error = platform::FlushFile(file.handle());
  if (error == 0) error = platform::LinkUnnamedFile(file, target);
  if (error == 0) out.written = true;
  const uint16_t closed = file.Close();
  if (error == 0) error = closed;
  if (error == 0) error = platform::FlushDirectory(directory);
  out.error = error;
  return out;
}

// Replaces the regular file at target (described by old) by renaming a
// complete new file over it. *inPlace comes back true, with nothing done,
// when the new file cannot have the old one's owner or group.
ReplaceOutcome RenameOver(const std::string& target, const FileStatus& old,
                          const WriteContent& write, bool* inPlace) {
  ReplaceOutcome out;
  *inPlace = false;
  const std::string directory = DirectoryPart(target);
  platform::File file;
  out.error = platform::CreateUnnamedFile(directory, &file);
  if (out.error != 0) return out;
  // Held until the rename is done: a save of the same file that meets the
  // hidden name meanwhile waits instead of taking it for a leftover.
  uint16_t error = platform::LockRegion(file.handle(), 0, 1);
  if (error == platform::kErrInvalidFunction) error = 0;
  if (error == 0) {
    error = platform::GiveOwnerAndMode(file.handle(), old);
    if (error == platform::kErrAccessDenied) {
      *inPlace = true;
      return out;
    }
  }
  if (error != 0) {
    out.error = error;
    return out;
  }
  out.started = true;
  error = write(file.handle());
  if (error == 0) error = platform::FlushFile(file.handle());
  std::string newName;
  if (error == 0) error = LinkBeside(file, target, &newName);
  if (error == 0) {
    error = platform::ReplaceFile(newName, target);
    if (error == 0) {
      newName.clear();  // it is the file now
      out.written = true;
    }
  }
  if (!newName.empty()) platform::EraseFile(newName);
  const uint16_t closed = file.Close();
  if (error == 0) error = closed;
  if (error == 0) error = platform::FlushDirectory(directory);
  out.error = error;
  return out;
}

// Opens the regular file at target for writing, as seen a moment ago;
// *file holds it when the outcome is no error.
ReplaceOutcome OpenSeen(const std::string& target, const FileStatus& seen, platform::File* file,
                        FileStatus* old) {
  platform::File opened;
  const uint16_t openError = platform::OpenForWriting(target, &opened);
  if (openError != 0) return Refused(openError, "the file may not be written");
  uint16_t error = platform::StatusOfHandle(opened.handle(), old);
  if (error == 0 && (old->type != FileType::kRegular || !SameInode(*old, seen))) {
    error = platform::kErrAccessDenied;
  }
  if (error != 0) return Refused(error, kChanged);
  *file = std::move(opened);
  return {};
}

// A regular file that is there: refused unless it could be written in
// place; then renamed over, or written in place where a rename would
// break something.
ReplaceOutcome ReplaceRegular(const std::string& target, const FileStatus& seen,
                              const WriteContent& write) {
  platform::File file;
  FileStatus old;
  ReplaceOutcome out = OpenSeen(target, seen, &file, &old);
  if (out.error != 0) return out;
  // Another name would keep the old content; a directory that may not be
  // changed takes no new name.
  bool inPlace = old.links > 1 || !platform::MayChangeDirectory(DirectoryPart(target));
  if (!inPlace) {
    out.error = file.Close();
    if (out.error != 0) return out;
    out = RenameOver(target, old, write, &inPlace);
    if (!inPlace) return out;
    // Looked at again: the file written in place must still be the one
    // the decision was made on.
    const FileStatus decided = old;
    out = OpenSeen(target, decided, &file, &old);
    if (out.error != 0) return out;
  }
  // Held until the file is closed: another in-place write of the same file
  // (a second session, a job writing another of its names) waits for this
  // one, so their bytes never mix.
  out.error = LockRegionWait(file.handle(), 0, 1, 1);
  if (out.error != 0) {
    out.reason = "another program is writing the file";
    return out;
  }
  WriteThrough(file.handle(), old, write, &out);
  const uint16_t closed = file.Close();
  if (out.error == 0) out.error = closed;
  return out;
}

// A character device, a FIFO or a socket: written as it is, never
// replaced (a socket cannot be opened by its name: refused with the
// system's reason).
ReplaceOutcome WriteStream(const std::string& target, const FileStatus& seen,
                           const WriteContent& write) {
  platform::File file;
  const uint16_t openError = platform::OpenForWriting(target, &file);
  if (openError != 0) {
    return Refused(openError, seen.type == FileType::kFifo     ? "a FIFO that nobody reads"
                              : seen.type == FileType::kSocket ? "a socket, which takes no file"
                                                               : "the device may not be written");
  }
  FileStatus now;
  ReplaceOutcome out;
  uint16_t error = platform::StatusOfHandle(file.handle(), &now);
  if (error == 0 && (now.type != seen.type || !SameInode(now, seen))) {
    error = platform::kErrAccessDenied;
  }
  if (error != 0) {
    out = Refused(error, kChanged);
  } else {
    WriteThrough(file.handle(), now, write, &out);
  }
  const uint16_t closed = file.Close();
  if (out.error == 0) out.error = closed;
  return out;
}

// One of the program's own descriptors, named as /dev/stdout or
// /proc/self/fd/N: written as a stream where it stands (appended where it
// was opened for appending, `>> cron.log`), never replaced, whatever file
// is behind it.
ReplaceOutcome WriteDescriptor(int fd, const WriteContent& write) {
  platform::File file;
  const uint16_t openError = platform::OpenDescriptor(fd, &file);
  if (openError != 0) {
    return Refused(openError, "descriptor " + std::to_string(fd) + " is not open");
  }
  FileStatus now;
  ReplaceOutcome out;
  uint16_t error = platform::StatusOfHandle(file.handle(), &now);
  if (error == 0 && (now.type == FileType::kDirectory || now.type == FileType::kBlockDevice)) {
    out = Refused(platform::kErrAccessDenied, KindRefused(now.type));
  } else if (error != 0) {
    out = Refused(error, {});
  } else {
    WriteThrough(file.handle(), now, write, &out, true);
  }
  const uint16_t closed = file.Close();
  if (out.error == 0) out.error = closed;
  return out;
}

}  // namespace

uint16_t WriteNewFile(const std::string& path, const WriteContent& write) {
  return CreateWhole(path, write).error;
}

namespace {

ReplaceOutcome WriteOnce(const std::string& path, const WriteContent& write) {
  if (int fd = -1; platform::NamedDescriptor(path, &fd)) return WriteDescriptor(fd, write);
  std::string target;
  bool exists = false;
  FileStatus status;
  ReplaceOutcome followed = FollowLinks(path, &target, &exists, &status);
  if (followed.error != 0) return followed;
  if (!exists) return CreateWhole(target, write);
  switch (status.type) {
    case FileType::kRegular:
      return ReplaceRegular(target, status, write);
    case FileType::kCharacterDevice:
    case FileType::kFifo:
    case FileType::kSocket:
      return WriteStream(target, status, write);
    default:
      return Refused(platform::kErrAccessDenied, KindRefused(status.type));
  }
}

}  // namespace

ReplaceOutcome WriteFileReplacing(const std::string& path, const WriteContent& write) {
  ReplaceOutcome out;
  for (int look = 0; look < kLookAgain; ++look) {
    out = WriteOnce(path, write);
    // Another program saved the same file a moment ago: its file is the
    // one to replace now.
    if (out.started || out.reason != kChanged) break;
  }
  return out;
}

}  // namespace tarvo
