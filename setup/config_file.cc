#include "setup/config_file.h"

#include <array>

#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

ReplaceOutcome SaveConfigFile(const std::string& path, const ConfigRecord& record) {
  std::array<uint8_t, kConfigRecordSize> bytes{};
  EncodeConfigRecord(record, bytes.data());
  return WriteFileReplacing(path, [&bytes](platform::Handle handle) {
    return platform::WriteFile(handle, bytes.data(), kConfigRecordSize);
  });
}

uint16_t LoadConfigText(const std::string& path, size_t limit, std::string* text) {
  text->clear();
  platform::File file;
  uint16_t error = platform::OpenFile(path, platform::Access::kRead, &file);
  if (error != 0) return error;
  char block[4096];
  uint32_t got = 0;
  do {
    error = platform::ReadFile(file.handle(), block, sizeof block, &got);
    text->append(block, error == 0 ? got : 0);
  } while (error == 0 && got > 0 && text->size() <= limit);
  const uint16_t closeError = file.Close();
  return error != 0 ? error : closeError;
}

std::string ConfigFileError(const std::string& path, uint16_t error) {
  return path + ": " + platform::DosErrorText(error) + " (DOS error " + std::to_string(error) + ")";
}

std::string ConfigReadError(const std::string& path, const ConfigRead& read) {
  return read.notConfig ? path + ": " + read.reason : ConfigFileError(path, read.error);
}

}  // namespace tarvo
