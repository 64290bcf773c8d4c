// The on-disk records of a JAM base, encoded and decoded field by field.
// All integers are little-endian.
#ifndef TARVO_MSGAREA_JAM_JAM_RECORDS_H_
#define TARVO_MSGAREA_JAM_JAM_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvo {

constexpr size_t kJamBaseHeaderSize = 1024;
constexpr size_t kJamMsgHeaderSize = 76;
constexpr size_t kJamSubfieldHeadSize = 8;
constexpr size_t kJamIndexRecordSize = 8;
constexpr size_t kJamLastReadSize = 16;

// Room for subfields behind a message header, and the text buffer.
constexpr size_t kJamSubfieldSpace = 4000;
constexpr size_t kJamHeaderBufSize = kJamMsgHeaderSize + kJamSubfieldSpace;
constexpr size_t kJamTextBufSize = 4001;
constexpr size_t kJamTextBufFill = 4000;  // text collected before spilling
constexpr size_t kJamIndexCacheRecords = 500;
constexpr size_t kJamControlTextSize = 2001;

constexpr uint8_t kJamSignature[4] = {'J', 'A', 'M', 0};
constexpr uint32_t kJamNoCrc = 0xFFFFFFFFu;
constexpr uint32_t kJamGoneOffset = 0xFFFFFFFFu;

// A damaged record (an offset or length outside its file): DOS "invalid data".
constexpr uint16_t kJamErrInvalidData = 13;
// No memory for CreateArea's header buffer.
constexpr uint16_t kJamErrNoBuffer = 500;

// Attribute bits.
constexpr uint32_t kJamLocal = 0x00000001u;
constexpr uint32_t kJamPrivate = 0x00000004u;
constexpr uint32_t kJamRead = 0x00000008u;
constexpr uint32_t kJamSent = 0x00000010u;
constexpr uint32_t kJamKillSent = 0x00000020u;
constexpr uint32_t kJamHold = 0x00000080u;
constexpr uint32_t kJamCrash = 0x00000100u;
constexpr uint32_t kJamDirect = 0x00000400u;
constexpr uint32_t kJamFileRequest = 0x00001000u;
constexpr uint32_t kJamFileAttach = 0x00002000u;
constexpr uint32_t kJamReceiptRequest = 0x00010000u;
constexpr uint32_t kJamAuditRequest = 0x00020000u;
constexpr uint32_t kJamTypeLocal = 0x00800000u;
constexpr uint32_t kJamTypeEcho = 0x01000000u;
constexpr uint32_t kJamTypeNet = 0x02000000u;
constexpr uint32_t kJamDeleted = 0x80000000u;

// Subfield ids.
enum JamSubfieldId : uint16_t {
  kJamOAddress = 0,
  kJamDAddress = 1,
  kJamSenderName = 2,
  kJamReceiverName = 3,
  kJamMsgId = 4,
  kJamReplyId = 5,
  kJamSubject = 6,
  kJamPid = 7,
  kJamTrace = 8,
  kJamEnclosedFile = 9,
  kJamEnclosedFreq = 11,
  kJamFtsKludge = 2000,
  kJamSeenBy = 2001,
  kJamPath = 2002,
  kJamFlags = 2003,
};

// Offset 0 of .JHR. The reserved bytes are kept as read, so a base header
// written back keeps whatever other programs put there.
struct JamBaseHeader {
  std::array<uint8_t, 4> signature{};
  uint32_t dateCreated = 0;
  uint32_t modCounter = 0;
  uint32_t activeMsgs = 0;
  uint32_t passwordCrc = 0;
  uint32_t baseMsgNum = 0;
  std::array<uint8_t, 1000> reserved{};
  bool operator==(const JamBaseHeader&) const = default;
};
void DecodeBaseHeader(const uint8_t* p, JamBaseHeader* h);
void EncodeBaseHeader(const JamBaseHeader& h, uint8_t* p);

struct JamMsgHeader {
  std::array<uint8_t, 4> signature{};
  uint16_t revision = 0;
  uint16_t reserved = 0;
  uint32_t subfieldLen = 0;
  uint32_t timesRead = 0;
  uint32_t msgIdCrc = 0;
  uint32_t replyCrc = 0;
  uint32_t replyTo = 0;
  uint32_t reply1st = 0;
  uint32_t replyNext = 0;
  uint32_t dateWritten = 0;  // seconds since 1970, unsigned
  uint32_t dateReceived = 0;
  uint32_t dateProcessed = 0;
  uint32_t msgNum = 0;
  uint32_t attribute = 0;
  uint32_t attribute2 = 0;
  uint32_t textOffset = 0;
  uint32_t textLen = 0;
  uint32_t passwordCrc = 0;
  uint32_t cost = 0;
  bool operator==(const JamMsgHeader&) const = default;
};
void DecodeMsgHeader(const uint8_t* p, JamMsgHeader* h);
void EncodeMsgHeader(const JamMsgHeader& h, uint8_t* p);

// The 8 bytes in front of each subfield's data.
struct JamSubfieldHead {
  uint16_t id = 0;
  uint16_t highId = 0;  // written 0, ignored when reading
  uint32_t dataLen = 0;
  bool operator==(const JamSubfieldHead&) const = default;
};
void DecodeSubfieldHead(const uint8_t* p, JamSubfieldHead* s);
void EncodeSubfieldHead(const JamSubfieldHead& s, uint8_t* p);

struct JamIndexRecord {
  uint32_t userCrc = 0;
  uint32_t hdrOffset = 0;
  // No header: the published format marks it with an offset of 0xFFFFFFFF,
  // which is negative as a signed number.
  bool Gone() const { return (hdrOffset & 0x80000000u) != 0; }
  bool operator==(const JamIndexRecord&) const = default;
};
void DecodeIndexRecord(const uint8_t* p, JamIndexRecord* r);
void EncodeIndexRecord(const JamIndexRecord& r, uint8_t* p);

struct JamLastRead {
  uint32_t userCrc = 0;
  uint32_t userId = 0;
  uint32_t lastReadMsg = 0;
  uint32_t highReadMsg = 0;
  bool operator==(const JamLastRead&) const = default;
};
void DecodeLastRead(const uint8_t* p, JamLastRead* r);
void EncodeLastRead(const JamLastRead& r, uint8_t* p);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_JAM_RECORDS_H_
