// Writing a file that the user named (the report's output copy, a
// configuration) so that it stays the kind of file it was and a failure
// or a kill leaves it whole: see docs/replacing.md.
#ifndef TARVO_COMMON_REPLACE_FILE_H_
#define TARVO_COMMON_REPLACE_FILE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"

namespace tarvo {

// Writes the whole content into the handle; answers 0 or a DOS error.
using WriteContent = std::function<uint16_t(platform::Handle)>;

// How a WriteFileReplacing went.
struct ReplaceOutcome {
  uint16_t error = 0;    // 0, or the DOS error number of the failing step
  bool started = false;  // write was called: the file was not refused
  bool inPlace = false;  // written through the file's own name, not renamed over
  // The new content is the file's: an error now only means that it may not
  // survive a power loss (a flush failed).
  bool written = false;
  // An in-place write was cut short: the file holds neither the old content
  // nor the new one whole.
  bool partial = false;
  std::string reason;  // why the file was refused, where the number does not say
};

// Writes what write produces as the file at path:
// - a name of one of the program's own descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through that
//   descriptor as a stream, where it stands (appended when it was opened
//   for appending), never replaced, whatever is behind it;
// - a symbolic link is followed to the file it names, only when the link
//   belongs to the user running the program or to the owner of its
//   directory; a link of someone else, or one that leads nowhere, is
//   refused and stays as it is;
// - a missing file is created whole or not at all (as WriteNewFile);
// - a regular file that the program may not open for writing is refused;
//   otherwise the new content goes into an unnamed file beside it, with the
//   old file's owner, group and permission bits, is flushed, linked under
//   the hidden name ".NAME.new" (NAME cut to 250 bytes when longer) and
//   renamed over it; the directory is
//   flushed last. A file with more than one hard link, in a directory the
//   program may not change, or whose owner or group cannot be given to a
//   new file, is instead written in place under a lock on its first byte
//   (another in-place write of it waits): the space is reserved first, the
//   bytes are written from the start, the file is cut to the new length and
//   flushed (a kill in the middle leaves a mix; a full disk the old file);
// - a character device (a terminal), a FIFO or a socket is written as it
//   is (a FIFO that nobody reads is refused at once, as is a socket, which
//   cannot be opened by its name); a directory or block device is refused.
// A failure before the rename leaves the old file as it was and no file
// beside it; a kill leaves at most the one hidden name, which the next
// save of the same file removes.
ReplaceOutcome WriteFileReplacing(const std::string& path, const WriteContent& write);

// Creates the file at path with what write puts into a new unnamed file in
// its directory: flushed, then linked under the name, never over an existing
// file (80 when the name is taken, and nothing is left behind), then the
// directory is flushed. A file appears whole or not at all.
uint16_t WriteNewFile(const std::string& path, const WriteContent& write);

}  // namespace tarvo

#endif  // TARVO_COMMON_REPLACE_FILE_H_
