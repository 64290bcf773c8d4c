#include "report/editions/edition_probe.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/input_file.h"
#include "common/text.h"
#include "platform/archive.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "report/editions/archive_source.h"
#include "report/editions/nodediff.h"
#include "report/text_file.h"

namespace tarvo {
namespace {

// Only the start of a file is looked at: archives show themselves there.
constexpr uint32_t kHeadSize = 1024;
// The first lines are all that is read here.
constexpr size_t kProbeBlockSize = 4096;
// Empty lines passed over before the line that shows a nodelist.
constexpr int kBlankLinesLookedOver = 16;

bool StartsWith(std::string_view text, std::string_view magic, size_t at = 0) {
  return text.size() >= at + magic.size() && text.substr(at, magic.size()) == magic;
}

// The head already read, then the rest of the source.
class HeadSource final : public ByteSource {
 public:
  HeadSource(std::string head, std::unique_ptr<ByteSource> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  uint16_t Read(char* buffer, uint32_t count, uint32_t* got) override {
    if (served_ < head_.size()) {
      const size_t n = std::min<size_t>(count, head_.size() - served_);
      head_.copy(buffer, n, served_);
      served_ += n;
      *got = static_cast<uint32_t>(n);
      return 0;
    }
    return rest_->Read(buffer, count, got);
  }
  uint16_t Close() override { return rest_->Close(); }

 private:
  std::string head_;
  size_t served_ = 0;
  std::unique_ptr<ByteSource> rest_;
};

ProbeResult Skipped(std::string reason) {
  ProbeResult result;
  result.kind = ProbeKind::kSkipped;
  result.reason = std::move(reason);
  return result;
}

// The first kilobyte of a source.
uint16_t ReadHead(ByteSource* source, std::string* head) {
  head->resize(kHeadSize);
  uint32_t got = 0;
  const uint16_t rc = source->Read(head->data(), kHeadSize, &got);
  head->resize(rc == 0 ? got : 0);
  return rc;
}

ProbeResult Failed(uint16_t error) {
  ProbeResult result;
  result.kind = ProbeKind::kFailed;
  result.error = error;
  return result;
}

bool IsDataError(uint16_t rc) {
  return rc == platform::kErrInvalidData || rc == platform::kErrInvalidFormat;
}

// A failure while reading an archive: damaged, or the file itself failed.
ProbeResult Damaged(std::string reason) {
  ProbeResult result = Skipped(std::move(reason));
  result.damaged = true;
  return result;
}

ProbeResult ArchiveFailed(uint16_t rc) {
  return IsDataError(rc) ? Damaged("damaged archive") : Failed(rc);
}

// A nodediff's result starts with the first line its first A command adds,
// after only D commands (the old first line goes); a C command first
// keeps the old first line. Anything else makes no edition to name (13).
uint16_t ReadResultFirstLine(TextFileReader* text, const std::string& firstLine,
                             std::string_view command, std::string* resultFirstLine) {
  uint64_t dropped = 0;
  while (true) {
    char kind = 0;
    uint64_t count = 0;
    if (!ParseNodediffCommand(command, &kind, &count)) return platform::kErrInvalidData;
    bool got = false;
    if (count > 0 && kind == 'C') {
      if (dropped > 0) return platform::kErrInvalidData;
      *resultFirstLine = firstLine;
      return 0;
    }
    uint16_t rc = 0;
    if (count > 0 && kind == 'A') {
      std::string line;
      if ((rc = text->ReadLine(&line, &got)) != 0) return rc;
      if (!got) return platform::kErrInvalidData;
      *resultFirstLine = line;
      return 0;
    }
    if (kind == 'D') dropped = count > UINT64_MAX - dropped ? UINT64_MAX : dropped + count;
    if ((rc = text->ReadLine(&command, &got)) != 0) return rc;
    if (!got) return platform::kErrInvalidData;
  }
}

// A nodelist's first line: a comment, or an entry (a keyword of the format
// or none, then the node's number). A password file, a README or an empty
// file has none of these.
bool IsNodelistFirstLine(std::string_view line) {
  if (!line.empty() && line[0] == ';') return true;
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) return false;
  static constexpr std::string_view kKeywords[] = {"",    "Zone", "Region", "Host",
                                                   "Hub", "Pvt",  "Hold",   "Down"};
  const std::string_view keyword = line.substr(0, comma);
  if (std::find(std::begin(kKeywords), std::end(kKeywords), keyword) == std::end(kKeywords)) {
    return false;
  }
  std::string_view number = line.substr(comma + 1);
  number = number.substr(0, number.find(','));
  return !number.empty() && number.size() <= 5 &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An edition or a nodediff, by its first two lines; kFailed when reading
// them failed.
ProbeResult ProbeLines(TextFileReader* text) {
  ProbeResult result;
  std::string first;
  std::string_view second;
  bool got = false;
  uint16_t rc = text->ReadLine(&first, &got);
  if (rc == 0 && got) rc = text->ReadLine(&second, &got);
  if (rc != 0) return Failed(rc);
  if (first.empty() && got) {
    // Empty lines before the first are passed over to judge it (a list
    // made by hand may start so); an empty file stays no nodelist.
    std::string_view line = second;
    for (int lines = 0; got && line.empty() && lines < kBlankLinesLookedOver; ++lines) {
      rc = text->ReadLine(&line, &got);
      if (rc != 0) return Failed(rc);
    }
    if (!got || !IsNodelistFirstLine(line)) return Skipped("not a nodelist");
    result.kind = ProbeKind::kEdition;
    return result;
  }
  if (!IsNodelistFirstLine(first)) return Skipped("not a nodelist");
  char command = 0;
  uint64_t count = 0;
  if (!first.empty() && first[0] == ';' && got && ParseNodediffCommand(second, &command, &count)) {
    rc = ReadResultFirstLine(text, first, second, &result.resultFirstLine);
    if (rc == platform::kErrInvalidData) return Damaged("damaged nodediff");
    if (rc != 0) return Failed(rc);
    result.kind = ProbeKind::kNodediff;
  } else {
    result.kind = ProbeKind::kEdition;
  }
  result.firstLine = std::move(first);
  return result;
}

// baseName.NNN, case ignored, for the file-name part of a member's name.
bool IsEditionName(std::string_view name, std::string_view baseName) {
  if (name.size() != baseName.size() + 4 || name[baseName.size()] != '.') return false;
  for (size_t i = 0; i < baseName.size(); ++i) {
    if (LowerChar(name[i]) != LowerChar(baseName[i])) return false;
  }
  for (size_t i = baseName.size() + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// An absolute name or one that climbs out with "..": harmless here, since
// nothing is unpacked, but no archive of a nodelist holds such a name.
bool IsUnsafeName(std::string_view name) {
  if (!name.empty() && platform::IsSeparator(name[0])) return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !platform::IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Which member of the archive holds the edition.
ProbeResult ChooseMember(const std::string& path, const std::string& baseName,
                         std::string* member) {
  platform::ArchiveReader archive;
  if (!platform::ArchiveReader::Available()) return Skipped("libarchive not installed");
  InputFile file;
  uint16_t rc = file.Open(path);
  if (rc == 0) {
    const uint64_t size = file.size();
    rc = archive.Open(file.Release(), size);
  }
  if (rc != 0) return ArchiveFailed(rc);
  std::vector<std::string> files;
  bool named = false;
  platform::ArchiveMember entry;
  while ((rc = archive.NextMember(&entry)) == 0) {
    if (IsUnsafeName(entry.name)) return Skipped("unsafe member name in the archive");
    if (!entry.isFile) continue;
    if (!named && IsEditionName(FileNamePart(entry.name), baseName)) {
      named = true;
      *member = entry.name;
      // The members after it do not count; where passing over them would
      // unpack them, they are left unseen.
      if (archive.PassingOverUnpacks()) break;
    }
    if (files.size() < 2) files.push_back(entry.name);
  }
  if (rc != 0 && rc != platform::kErrNoMoreFiles) return ArchiveFailed(rc);
  if (!named && files.size() == 1) *member = files[0];
  if (!named && files.size() != 1) return Skipped("no nodelist in the archive");
  ProbeResult result;
  result.kind = ProbeKind::kEdition;
  return result;
}

ProbeResult ProbeArchive(const std::string& path, const std::string& baseName) {
  std::string member;
  ProbeResult chosen = ChooseMember(path, baseName, &member);
  if (chosen.kind != ProbeKind::kEdition) return chosen;

  auto source = std::make_unique<ArchiveSource>();
  uint16_t rc = source->Open(path, member);
  std::string head;
  if (rc == 0) rc = ReadHead(source.get(), &head);
  // The member seen a moment ago and gone: the archive changed under us.
  if (rc == platform::kErrFileNotFound) rc = platform::kErrInvalidData;
  if (rc != 0) return ArchiveFailed(rc);
  if (!LooksLikeTextNodelist(head)) return Skipped("no nodelist in the archive");
  TextFileReader text(kProbeBlockSize);
  text.Open(std::make_unique<HeadSource>(std::move(head), std::move(source)));
  ProbeResult result = ProbeLines(&text);
  if (result.kind == ProbeKind::kFailed) return ArchiveFailed(result.error);
  if (result.kind == ProbeKind::kSkipped && !result.damaged) {
    return Skipped("no nodelist in the archive");
  }
  result.archived = true;
  result.member = member;
  return result;
}

}  // namespace

ArchiveKind ArchiveKindOf(std::string_view head) {
  static constexpr std::string_view kSignatures[] = {
      std::string_view("PK\x03\x04", 4),            // ZIP
      std::string_view("PK\x05\x06", 4),            // ZIP, empty
      std::string_view("PK\x07\x08", 4),            // ZIP, spanned
      std::string_view("Rar!\x1A\x07", 6),          // RAR
      std::string_view("7z\xBC\xAF\x27\x1C", 6),    // 7-Zip
      std::string_view("\x1F\x8B", 2),              // gzip
      std::string_view("\xFD" "7zXZ", 5),           // xz
  };
  for (std::string_view magic : kSignatures) {
    if (StartsWith(head, magic)) return ArchiveKind::kReadable;
  }
  // bzip2: "BZh" and the block size digit.
  if (StartsWith(head, "BZh") && head.size() >= 4 && head[3] >= '1' && head[3] <= '9') {
    return ArchiveKind::kReadable;
  }
  // LHA: the method ("-lh5-", "-lzs-" ...) after the header size and checksum.
  if ((StartsWith(head, "-lh", 2) || StartsWith(head, "-lz", 2)) && head.size() >= 7 &&
      head[6] == '-') {
    return ArchiveKind::kReadable;
  }
  // tar: "ustar" in the first header, whose fields are padded with NULs.
  if (StartsWith(head, "ustar", 257) && head.substr(0, 512).find('\0') != std::string_view::npos) {
    return ArchiveKind::kReadable;
  }
  if (StartsWith(head, std::string_view("\x60\xEA", 2))) return ArchiveKind::kUnsupported;  // ARJ
  // ARC: a Ctrl-Z, then the packing method of the first member.
  if (head.size() >= 2 && head[0] == '\x1A' && head[1] >= 1 && head[1] <= 0x1F) {
    return ArchiveKind::kUnsupported;
  }
  return ArchiveKind::kNone;
}

bool LooksLikeTextNodelist(std::string_view head) {
  return head.find('\0') == std::string_view::npos && ArchiveKindOf(head) == ArchiveKind::kNone;
}

ProbeResult ProbeFile(const std::string& path, const std::string& baseName) {
  auto file = std::make_unique<FileSource>();
  std::string head;
  if (const uint16_t rc = file->Open(path); rc != 0) {
    const std::string why = platform::ErrorReason(rc);
    // A link planted by someone else is no edition of ours.
    if (file->linkRefused()) return Skipped(why);
    ProbeResult result;  // left to the reading, which says why
    result.error = rc;
    result.reason = why;
    return result;
  }
  const uint16_t rc = ReadHead(file.get(), &head);
  if (rc != 0) return Failed(rc);
  switch (ArchiveKindOf(head)) {
    case ArchiveKind::kUnsupported:
      return Skipped("archive type not supported");
    case ArchiveKind::kReadable:
      file->Close();
      return ProbeArchive(path, baseName);
    case ArchiveKind::kNone:
      break;
  }
  if (head.find('\0') != std::string::npos) return Skipped("not a text nodelist");
  TextFileReader text(kProbeBlockSize);
  text.Open(std::make_unique<HeadSource>(std::move(head), std::move(file)));
  return ProbeLines(&text);
}

std::string DayNumberOf(std::string_view firstLine) {
  constexpr std::string_view kMark = "Day number ";
  const size_t at = firstLine.find(kMark);
  if (at == std::string_view::npos) return "";
  std::string_view rest = firstLine.substr(at + kMark.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.size() < 3) return "";
  for (size_t i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return "";
  }
  if (rest.size() > 3 && rest[3] >= '0' && rest[3] <= '9') return "";
  return std::string(rest.substr(0, 3));
}

}  // namespace tarvo
