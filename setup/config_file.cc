#include "setup/config_file.h"

#include <array>

#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {
namespace {

// The directory part of path ("" for the current directory).
std::string DirectoryOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (platform::IsSeparator(path[i - 1])) return i == 1 ? path.substr(0, 1) : path.substr(0, i - 1);
  }
  return {};
}

// Whether there is a file to replace; a DOS error when that cannot be told.
uint16_t CheckForFile(const std::string& path, bool* there) {
  *there = false;
  platform::Handle handle;
  const uint16_t error = platform::OpenFile(path, platform::Access::kRead, &handle);
  if (error == platform::kErrFileNotFound || error == platform::kErrPathNotFound) return 0;
  if (error != 0) return error;
  *there = true;
  return platform::CloseFile(handle);
}

// Gives the unnamed file behind handle a free name beside path: a hidden
// name made from the file's own, numbered past any left by a killed save.
uint16_t LinkBeside(platform::Handle handle, const std::string& directory,
                    const std::string& path, std::string* name) {
  std::string base = path.substr(directory.empty() ? 0 : directory.size());
  while (!base.empty() && platform::IsSeparator(base.front())) base.erase(0, 1);
  std::string prefix = directory;
  if (!prefix.empty() && !platform::IsSeparator(prefix.back())) prefix += '/';
  uint16_t error = 0;
  for (int n = 0; n < 100; ++n) {
    *name = prefix + "." + base + "." + std::to_string(n) + ".new";
    error = platform::LinkUnnamedFile(handle, *name);
    if (error != platform::kErrFileExists) return error;
  }
  return error;
}

}  // namespace

uint16_t LoadConfigFile(const std::string& path, ConfigRecord* record, uint32_t* size,
                        bool* opened) {
  *size = 0;
  if (opened != nullptr) *opened = false;
  platform::Handle handle;
  uint16_t error = platform::OpenFile(path, platform::Access::kRead, &handle);
  if (error != 0) return error;
  if (opened != nullptr) *opened = true;
  std::array<uint8_t, kConfigRecordSize> bytes{};
  uint32_t got = 0;
  error = platform::ReadFile(handle, bytes.data(), kConfigRecordSize, &got);
  const uint16_t closeError = platform::CloseFile(handle);
  if (error == 0) error = closeError;
  if (error != 0) return error;
  *size = got;
  if (got < kConfigRecordSize) return platform::kErrReadPastEnd;
  DecodeConfigRecord(bytes.data(), record);
  return 0;
}

uint16_t SaveConfigFile(const std::string& path, const ConfigRecord& record) {
  std::array<uint8_t, kConfigRecordSize> bytes{};
  EncodeConfigRecord(record, bytes.data());
  const std::string directory = DirectoryOf(path);
  bool replacing = false;
  uint16_t error = CheckForFile(path, &replacing);
  if (error != 0) return error;

  platform::Handle handle;
  error = platform::CreateUnnamedFile(directory, &handle);
  if (error != 0) return error;
  error = platform::WriteFile(handle, bytes.data(), kConfigRecordSize);
  if (error == 0 && replacing) error = platform::CopyPermissions(path, handle);
  if (error == 0) error = platform::FlushFile(handle);
  std::string newName;  // the complete new file's name once it has one
  if (error == 0) {
    // A new file takes its name directly (never over one made meanwhile);
    // an existing one is replaced in one step by a file already complete.
    if (replacing) {
      error = LinkBeside(handle, directory, path, &newName);
    } else {
      error = platform::LinkUnnamedFile(handle, path);
      if (error == 0) newName = path;
    }
    if (error != 0) newName.clear();
  }
  const uint16_t closeError = platform::CloseFile(handle);
  if (error == 0) error = closeError;
  if (error == 0 && replacing) {
    error = platform::ReplaceFile(newName, path);
    if (error == 0) newName.clear();  // it is the file now
  }
  if (error == 0) error = platform::FlushDirectory(directory);
  if (error != 0 && !newName.empty()) platform::EraseFile(newName);
  return error;
}

}  // namespace tarvo
