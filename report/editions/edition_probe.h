// What a file beside the editions is, from its first lines: an edition, a
// nodediff, either of them in an archive, or none of these.
#ifndef TARVO_REPORT_EDITIONS_EDITION_PROBE_H_
#define TARVO_REPORT_EDITIONS_EDITION_PROBE_H_

#include <string>
#include <string_view>

namespace tarvo {

enum class ArchiveKind {
  kNone,         // no archive
  kReadable,     // ZIP, LHA, RAR, 7-Zip, gzip, bzip2, xz, tar
  kUnsupported,  // ARC, ARJ
};

// The kind of archive a file is, from its first kilobyte.
ArchiveKind ArchiveKindOf(std::string_view head);

// False for the first block of an archive or of any file holding a NUL
// byte there: such a file is no edition as it stands.
bool LooksLikeTextNodelist(std::string_view head);

enum class ProbeKind {
  kEdition,
  kNodediff,
  kSkipped,     // none of them; reason says why
  kUnreadable,  // could not be opened (error, reason): left to the reading step to report
  kFailed,      // reading it failed (error): the run ends with the error
};

struct ProbeResult {
  ProbeKind kind = ProbeKind::kUnreadable;
  std::string reason;
  bool damaged = false;  // skipped as a damaged archive or nodediff
  uint16_t error = 0;
  bool archived = false;        // the text is a member of the file ...
  std::string member;           // ... named so in the archive
  // An edition's first line; a nodediff's, which is that of the edition it
  // changes.
  std::string firstLine;
  std::string resultFirstLine;  // a nodediff's: the first line of the edition it makes
};

// Looks into the file at path. In an archive the member read is the first
// one named baseName + "." + three digits (case ignored), else the only
// one.
ProbeResult ProbeFile(const std::string& path, const std::string& baseName);

// The three digits after "Day number" in an edition's first line, or "".
std::string DayNumberOf(std::string_view firstLine);

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_EDITION_PROBE_H_
