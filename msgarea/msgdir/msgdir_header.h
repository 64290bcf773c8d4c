// The stored-message file of a *.MSG area: a 190-byte header of
// NUL-terminated names and little-endian 16-bit words, then the text and a
// NUL. Offsets and attribute bits as other programs expect them.
#ifndef TARVO_MSGAREA_MSGDIR_MSGDIR_HEADER_H_
#define TARVO_MSGAREA_MSGDIR_MSGDIR_HEADER_H_

#include <cstdint>
#include <string>

namespace tarvo {
namespace msgdir {

constexpr uint32_t kHeaderSize = 190;

constexpr uint32_t kFromOffset = 0;
constexpr uint32_t kToOffset = 36;
constexpr uint32_t kSubjectOffset = 72;
constexpr uint32_t kDateOffset = 144;  // 20 bytes: date 144-154, time 155-163
constexpr uint32_t kTimeOffset = 155;
constexpr uint32_t kTimesReadOffset = 164;
constexpr uint32_t kDestNodeOffset = 166;
constexpr uint32_t kOrigNodeOffset = 168;
constexpr uint32_t kCostOffset = 170;
constexpr uint32_t kOrigNetOffset = 172;
constexpr uint32_t kDestNetOffset = 174;
constexpr uint32_t kDestZoneOffset = 176;
constexpr uint32_t kOrigZoneOffset = 178;
constexpr uint32_t kDestPointOffset = 180;
constexpr uint32_t kOrigPointOffset = 182;
constexpr uint32_t kReplyToOffset = 184;
constexpr uint32_t kAttributeOffset = 186;
constexpr uint32_t kNextReplyOffset = 188;

constexpr size_t kNameChars = 35;
constexpr size_t kSubjectChars = 71;
constexpr size_t kDateFieldSize = 20;

// Attribute word bits (byte 186 holds bits 0-7, byte 187 bits 8-15).
constexpr uint16_t kAttrPrivate = 0x0001;
constexpr uint16_t kAttrCrash = 0x0002;
constexpr uint16_t kAttrReceived = 0x0004;
constexpr uint16_t kAttrSent = 0x0008;
constexpr uint16_t kAttrFileAttach = 0x0010;
constexpr uint16_t kAttrKillSent = 0x0080;
constexpr uint16_t kAttrLocal = 0x0100;
constexpr uint16_t kAttrHold = 0x0200;
constexpr uint16_t kAttrFileRequest = 0x0800;
constexpr uint16_t kAttrReceiptRequest = 0x1000;
constexpr uint16_t kAttrIsReceipt = 0x2000;
constexpr uint16_t kAttrAuditRequest = 0x4000;

// The 11 date bytes (offsets 144-154) for a date given as MM-DD-YY
// (separators not examined): "21 Dec 93  ".
std::string StoredDatePart(const std::string& dateText);
// The 8 time characters (offsets 155-162) for HH:MM or HH:MM:SS.
std::string StoredTimePart(const std::string& timeText);

// Reads the 20-byte date field in the layouts other programs write (FTS-0001,
// one blank before the time, weekday first, dashes). On a layout that fits,
// *dateText becomes MM-DD-YY and *timeText HH:MM; otherwise both keep what
// they held. Answers false unless a layout fitted and both texts are whole.
bool ParseStoredDate(const std::string& field, std::string* dateText, std::string* timeText);

// 1-12 for a three-letter month name in any case, else 0.
int MonthNumber(const std::string& name);

// The message number a file name stands for ("17.MSG", "0007.msg"): the
// decimal digits before the first dot; 0 when they are not a number from 1
// to maxNumber.
int32_t NumberFromFileName(const std::string& name, int32_t maxNumber);

}  // namespace msgdir
}  // namespace tarvo

#endif  // TARVO_MSGAREA_MSGDIR_MSGDIR_HEADER_H_
