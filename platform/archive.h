// Reading the members of an archive as streams, nothing unpacked on disk:
// ZIP, LHA, RAR, 7-Zip and tar archives, and a single file packed by gzip,
// bzip2 or xz (which shows as one member named "data"). The archive file is
// opened and read through the file layer (names found without regard to
// case, no hang on a pipe, the fault seam counting its reads). libarchive
// does the reading; it is loaded when the first archive is opened.
#ifndef TARVO_PLATFORM_ARCHIVE_H_
#define TARVO_PLATFORM_ARCHIVE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"

namespace platform {

struct ArchiveMember {
  std::string name;     // as stored, separators and all; may be empty
  bool isFile = false;  // a regular file, not a directory, link or device
};

class ArchiveReader {
 public:
  ArchiveReader();
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Whether libarchive can be loaded; without it no archive opens.
  static bool Available();

  // Opens the archive. Answers 0, an error of the file layer, 13 (invalid
  // data) for a file that is none of the kinds read here or is damaged, or
  // 1 (invalid function) when libarchive is not there.
  uint16_t Open(const std::string& path);
  // Opens the archive in file, open for reading at its start, whose bytes
  // are read no further than size (its size when it was opened).
  uint16_t Open(File file, uint64_t size);
  // Moves to the next member and describes it: 0, 18 (no more files) after
  // the last one, 13 when the archive is damaged there or when its members
  // declare more than 256 MB together where passing over one unpacks it (a
  // compressed tar, 7-Zip, RAR); 11 (invalid format) for a file that is no
  // archive after all.
  uint16_t NextMember(ArchiveMember* member);
  // Whether moving to the next member unpacks the current one (a
  // compressed tar, 7-Zip, RAR); ZIP and LHA seek past it.
  bool PassingOverUnpacks() const;
  // Reads up to count bytes of the current member; *got is 0 at its end.
  // 13 when its data is damaged (a bad checksum shows at the end), or an
  // error of the file layer.
  uint16_t ReadData(void* buffer, uint32_t count, uint32_t* got);
  // Bytes of members that all readers have handed out since the process
  // began: what shows that a run unpacks a member only once.
  static uint64_t UnpackedBytes();
  // Releases the archive and its file; answers the error of closing.
  uint16_t Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform

#endif  // TARVO_PLATFORM_ARCHIVE_H_
