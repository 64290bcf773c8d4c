#include "setup/config_file.h"

#include <array>

#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

uint16_t LoadConfigFile(const std::string& path, ConfigRecord* record, uint32_t* size,
                        bool* opened) {
  *size = 0;
  if (opened != nullptr) *opened = false;
  platform::File file;
  uint16_t error = platform::OpenFile(path, platform::Access::kRead, &file);
  if (error != 0) return error;
  if (opened != nullptr) *opened = true;
  std::array<uint8_t, kConfigRecordSize> bytes{};
  uint32_t got = 0;
  error = platform::ReadFile(file.handle(), bytes.data(), kConfigRecordSize, &got);
  const uint16_t closeError = file.Close();
  if (error == 0) error = closeError;
  if (error != 0) return error;
  *size = got;
  if (got < kConfigRecordSize) return platform::kErrReadPastEnd;
  DecodeConfigRecord(bytes.data(), record);
  return 0;
}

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

std::string ConfigFileError(const std::string& path, uint16_t error, uint32_t size) {
  if (error == platform::kErrReadPastEnd) {
    return path + ": not a configuration file (" + std::to_string(size) + " bytes, a configuration is " +
           std::to_string(kConfigRecordSize) + ")";
  }
  return path + ": " + platform::DosErrorText(error) + " (DOS error " + std::to_string(error) + ")";
}

}  // namespace tarvo
