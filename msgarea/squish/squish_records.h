// The records of a Squish base as they lie on disk: the base header at the
// start of the .SQD file, the frame header and message header (xmsg) of
// every frame, and the 12-byte records of the .SQI index. All integers are
// little-endian and every record is encoded field by field.
#ifndef TARVO_MSGAREA_SQUISH_SQUISH_RECORDS_H_
#define TARVO_MSGAREA_SQUISH_SQUISH_RECORDS_H_

#include <array>
#include <cstdint>
#include <string>

#include "common/fido_address.h"
#include "msgarea/squish/squish_format.h"

namespace tarvo {

// The named fields of the base header (its first 132 bytes). Encoding
// writes those fields only: the bytes between and behind them keep what
// they held, so a header read and written back keeps whatever other
// programs put there.
struct SquishBaseHeader {
  uint16_t headerLength = kSquishHeaderSize;
  int32_t messageCount = 0;
  int32_t highestMessage = 0;
  int32_t skipCount = 0;
  uint32_t highWater = 0;
  int32_t nextUmsgid = 1;
  std::string baseName;  // up to the NUL; at most 79 characters fit
  uint32_t firstFrame = 0;
  uint32_t lastFrame = 0;
  uint32_t firstFree = 0;
  uint32_t lastFree = 0;
  uint32_t endOfData = kSquishHeaderSize;
  int32_t maxMessages = 0;
  uint16_t keepDays = 0;
  uint16_t frameHeaderLength = kSquishFrameHeaderSize;
  bool operator==(const SquishBaseHeader&) const = default;
};
void EncodeBaseHeader(const SquishBaseHeader& h, uint8_t* out);  // 132 of 256 bytes
SquishBaseHeader DecodeBaseHeader(const uint8_t* in);

struct SquishFrameHeader {
  uint32_t id = 0;
  uint32_t nextFrame = 0;
  uint32_t prevFrame = 0;
  uint32_t frameLength = 0;    // bytes available after the frame header
  uint32_t messageLength = 0;  // bytes used: 238 + control info + text
  uint32_t controlLength = 0;
  uint16_t frameType = 0;
  uint16_t reserved = 0;
  bool operator==(const SquishFrameHeader&) const = default;
};

void EncodeFrameHeader(const SquishFrameHeader& h, uint8_t* out);  // 28 bytes
SquishFrameHeader DecodeFrameHeader(const uint8_t* in);

// The 8 bytes of an address field: zone, net, node, point.
void EncodeSquishAddress(const FidoAddress& a, uint8_t* out);
FidoAddress DecodeSquishAddress(const uint8_t* in);

// The message header behind every message frame's header.
struct SquishXmsg {
  uint32_t attributes = 0;
  std::string from;     // 36-byte fields, up to the NUL
  std::string to;
  std::string subject;  // 72 bytes
  FidoAddress origAddress;
  FidoAddress destAddress;
  uint32_t dateWritten = 0;  // DOS packed date-time
  uint32_t dateArrived = 0;
  int16_t utcOffset = 0;
  int32_t replyTo = 0;
  std::array<int32_t, 9> replies{};  // replies[0] is the first reply
  uint32_t umsgid = 0;
  std::string dateText;  // 20 bytes
  bool operator==(const SquishXmsg&) const = default;
};
void EncodeXmsg(const SquishXmsg& x, uint8_t* out);  // 238 bytes
SquishXmsg DecodeXmsg(const uint8_t* in);

struct SquishIndexEntry {
  uint32_t frameOffset = 0;
  int32_t umsgid = 0;
  uint32_t hash = 0;
  bool operator==(const SquishIndexEntry&) const = default;
};

void EncodeIndexEntry(const SquishIndexEntry& e, uint8_t* out);  // 12 bytes
SquishIndexEntry DecodeIndexEntry(const uint8_t* in);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_SQUISH_SQUISH_RECORDS_H_
