// Saving a configuration file through the routine that
// writes every user's file (common/replace_file): a failure at any point
// leaves the old file whole, and the file keeps its kind, links, owner and
// mode.
#ifndef TARVO_SETUP_CONFIG_FILE_H_
#define TARVO_SETUP_CONFIG_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/replace_file.h"
#include "config/config_reader.h"
#include "config/config_record.h"

namespace tarvo {

// A file step's error, with the path, for a line on standard error.
std::string ConfigFileError(const std::string& path, uint16_t error);
// Why a configuration could not be read, or is none, with the path:
// "NET.CFG: not a configuration file (500 bytes; a configuration is 1076)".
std::string ConfigReadError(const std::string& path, const ConfigRead& read);

// Writes the record as the whole file (exactly one record long), as
// WriteFileReplacing writes a file; a new one is created with the name as
// written. The outcome tells a refused or failed save (the old file as it
// was) from one whose last flush failed (the new file in place).
ReplaceOutcome SaveConfigFile(const std::string& path, const ConfigRecord& record);

// Reads a configuration's text form (setup/config_text.h) whole; it stops
// once *text holds more than limit bytes, which tells a text that is too
// long (or a device that never ends). Answers a DOS error number.
uint16_t LoadConfigText(const std::string& path, size_t limit, std::string* text);

}  // namespace tarvo

#endif  // TARVO_SETUP_CONFIG_FILE_H_
