#include "msgarea/jam/subfield_walker.h"

#include <algorithm>

#include "common/encoding.h"
#include "msgarea/jam/jam_records.h"

namespace tarvo {

SubfieldWalker::SubfieldWalker(const uint8_t* headerBuf, uint32_t bytesRead)
    : first_(headerBuf + kJamMsgHeaderSize) {
  JamMsgHeader h;
  DecodeMsgHeader(headerBuf, &h);
  uint32_t held = bytesRead > kJamMsgHeaderSize ? bytesRead - static_cast<uint32_t>(kJamMsgHeaderSize) : 0;
  limit_ = std::min({h.subfieldLen, held, static_cast<uint32_t>(kJamSubfieldSpace)});
}

bool SubfieldWalker::Next(uint16_t* id, std::string_view* data) {
  if (pos_ > limit_ || limit_ - pos_ < kJamSubfieldHeadSize) return false;
  JamSubfieldHead head;
  DecodeSubfieldHead(first_ + pos_, &head);
  uint32_t room = limit_ - pos_ - static_cast<uint32_t>(kJamSubfieldHeadSize);
  if (head.dataLen > room) {
    pos_ = limit_;
    return false;
  }
  *id = head.id;
  *data = std::string_view(reinterpret_cast<const char*>(first_ + pos_ + kJamSubfieldHeadSize),
                           head.dataLen);
  pos_ += static_cast<uint32_t>(kJamSubfieldHeadSize) + head.dataLen;
  return true;
}

}  // namespace tarvo
