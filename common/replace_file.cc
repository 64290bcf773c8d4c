#include "common/replace_file.h"

#include "common/text.h"
#include "platform/dir.h"
#include "platform/errors.h"

namespace tarvo {
namespace {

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
  std::string base = path.substr(directory.size());
  while (!base.empty() && platform::IsSeparator(base.front())) base.erase(0, 1);
  std::string prefix = directory;
  platform::AppendSeparator(prefix);
  uint16_t error = 0;
  for (int n = 0; n < 100; ++n) {
    *name = prefix + "." + base + "." + std::to_string(n) + ".new";
    error = platform::LinkUnnamedFile(handle, *name);
    if (error != platform::kErrFileExists) return error;
  }
  return error;
}

}  // namespace

uint16_t WriteNewFile(const std::string& path, const WriteContent& write) {
  const std::string directory = DirectoryPart(path);
  platform::Handle handle = platform::kNoHandle;
  uint16_t error = platform::CreateUnnamedFile(directory, &handle);
  if (error != 0) return error;
  error = write(handle);
  if (error == 0) error = platform::FlushFile(handle);
  if (error == 0) error = platform::LinkUnnamedFile(handle, path);
  const uint16_t closed = platform::CloseFile(handle);
  if (error == 0) error = closed;
  if (error == 0) error = platform::FlushDirectory(directory);
  return error;
}

uint16_t WriteFileReplacing(const std::string& path, const WriteContent& write, bool* started) {
  if (started != nullptr) *started = false;
  const std::string directory = DirectoryPart(path);
  bool replacing = false;
  uint16_t error = CheckForFile(path, &replacing);
  if (error != 0) return error;

  platform::Handle handle;
  error = platform::CreateUnnamedFile(directory, &handle);
  if (error != 0) return error;
  if (started != nullptr) *started = true;
  if (replacing) error = platform::CopyPermissions(path, handle);
  if (error == 0) error = write(handle);
  if (error == 0) error = platform::FlushFile(handle);
  std::string newName;  // the complete new file's name once it has one
  if (error == 0) {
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
