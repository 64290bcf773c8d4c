/*
 * Walks a name's symbolic links one at a time, checking each link's owner, then opens the file at
 * the end and reads it up to a fixed size. Open takes the target from FollowOwnedLinks and sets
 * size_ only once everything has succeeded. Read moves position_ towards size_, so a successful
 * Open has to come first.
 */
#include "common/input_file.h"

#include "common/text.h"
#include "platform/dir.h"
#include "platform/errors.h"

namespace tarvo {
namespace {

using platform::FileStatus;
using platform::FileType;

// As many links as the kernel follows for one name.
constexpr int kMaxLinkHops = 40;

FollowedName Refused(uint16_t error, std::string reason) {
  FollowedName out;
  out.error = error;
  out.reason = std::move(reason);
  return out;
}

}  // namespace

FollowedName FollowOwnedLinks(const std::string& path) {
  FollowedName out;
  std::string current = platform::ResolveCase(path);
  // Hop 0 looks at the name itself, so the name reached through the 40th link is still examined; a
  // 41st link ends in the refusal below.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    const uint16_t error = platform::StatusOfName(current, &out.status);
    if (error == platform::kErrFileNotFound || error == platform::kErrPathNotFound) {
      if (hop > 0) return Refused(error, "a symbolic link to " + current + ", which is not there");
      out.target = current;
      return out;
    }
    if (error != 0) return Refused(error, {});
    if (out.status.type != FileType::kSymbolicLink) {
      out.exists = true;
      out.target = current;
      return out;
    }
    const std::string directory = DirectoryPart(current);
    FileStatus holder;
    const uint16_t dirError = platform::StatusOfName(directory, &holder, true);
    if (dirError != 0) return Refused(dirError, {});
    // Either owner is enough: for user 1000 in a directory of user 0, links of 1000 and of 0 are
    // followed, one of 1001 is refused.
    if (out.status.owner != platform::CurrentUser() && out.status.owner != holder.owner) {
      return Refused(platform::kErrAccessDenied,
                     "a symbolic link of another user (" + std::to_string(out.status.owner) +
                         "), not followed");
    }
    std::string text;
    const uint16_t linkError = platform::ReadSymbolicLink(current, &text);
    if (linkError != 0) return Refused(linkError, {});
    if (text.empty()) return Refused(platform::kErrPathNotFound, "an empty symbolic link");
    // A relative text counts from the directory of the link, not the working directory: "c" in the
    // link /a/b leads to /a/c.
    current = platform::ResolveCase(platform::IsSeparator(text[0]) ? text : directory + text);
  }
  return Refused(platform::kErrPathNotFound, "too many symbolic links");
}

uint16_t InputFile::Open(const std::string& path) {
  // Clearing the old state first means that a Read after a failed Open gets 0 bytes and never
  // reaches the handle.
  Close();
  size_ = 0;
  position_ = 0;
  linkRefused_ = false;
  const FollowedName followed = FollowOwnedLinks(path);
  if (followed.error != 0) {
    if (followed.error == platform::kErrAccessDenied) {
      linkRefused_ = true;
      platform::NoteFailureText("a symbolic link of another user, not followed",
                                platform::kErrAccessDenied);
    }
    return followed.error;
  }
  if (!followed.exists) return platform::OpenRegularFile(path, &file_);  // says what is missing
  // A link put in place of the file since it was looked at is not followed.
  uint16_t rc = platform::OpenRegularFile(followed.target, &file_, /*followLink=*/false);
  if (rc != 0) return rc;
  FileStatus status;
  // The size comes from the open handle, since the name may have been given to another file after
  // the links were followed.
  rc = platform::StatusOfHandle(file_.handle(), &status);
  if (rc != 0) {
    file_.Close();
    return rc;
  }
  size_ = status.size;
  return 0;
}

uint16_t InputFile::Read(void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  // position_ never passes size_, so this cannot wrap. With 100000 bytes and a count of 65536, the
  // reads ask for 65536, then 34464, then nothing, which answers 0 with *got at 0.
  const uint64_t left = size_ - position_;
  const uint32_t asked = left < count ? static_cast<uint32_t>(left) : count;
  if (asked == 0) return 0;
  const uint16_t rc = platform::ReadFile(file_.handle(), buffer, asked, got);
  position_ += *got;
  return rc;
}

}  // namespace tarvo
