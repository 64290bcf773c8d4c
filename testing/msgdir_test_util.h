// Test helpers: stored-message files made by hand, as another program would
// write them, and a look at what a directory holds.
#ifndef TARVO_TESTING_MSGDIR_TEST_UTIL_H_
#define TARVO_TESTING_MSGDIR_TEST_UTIL_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "msgarea/msgdir/msgdir_header.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace msgdir {

struct RawMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string dateField = "21 Dec 93  10:17:00";
  uint16_t destNode = 0, origNode = 0, origNet = 0, destNet = 0;
  uint16_t attribute = 0;
  std::string text;  // written as it stands; add the NUL yourself
};

inline std::vector<uint8_t> EncodeRawMessage(const RawMessage& m) {
  std::vector<uint8_t> bytes(kHeaderSize, 0);
  PutFixed(&bytes[kFromOffset], 36, m.from);
  PutFixed(&bytes[kToOffset], 36, m.to);
  PutFixed(&bytes[kSubjectOffset], 72, m.subject);
  PutFixed(&bytes[kDateOffset], 20, m.dateField);
  PutU16(&bytes[kDestNodeOffset], m.destNode);
  PutU16(&bytes[kOrigNodeOffset], m.origNode);
  PutU16(&bytes[kOrigNetOffset], m.origNet);
  PutU16(&bytes[kDestNetOffset], m.destNet);
  PutU16(&bytes[kAttributeOffset], m.attribute);
  bytes.insert(bytes.end(), m.text.begin(), m.text.end());
  return bytes;
}

inline void WriteRawMessage(const std::string& path, const RawMessage& m) {
  testing_support::WriteFileBytes(path, EncodeRawMessage(m));
}

inline std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The message number of a stored-message file name: digits, a dot, "msg" in
// any case, 1 to 31999; 0 for any other name. Written apart from the area's
// own scan so the check below does not share its faults.
inline int CheckedMessageNumber(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || name.size() != dot + 4) return 0;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  if (ext != "msg") return 0;
  long value = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9' || value > 31999) return 0;
    value = value * 10 + (name[i] - '0');
  }
  return value >= 1 && value <= 31999 ? static_cast<int>(value) : 0;
}

// An independent look at a *.MSG directory, without the area's code: every
// name is a message file or the last-read file (anything else is a leftover,
// such as a killed run's temporary file), no number is held by two files,
// and every message file is a whole stored message: the header, its three
// names ended by NUL within their fields, and a text whose first NUL is the
// file's last byte. Answers the faults found, empty for a sound directory;
// the message files by number go to *messages when given.
inline std::vector<std::string> CheckMsgDir(const std::string& dir,
                                            std::map<int, std::vector<uint8_t>>* messages =
                                                nullptr) {
  std::vector<std::string> faults;
  std::map<int, std::vector<uint8_t>> found;
  for (const std::string& name : testing_support::ListDirectory(dir)) {
    std::string lower = name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    if (lower == "lastread.nx") continue;
    int n = CheckedMessageNumber(name);
    if (n == 0) {
      faults.push_back(name + ": not a message file");
      continue;
    }
    if (found.count(n) != 0) {
      faults.push_back(name + ": number " + std::to_string(n) + " held twice");
      continue;
    }
    std::vector<uint8_t> bytes = testing_support::ReadFileBytes(dir + "/" + name);
    if (bytes.size() < kHeaderSize + 1) {
      faults.push_back(name + ": " + std::to_string(bytes.size()) + " bytes, no whole message");
    } else {
      const struct {
        uint32_t offset;
        uint32_t size;
      } fields[] = {{kFromOffset, 36}, {kToOffset, 36}, {kSubjectOffset, 72}};
      for (const auto& f : fields) {
        bool ended = false;
        for (uint32_t i = 0; i < f.size && !ended; ++i) ended = bytes[f.offset + i] == 0;
        if (!ended) faults.push_back(name + ": header name at " + std::to_string(f.offset) +
                                     " without NUL");
      }
      size_t nul = kHeaderSize;
      while (nul < bytes.size() && bytes[nul] != 0) ++nul;
      if (nul != bytes.size() - 1) {
        faults.push_back(name + ": text not ended by one NUL at the end");
      }
    }
    found[n] = std::move(bytes);
  }
  if (messages != nullptr) *messages = std::move(found);
  return faults;
}

}  // namespace msgdir
}  // namespace tarvo

#endif  // TARVO_TESTING_MSGDIR_TEST_UTIL_H_
