// Helpers for the Squish tests: the base files decoded field by field,
// bases built by hand (as another program would leave them), and posting
// through the area.
#ifndef TARVO_TESTING_SQUISH_TEST_UTIL_H_
#define TARVO_TESTING_SQUISH_TEST_UTIL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgarea/squish/squish_area.h"
#include "msgarea/squish/squish_records.h"

namespace tarvo {
namespace squish {

// The base header at the start of a data file (the defaults of an empty
// base when the file is shorter than a header), and as 256 bytes.
SquishBaseHeader DecodeHeader(const std::vector<uint8_t>& sqd);
std::vector<uint8_t> EncodeHeader(const SquishBaseHeader& h);
SquishFrameHeader FrameAt(const std::vector<uint8_t>& sqd, uint32_t offset);
std::vector<SquishIndexEntry> ReadIndexFile(const std::string& path);
void WriteIndexFile(const std::string& path, const std::vector<SquishIndexEntry>& entries);

// Appends a frame whose header and payload (message header, control
// information and text, as given) are taken as they are; answers its offset.
uint32_t AppendFrame(std::vector<uint8_t>& sqd, const SquishFrameHeader& h,
                     const std::vector<uint8_t>& payload);
// A message frame exactly as tarvo writes one: frame header with these
// links, frame and message length both the payload's size, then the payload.
std::vector<uint8_t> FrameBytes(uint32_t prev, uint32_t next, const std::vector<uint8_t>& payload);
// A 238-byte message header with these names and attributes.
std::vector<uint8_t> MessageHeader(const std::string& from, const std::string& to,
                                   uint32_t attributes = 0x100);

// The base is created when missing, as the report program does.
std::unique_ptr<MessageArea> OpenBase(const std::string& basePath);
// BeginMessage ... SaveMessage with fixed date and time.
uint16_t Post(MessageArea& area, const std::string& to, const std::string& text,
              const std::string& from = "Tarvo");

struct HandMessage {
  int32_t umsgid;
  std::string to;
  std::string control;  // control information before the text
  std::string text;     // stored as given (add the NUL yourself)
};

// A base as another program leaves it: frames one after the other in a
// chain, one index record each, maximum 0. Answers the frame offsets.
std::vector<uint32_t> BuildBase(const std::string& base, const std::vector<HandMessage>& messages);
std::unique_ptr<SquishArea> OpenExisting(const std::string& base);

// Walks the message chain both ways from the base header, at most limit
// frames; answers the offsets in chain order, or an empty list when the
// chain is not consistent (a broken back link, a loop, a frame off the end).
std::vector<uint32_t> MessageChain(const std::vector<uint8_t>& sqd, size_t limit = 100000);

// The structural check of a base, from its files alone: it shares no code
// with SquishArea but the record codecs (checked on their own against
// hand-laid bytes). Answers what is wrong, empty when nothing.
//
// Safe (strict false): what a stop at any step of a change must leave. The
// counted index entries present in the file, less a tail that only repeats
// entries named before it, each name a whole message frame, no two the
// same, with growing unique ids; the message chain and the free chain,
// followed forward from the header (the last frame's forward link is not
// followed), hold sound frames of their kind, without loops; no free frame
// is a message the index names or lies in the message chain.
//
// Consistent (strict true): what a completed change leaves. Besides the
// above: the index file holds exactly the counted records, the message
// chain holds exactly the index's frames in its order with every back link
// right and no link past either end, the free chain likewise, the highest
// message is the count, the next unique id is above every id, and no two
// frames overlap or reach past the end of data.
std::string CheckBase(const std::string& base, bool strict);

struct StoredMessage {
  int32_t id = 0;
  std::string to;
  std::string text;  // up to its NUL
  bool operator==(const StoredMessage&) const = default;
};
// Every message our reader finds, in index order (it opens the base afresh
// and does not lock).
std::vector<StoredMessage> ReadMessages(const std::string& base);

}  // namespace squish
}  // namespace tarvo

#endif  // TARVO_TESTING_SQUISH_TEST_UTIL_H_
