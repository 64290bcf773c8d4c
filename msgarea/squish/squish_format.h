// The layout of a Squish base: sizes, field offsets and attribute bits of
// its records, the name hash of its index and its packed date fields. The
// records themselves are encoded in squish_records.h.
#ifndef TARVO_MSGAREA_SQUISH_SQUISH_FORMAT_H_
#define TARVO_MSGAREA_SQUISH_SQUISH_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo {

constexpr uint16_t kSquishHeaderSize = 256;     // base header as created
constexpr uint16_t kSquishHeaderRoom = 356;     // largest header length accepted
constexpr uint16_t kSquishFrameHeaderSize = 28;
constexpr uint32_t kSquishXmsgSize = 238;
constexpr uint32_t kSquishIndexRecordSize = 12;
constexpr uint32_t kSquishFrameId = 0xAFAE4453u;
constexpr uint16_t kSquishFrameMessage = 0;
constexpr uint16_t kSquishFrameFree = 1;
constexpr size_t kSquishTextSize = 34000;
constexpr size_t kSquishFreeCacheSize = 500;

// Offsets in the base header.
constexpr size_t kBhHeaderLength = 0;
constexpr size_t kBhMessageCount = 4;
constexpr size_t kBhHighestMessage = 8;
constexpr size_t kBhSkipCount = 12;
constexpr size_t kBhHighWater = 16;
constexpr size_t kBhNextUmsgid = 20;
constexpr size_t kBhBaseName = 24;
constexpr size_t kBhBaseNameSize = 80;
constexpr size_t kBhFirstFrame = 104;
constexpr size_t kBhLastFrame = 108;
constexpr size_t kBhFirstFree = 112;
constexpr size_t kBhLastFree = 116;
constexpr size_t kBhEndOfData = 120;
constexpr size_t kBhMaxMessages = 124;
constexpr size_t kBhKeepDays = 128;
constexpr size_t kBhFrameHeaderLength = 130;

// Offsets in the message header (xmsg).
constexpr size_t kXmAttributes = 0;
constexpr size_t kXmFrom = 4;
constexpr size_t kXmTo = 40;
constexpr size_t kXmNameSize = 36;
constexpr size_t kXmSubject = 76;
constexpr size_t kXmSubjectSize = 72;
constexpr size_t kXmOrigAddress = 148;
constexpr size_t kXmDestAddress = 156;
constexpr size_t kXmDateWritten = 164;
constexpr size_t kXmDateArrived = 168;
constexpr size_t kXmUtcOffset = 172;
constexpr size_t kXmReplyTo = 174;
constexpr size_t kXmFirstReply = 178;  // nine reply ids
constexpr size_t kXmUmsgid = 214;
constexpr size_t kXmDateText = 218;
constexpr size_t kXmDateTextSize = 20;

// Attribute bits of the message header.
constexpr uint32_t kSqPrivate = 0x00000001;
constexpr uint32_t kSqCrash = 0x00000002;
constexpr uint32_t kSqReceived = 0x00000004;
constexpr uint32_t kSqSent = 0x00000008;
constexpr uint32_t kSqFileAttach = 0x00000010;
constexpr uint32_t kSqKillSent = 0x00000080;
constexpr uint32_t kSqLocal = 0x00000100;
constexpr uint32_t kSqHold = 0x00000200;
constexpr uint32_t kSqFileRequest = 0x00000800;
constexpr uint32_t kSqReceiptRequest = 0x00001000;
constexpr uint32_t kSqIsReceipt = 0x00002000;
constexpr uint32_t kSqAuditRequest = 0x00004000;
constexpr uint32_t kSqScanned = 0x00010000;

// The hash of the published format over a To name; A-Z count as a-z.
uint32_t SquishNameHash(const std::string& s);

// The 4 bytes of a date field holding a DOS packed date-time: date word
// first, then time word.
void PutSquishDate(uint8_t* field, uint32_t packed);
uint32_t GetSquishDate(const uint8_t* field);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_SQUISH_SQUISH_FORMAT_H_
