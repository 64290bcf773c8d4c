// Writing a file so that a failure or a kill at any point leaves the file
// it replaces whole: the new content goes into a file with no name in the
// same directory, is flushed, and only then takes the file's name.
#ifndef TARVO_COMMON_REPLACE_FILE_H_
#define TARVO_COMMON_REPLACE_FILE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"

namespace tarvo {

// Writes the whole content into the handle; answers 0 or a DOS error.
using WriteContent = std::function<uint16_t(platform::Handle)>;

// Replaces the file at path (or creates it) with what write puts into a new
// unnamed file beside it. An existing file keeps its name and permission
// bits: the complete new file is linked under a hidden name beside it
// (".NAME.N.new") and renamed over it. A new file is linked under its name
// directly, never over a file made meanwhile. The directory is flushed
// last. Answers 0 or a DOS error number; *started (when given) tells
// whether the new file was made, so a caller can tell "could not create"
// from a failure after it. A failure leaves no other file behind and,
// unless only the final flush of the directory failed, the file as it was.
uint16_t WriteFileReplacing(const std::string& path, const WriteContent& write,
                            bool* started = nullptr);

// Creates the file at path with what write puts into a new unnamed file in
// its directory: flushed, then linked under the name, never over an existing
// file (80 when the name is taken, and nothing is left behind), then the
// directory is flushed. A file appears whole or not at all.
uint16_t WriteNewFile(const std::string& path, const WriteContent& write);

}  // namespace tarvo

#endif  // TARVO_COMMON_REPLACE_FILE_H_
