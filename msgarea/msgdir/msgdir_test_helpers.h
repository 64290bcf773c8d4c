// Test helpers: stored-message files made by hand, as another program would
// write them, and a look at what a directory holds.
#ifndef TARVO_MSGAREA_MSGDIR_MSGDIR_TEST_HELPERS_H_
#define TARVO_MSGAREA_MSGDIR_MSGDIR_TEST_HELPERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "msgarea/msgdir/msgdir_header.h"
#include "platform/test_support.h"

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

}  // namespace msgdir
}  // namespace tarvo

#endif  // TARVO_MSGAREA_MSGDIR_MSGDIR_TEST_HELPERS_H_
