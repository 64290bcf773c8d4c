// Directories and path names with DOS semantics (case-insensitive names,
// wildcard searches with attribute masks, packed time stamps).
#ifndef TARVO_PLATFORM_DIR_H_
#define TARVO_PLATFORM_DIR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// DOS attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAll = 0x3F;

struct DirEntry {
  std::string name;   // the name as it is on disk, without directory
  uint32_t size = 0;
  uint8_t attr = 0;
  uint32_t time = 0;  // packed DOS date-time of the modification time, local
};

// FindFirst/FindNext. The pattern is a path whose last component may hold
// '*' and '?'; matching ignores case, and "X.*" also matches "X".
class DirSearch {
 public:
  DirSearch();
  ~DirSearch();
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // Answers 0 and the first match, or 18 (no more files) / 3 (no directory).
  uint16_t First(const std::string& pattern, uint8_t attrMask, DirEntry* entry);
  uint16_t Next(DirEntry* entry);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The names a DirSearch with mask kAttrReadOnly | kAttrArchive would find
// for pattern (plain files, no hidden ones), in no particular order and
// without their sizes, times and attributes: a directory of thousands of
// files is listed without a look at each. Answers 0, or 3 (no directory).
uint16_t ListFileNames(const std::string& pattern, std::vector<std::string>* names);
// The names for pattern that no search finds, since they are neither plain
// files nor directories: FIFOs, devices, sockets and links to them or to
// nothing (no hidden ones), in byte order.
uint16_t ListSpecialNames(const std::string& pattern, std::vector<std::string>* names);

// True for '/' and '\\': records written on other systems still work.
bool IsSeparator(char c);
// The path up to and with its last separator ("" when it has none): the
// directory a name is looked up in. The name is what follows.
std::string DirectoryPart(const std::string& path);
// Appends a separator to a path that is not empty and does not end in
// one: '\\' to a path written with '\\' and no '/', so that it stays in
// one style, '/' to any other. Every separator the system adds is this one.
void AppendSeparator(std::string& path);

// Current directory, with no trailing separator (except the root "/").
std::string CurrentDirectory();
uint16_t ChangeDirectory(const std::string& path);
uint16_t MakeDirectory(const std::string& path);
// The same for a directory that only its owner may enter (mode 0700).
uint16_t MakePrivateDirectory(const std::string& path);

// The entry a search for exactly this path would give (no wildcards: '*'
// and '?' are characters of the name). Answers 0, or 2 when there is no
// such file (or it is a device, a pipe or a socket).
uint16_t FindFileEntry(const std::string& path, DirEntry* entry);

// Makes path absolute against the current directory and resolves "." and
// ".." textually; the path need not exist. Backslashes become '/'.
std::string FullPath(const std::string& path);

// The path as it exists on disk: components that do not exist as written are
// looked up without regard to case (exact match first, then the first case
// variant in byte order). Components that match nothing stay as written.
std::string ResolveCase(const std::string& path);

}  // namespace platform

#endif  // TARVO_PLATFORM_DIR_H_
