/*
 * Opens a path, asks the open handle for type and size, and decodes only once those checks, the
 * read, the close and the byte count have passed. Early exits keep two outcomes apart: Failed
 * carries a DOS error, NotConfig a reason with error left at 0. The caller's record is written
 * only by the decode near the end, so no earlier exit changes it.
 */
#include "config/config_reader.h"

#include "platform/file.h"

namespace tarvo {
namespace {

std::string KindName(platform::FileType type) {
  switch (type) {
    case platform::FileType::kCharacterDevice: return "a character device";
    case platform::FileType::kBlockDevice: return "a block device";
    case platform::FileType::kFifo: return "a FIFO";
    case platform::FileType::kSocket: return "a socket";
    case platform::FileType::kDirectory: return "a directory";
    default: return "not a regular file";
  }
}

ConfigRead NotConfig(const std::string& what) {
  ConfigRead read;
  read.opened = true;
  read.notConfig = true;
  read.reason = "not a configuration file (" + what + "; a configuration is " +
                std::to_string(kConfigRecordSize) + ")";
  return read;
}

ConfigRead Failed(uint16_t error, bool opened) {
  ConfigRead read;
  read.error = error;
  read.opened = opened;
  return read;
}

}  // namespace

ConfigRead ReadConfigFile(const std::string& path, ConfigRecord* record) {
  platform::File file;
  // The open does not wait for a FIFO's writer; what it is decides the rest.
  uint16_t rc = platform::OpenFile(path, platform::Access::kRead, &file);
  if (rc != 0) return Failed(rc, false);
  platform::FileStatus status;
  // Asked of the handle, not the path, so the file checked is the file read even if the path is
  // replaced meanwhile.
  rc = platform::StatusOfHandle(file.handle(), &status);
  if (rc != 0) return Failed(rc, true);
  if (status.type != platform::FileType::kRegular) return NotConfig(KindName(status.type));
  if (status.size != kConfigRecordSize) return NotConfig(std::to_string(status.size) + " bytes");
  // One byte more than a record tells a file that grew meanwhile.
  uint8_t bytes[kConfigRecordSize + 1];
  uint32_t got = 0;
  rc = platform::ReadFile(file.handle(), bytes, sizeof bytes, &got);
  if (rc != 0) return Failed(rc, true);
  rc = file.Close();
  if (rc != 0) return Failed(rc, true);
  // A file that grew since the size check gives 1077 here, one that shrank gives fewer than 1076.
  if (got != kConfigRecordSize) return NotConfig(std::to_string(got) + " bytes");
  DecodeConfigRecord(bytes, record);
  ConfigRead read;
  read.opened = true;
  return read;
}

}  // namespace tarvo
