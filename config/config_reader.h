// Reading a configuration file: the one reader both programs use, so that
// what one refuses the other refuses too.
#ifndef TARVO_CONFIG_CONFIG_READER_H_
#define TARVO_CONFIG_CONFIG_READER_H_

#include <cstdint>
#include <string>

#include "config/config_record.h"

namespace tarvo {

struct ConfigRead {
  // The DOS error number of the open or a read; 0 when the file was read
  // or refused as no configuration.
  uint16_t error = 0;
  bool opened = false;  // the open succeeded (a failure, if any, came later)
  // Not a regular file of exactly one record: nothing was decoded, and
  // reason says what the file is instead.
  bool notConfig = false;
  std::string reason;  // "not a configuration file (35270 bytes; a configuration is 1076)"
  bool ok() const { return error == 0 && !notConfig; }
};

// Reads the file into *record when it is a regular file of exactly
// kConfigRecordSize bytes. Anything else (a nodelist named by mistake, a
// short file, a device, a FIFO) is refused before a byte of it is taken:
// a longer or shorter file would be read as paths to write to, and a
// device's read could wait or never end. The file is only read.
ConfigRead ReadConfigFile(const std::string& path, ConfigRecord* record);

}  // namespace tarvo

#endif  // TARVO_CONFIG_CONFIG_READER_H_
