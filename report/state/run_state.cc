#include "report/state/run_state.h"

#include <algorithm>
#include <utility>

#include "common/encoding.h"
#include "common/file_services.h"
#include "common/replace_file.h"
#include "platform/dir.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "report/editions/edition_order.h"

namespace tarvo {
namespace {

constexpr uint32_t kSerialSize = 4;
constexpr uint32_t kMaxLineLength = 255;
// A list of a thousand jobs is far smaller; anything bigger is no list.
constexpr uint32_t kMaxReportedFileSize = 16u << 20;

// The serial a file holds: four bytes, little-endian. A new (empty) or
// damaged file holds none.
bool ReadSerial(platform::Handle handle, uint32_t* value) {
  uint8_t bytes[kSerialSize];
  uint32_t got = 0;
  if (platform::SeekFile(handle, 0) != 0) return false;
  if (platform::ReadFile(handle, bytes, kSerialSize, &got) != 0 || got != kSerialSize) {
    return false;
  }
  *value = GetU32(bytes);
  return true;
}

// The serial of a TARVO.SER in the current directory, from runs that kept
// it there; a file of any other size is no serial file, and stays.
bool ReadLeftOverSerial(uint32_t* value) {
  platform::File file;
  if (platform::OpenFile(kSerialFileName, platform::Access::kRead, &file) != 0) return false;
  uint32_t size = 0;
  return platform::FileSize(file.handle(), &size) == 0 && size == kSerialSize &&
         ReadSerial(file.handle(), value);
}

// The program's own file: never read or written through a link or under a
// second name, so it is refused (error 5, its reason noted) before a run
// posts anything.
uint16_t RefuseForeign(const platform::FileStatus& status) {
  if (status.type == platform::FileType::kRegular && status.links <= 1) return 0;
  platform::NoteFailureText(status.type == platform::FileType::kRegular
                                ? "it has a second hard link"
                                : "not a regular file",
                            platform::kErrAccessDenied);
  return platform::kErrAccessDenied;
}

uint16_t RefuseForeignFile(const std::string& path) {
  platform::FileStatus status;
  if (platform::StatusOfName(path, &status) != 0) return 0;
  return RefuseForeign(status);
}

// The list's bytes as the file holds them, while the caller holds the
// state lock; none when the file is missing.
uint16_t ReadListLocked(const StateFiles& files, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (const uint16_t rc = RefuseForeignFile(files.reportedFile)) return rc;
  platform::File file;
  uint16_t rc = platform::OpenFile(files.reportedFile, platform::Access::kRead, &file);
  if (rc == platform::kErrFileNotFound) return 0;
  if (rc != 0) return rc;
  uint32_t size = 0;
  rc = platform::FileSize(file.handle(), &size);
  if (rc == 0 && size <= kMaxReportedFileSize) {
    bytes->resize(size);
    uint32_t got = 0;
    rc = platform::ReadFile(file.handle(), bytes->data(), size, &got);
    bytes->resize(got);
  }
  return rc;
}

// Reads count bytes at offset into *bytes (fewer at the end of the file).
uint16_t ReadAt(platform::Handle handle, uint32_t offset, uint32_t count,
                std::vector<uint8_t>* bytes) {
  bytes->resize(count);
  uint32_t got = 0;
  uint16_t rc = platform::SeekFile(handle, offset);
  if (rc == 0) rc = platform::ReadFile(handle, bytes->data(), count, &got);
  bytes->resize(got);
  return rc;
}

// What a run reads of a list with an index: the header and the index, and
// the log after the indexed records; so a list of a thousand jobs costs
// what a list of one does.
struct ListParts {
  uint32_t size = 0;             // the file's
  bool indexed = false;          // false: version 1 or no list
  bool takesLog = false;         // of the current version
  std::vector<uint8_t> index;    // the header and the index
  uint64_t recordsEnd = 0;       // where the log begins; 0: no list
  std::vector<uint8_t> log;
};

uint16_t ReadListParts(platform::Handle handle, ListParts* parts) {
  uint16_t rc = platform::FileSize(handle, &parts->size);
  if (rc != 0 || parts->size > kMaxReportedFileSize) return rc;
  rc = ReadAt(handle, 0, kReportedHeaderSize, &parts->index);
  if (rc != 0) return rc;
  const size_t indexEnd = ReportedIndexEnd(parts->index.data(), parts->index.size());
  if (indexEnd == 0 || indexEnd > parts->size) return 0;
  parts->indexed = true;
  parts->takesLog = ReportedListTakesLog(parts->index.data(), parts->index.size());
  rc = ReadAt(handle, 0, static_cast<uint32_t>(indexEnd), &parts->index);
  if (rc != 0) return rc;
  parts->recordsEnd = ReportedRecordsEnd(parts->index.data(), parts->index.size(), parts->size);
  if (parts->recordsEnd == 0 || parts->recordsEnd == parts->size) return 0;
  return ReadAt(handle, static_cast<uint32_t>(parts->recordsEnd),
                static_cast<uint32_t>(parts->size - parts->recordsEnd), &parts->log);
}

// The job's record in a list read in parts: the log's newest, else the
// indexed one.
uint16_t FindInParts(platform::Handle handle, const ListParts& parts, const ReportedPair& job,
                     ReportedPair* found, bool* present) {
  *present = false;
  if (parts.recordsEnd == 0) return 0;  // no list: nothing reported
  if (FindJobInLog(parts.log.data(), parts.log.size(), job, found)) {
    *present = true;
    return 0;
  }
  for (const auto& [offset, length] :
       JobRecordPlaces(parts.index.data(), parts.index.size(), parts.size, job)) {
    std::vector<uint8_t> record;
    if (const uint16_t rc = ReadAt(handle, offset, length, &record)) return rc;
    if (DecodeJobRecord(record.data(), record.size(), job, found)) {
      *present = true;
      return 0;
    }
  }
  return 0;
}

// The job's record, while the caller holds the state lock. A list of an
// earlier version, without an index, is read whole.
uint16_t FindJobLocked(const StateFiles& files, const ReportedPair& job, ReportedPair* found,
                       bool* present) {
  *present = false;
  if (const uint16_t rc = RefuseForeignFile(files.reportedFile)) return rc;
  platform::File file;
  uint16_t rc = platform::OpenFile(files.reportedFile, platform::Access::kRead, &file);
  if (rc == platform::kErrFileNotFound) return 0;
  if (rc != 0) return rc;
  ListParts parts;
  rc = ReadListParts(file.handle(), &parts);
  if (rc != 0 || parts.size > kMaxReportedFileSize) return rc;
  if (!parts.indexed) {
    std::vector<uint8_t> bytes;
    rc = ReadAt(file.handle(), 0, parts.size, &bytes);
    if (rc == 0) *present = FindJobRecord(bytes.data(), bytes.size(), job, found);
    return rc;
  }
  return FindInParts(file.handle(), parts, job, found, present);
}

// Appends pair's entry to the log of a list of the current version, in
// place: the file is the program's own (one name, a regular file), and a
// torn entry left by a cut before it is cut away first. A cut before the
// flush leaves the entry whole or failing its check, so the list reads as
// before it.
uint16_t AppendToLog(const StateFiles& files, uint64_t logEnd, const ReportedPair& pair) {
  platform::File file;
  uint16_t rc = platform::OpenForWriting(files.reportedFile, &file);
  if (rc != 0) return rc;
  platform::FileStatus status;
  rc = platform::StatusOfHandle(file.handle(), &status);
  if (rc == 0) rc = RefuseForeign(status);
  if (rc != 0) return rc;
  uint32_t size = 0;
  rc = platform::FileSize(file.handle(), &size);
  if (rc == 0 && size != logEnd) {
    rc = platform::TruncateFile(file.handle(), static_cast<uint32_t>(logEnd));
  }
  const std::vector<uint8_t> entry = ReportedLogEntry(pair);
  if (rc == 0) rc = platform::SeekFile(file.handle(), static_cast<uint32_t>(logEnd));
  if (rc == 0) {
    rc = platform::WriteFile(file.handle(), entry.data(), static_cast<uint32_t>(entry.size()));
  }
  if (rc == 0) rc = platform::FlushFile(file.handle());
  return rc;
}

}  // namespace

StateFiles LocateStateFiles() {
  std::string dir = platform::ProgramStateDirectory("tarvo");
  if (dir.empty()) return {std::string(), kSerialFileName, kReportedFileName};
  if (dir.back() != '/') dir.push_back('/');
  return {dir, dir + "serial", dir + "reported"};
}

uint16_t PrepareStateFiles(const StateFiles& files, std::string* file, std::string* note) {
  *file = files.perUser() ? files.directory : files.serialFile;
  note->clear();
  if (files.perUser()) {
    if (const uint16_t rc = platform::CheckPathOwners(files.directory, note)) return rc;
  }
  StateLock lock;
  uint16_t rc = lock.Acquire(files, kStateFilesLock, 1);
  if (rc != 0) {
    if (DirectoryExists(files.directory)) *file = files.serialFile;
    return rc;
  }
  *file = files.reportedFile;
  return RefuseForeignFile(files.reportedFile);
}

uint16_t StateLock::Acquire(const StateFiles& files, uint32_t offset, int rounds) {
  if (files.perUser() && !DirectoryExists(files.directory)) {
    // Made once for the user; its name, and those of the parents made with
    // it, must survive a power cut with the files that go into it.
    std::vector<std::string> parents = ParentsOfMissingDirectories(files.directory);
    if (!MakeDirectoryPath(files.directory, DirectoryAccess::kOwnerOnly)) {
      // Once more, for the reason it cannot be made.
      const uint16_t rc = platform::MakePrivateDirectory(files.directory);
      if (rc != 0) return rc;
    }
    if (const uint16_t rc = FlushDirectories(parents)) return rc;
  }
  platform::FileStatus seen;
  const bool created = platform::StatusOfName(files.serialFile, &seen) != 0;
  BoundFile file;
  AssignFile(file, files.serialFile);
  uint16_t rc = platform::CreateOrOpenNoFollow(files.serialFile, &file.file);
  // A new serial file's name is flushed once, so the serial it is about to
  // hold cannot lose its file to a power cut.
  if (rc == 0 && created) rc = platform::FlushDirectory(files.directory);
  if (rc == 0) rc = LockRegionWait(file, offset, 1, rounds);
  if (rc != 0) return rc;
  file_ = std::move(file.file);
  return 0;
}

uint32_t JobLockOffset(const std::string& config) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : config) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return 1 + hash % 0x7FFFFFFEu;
}

