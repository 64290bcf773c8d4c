// Walks the subfields stored behind a message header. What was read from
// disk is never trusted: the walk ends at the stored subfield length, at
// the bytes actually read and at the buffer's end, and a subfield whose data
// would reach past any of them ends it too.
#ifndef TARVO_MSGAREA_JAM_SUBFIELD_WALKER_H_
#define TARVO_MSGAREA_JAM_SUBFIELD_WALKER_H_

#include <cstdint>
#include <string_view>

namespace tarvo {

class SubfieldWalker {
 public:
  // headerBuf holds the 76-byte header and bytesRead bytes in all.
  SubfieldWalker(const uint8_t* headerBuf, uint32_t bytesRead);
  // The next subfield, or false at the end of the usable data.
  bool Next(uint16_t* id, std::string_view* data);

 private:
  const uint8_t* first_;
  uint32_t limit_;
  uint32_t pos_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_SUBFIELD_WALKER_H_
