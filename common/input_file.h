// Following symbolic links only where their owner may choose the file, and
// opening the files the programs read: regular files, read no further than
// the size they had when they were opened.
#ifndef TARVO_COMMON_INPUT_FILE_H_
#define TARVO_COMMON_INPUT_FILE_H_

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace tarvo {

// Where the symbolic links at a name lead.
struct FollowedName {
  uint16_t error = 0;   // 0, or why the name may not be used ...
  std::string reason;   // ... in words, where the number does not say
  std::string target;   // the name at the end of the links
  bool exists = false;  // something is there (status describes it, unfollowed)
  platform::FileStatus status;
};

// Follows the symbolic links at path, link after link, each only when it
// belongs to the user running the program or to the owner of the directory
// it sits in: the rule the kernel applies in sticky directories, so that a
// link planted by someone else chooses no file. A link that leads nowhere
// is refused; a name with nothing there is not (exists is false).
FollowedName FollowOwnedLinks(const std::string& path);

// A file to read, open, with the size it had when it was opened.
class InputFile {
 public:
  // Opens path for reading: its links as FollowOwnedLinks allows, and only
  // a regular file (5 for anything else, whose reads could wait or never
  // end). The reason of a refusal is the layer's ErrorReason.
  uint16_t Open(const std::string& path);
  // Up to count bytes, never past the size at the open: a file that grows
  // or streams (a /proc file shows a size of 0) ends there.
  uint16_t Read(void* buffer, uint32_t count, uint32_t* got);
  uint16_t Close() { return file_.IsOpen() ? file_.Close() : 0; }
  bool IsOpen() const { return file_.IsOpen(); }
  // Hands the open file on (to a reader that keeps to size() itself).
  platform::File Release() { return std::move(file_); }
  uint64_t size() const { return size_; }
  // The last Open was refused for a symbolic link of another user.
  bool linkRefused() const { return linkRefused_; }

 private:
  platform::File file_;
  bool linkRefused_ = false;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_COMMON_INPUT_FILE_H_