uint16_t NextMessageSerial(const StateFiles& files, uint32_t* serial, std::string* file) {
  *file = files.serialFile;
  StateLock lock;
  uint16_t rc = lock.Acquire(files, kStateFilesLock, 1);
  if (rc != 0) return rc;
  uint32_t last = 0;
  ReadSerial(lock.handle(), &last);
  uint32_t leftOver = 0;
  const bool hasLeftOver = files.perUser() && ReadLeftOverSerial(&leftOver);
  if (hasLeftOver) last = std::max(last, leftOver);
  const uint32_t now = PackedNow();
  // After the very last serial the count starts again from the time.
  const uint32_t next = last == UINT32_MAX ? now : last + 1;
  const uint32_t value = next > now ? next : now;
  uint8_t bytes[kSerialSize];
  PutU32(bytes, value);
  rc = platform::SeekFile(lock.handle(), 0);
  if (rc == 0) rc = platform::WriteFile(lock.handle(), bytes, kSerialSize);
  if (rc == 0) rc = platform::TruncateFile(lock.handle(), kSerialSize);
  // On disk before the message that carries it, so no later run repeats it.
  if (rc == 0) rc = platform::FlushFile(lock.handle());
  if (rc != 0) return rc;
  // The left-over serial is in the shared one now.
  if (hasLeftOver) platform::EraseFile(kSerialFileName);
  *serial = value;
  return 0;
}

