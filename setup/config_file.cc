#include "setup/config_file.h"

#include <array>

#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {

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

ReplaceOutcome SaveConfigFile(const std::string& path, const ConfigRecord& record) {
  std::array<uint8_t, kConfigRecordSize> bytes{};
  EncodeConfigRecord(record, bytes.data());
  return WriteFileReplacing(path, [&bytes](platform::Handle handle) {
    return platform::WriteFile(handle, bytes.data(), kConfigRecordSize);
  });
}

}  // namespace tarvo
