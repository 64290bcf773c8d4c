/*
 * Serves one member of an archive as a byte stream. Open steps through the members until a regular
 * file has the wanted name; Read then unpacks it piece by piece, adding what it hands out to
 * delivered_. Open starts that count and tooLarge_ afresh.
 */
#include "report/editions/archive_source.h"

#include "common/input_file.h"
#include "platform/errors.h"

namespace tarvo {

uint16_t ArchiveSource::Open(const std::string& path, const std::string& member) {
  delivered_ = 0;
  tooLarge_ = false;
  InputFile file;
  uint16_t rc = file.Open(path);
  if (rc == 0) {
    const uint64_t size = file.size();
    rc = archive_.Open(file.Release(), size);
  }
  platform::ArchiveMember entry;
  while (rc == 0) {
    rc = archive_.NextMember(&entry);
    if (rc == 0 && entry.isFile && entry.name == member) return 0;
  }
  archive_.Close();
  return rc == platform::kErrNoMoreFiles ? platform::kErrFileNotFound : rc;
}

uint16_t ArchiveSource::Read(char* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (tooLarge_) return platform::kErrInvalidData;
  // One byte more than allowed tells a member that is too long.
  const uint32_t room = kMaxArchivedText - delivered_ + 1;
  const uint16_t rc = archive_.ReadData(buffer, count < room ? count : room, got);
  if (rc != 0) return rc;
  // With 10 bytes left, room is 11: an 11th byte proves the excess, and the whole piece is
  // withheld.
  if (*got > kMaxArchivedText - delivered_) {
    *got = 0;
    tooLarge_ = true;
    return platform::kErrInvalidData;
  }
  delivered_ += *got;
  return 0;
}

uint16_t ArchiveSource::Close() { return archive_.Close(); }

}  // namespace tarvo