uint16_t ReadReportedPairs(const StateFiles& files, std::vector<ReportedPair>* pairs,
                           std::string* file) {
  pairs->clear();
  *file = files.serialFile;
  StateLock lock;
  uint16_t rc = lock.Acquire(files, kStateFilesLock, 1);
  if (rc != 0) return rc;
  *file = files.reportedFile;
  std::vector<uint8_t> bytes;
  rc = ReadListLocked(files, &bytes);
  if (rc == 0) DecodeReportedPairs(bytes.data(), bytes.size(), pairs);
  return rc;
}

uint16_t FindReportedPair(const StateFiles& files, const ReportedPair& job, ReportedPair* found,
                          bool* present, std::string* file) {
  *present = false;
  *file = files.serialFile;
  StateLock lock;
  uint16_t rc = lock.Acquire(files, kStateFilesLock, 1);
  if (rc != 0) return rc;
  *file = files.reportedFile;
  return FindJobLocked(files, job, found, present);
}

uint16_t RecordReportedPair(const StateFiles& files, const ReportedPair& pair, std::string* file) {
  *file = files.serialFile;
  StateLock lock;
  uint16_t rc = lock.Acquire(files, kStateFilesLock, 1);
  if (rc != 0) return rc;
  *file = files.reportedFile;
  if (const uint16_t refused = RefuseForeignFile(files.reportedFile)) return refused;
  {
    platform::File list;
    rc = platform::OpenFile(files.reportedFile, platform::Access::kRead, &list);
    if (rc != 0 && rc != platform::kErrFileNotFound) return rc;
    if (rc == 0) {
      ListParts parts;
      rc = ReadListParts(list.handle(), &parts);
      if (rc != 0) return rc;
      // The same record again (a run repeated on the same editions) changes
      // nothing worth a write.
      ReportedPair known;
      bool present = false;
      if (parts.indexed) {
        rc = FindInParts(list.handle(), parts, pair, &known, &present);
        if (rc != 0) return rc;
        if (present && known == pair) return 0;
      }
      size_t entries = 0;
      const size_t logEnd =
          parts.takesLog && parts.recordsEnd != 0
              ? ReportedLogEnd(parts.log.data(), parts.log.size(), &entries)
              : 0;
      // The record alone, while the log is short; else the list written
      // whole, the log folded into the index.
      if (parts.takesLog && parts.recordsEnd != 0 && entries < kMaxReportedLogEntries) {
        return AppendToLog(files, parts.recordsEnd + logEnd, pair);
      }
    }
  }
  std::vector<uint8_t> bytes;
  rc = ReadListLocked(files, &bytes);
  if (rc != 0) return rc;
  ReportedPair known;
  if (FindJobRecord(bytes.data(), bytes.size(), pair, &known) && known == pair) return 0;
  const std::vector<uint8_t> list = PutJobRecord(bytes.data(), bytes.size(), pair);
  return WriteFileReplacing(files.reportedFile, [&](platform::Handle out) -> uint16_t {
    return platform::WriteFile(out, list.data(), static_cast<uint32_t>(list.size()));
  }).error;
}

uint16_t StampEdition(const std::string& path, EditionStamp* stamp,
                      const std::string& memberFirstLine) {
  platform::DirEntry entry;
  uint16_t rc = platform::FindFileEntry(path, &entry);
  if (rc != 0) return rc;
  stamp->path = platform::FullPath(platform::ResolveCase(path));
  stamp->size = entry.size;
  stamp->time = entry.time;
  if (!memberFirstLine.empty()) {
    stamp->firstLine = memberFirstLine.substr(0, kMaxLineLength);
    return 0;
  }
  char head[kMaxLineLength];
  uint32_t got = 0;
  {
    platform::File file;
    rc = platform::OpenFile(path, platform::Access::kRead, &file);
    if (rc == 0) rc = platform::ReadFile(file.handle(), head, sizeof head, &got);
  }
  if (rc != 0) return rc;
  stamp->firstLine = std::string(FirstLineOf(std::string_view(head, got)));
  return 0;
}

}  // namespace tarvo
