// Text, number and date routines shared by the report and the message areas.
// Strings are byte strings of at most 255 characters; case changes touch
// only the ASCII letters.
#ifndef TARVO_COMMON_TEXT_H_
#define TARVO_COMMON_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fido_address.h"
#include "platform/date_time.h"
#include "platform/dir.h"

namespace tarvo {

constexpr size_t kMaxString = 255;

// Cuts s to kMaxString (255) characters, the most a string holds.
std::string CutToMaxString(std::string s);

using platform::DateTime;

// Used by the report driver.
std::string UpperText(const std::string& s);
std::string UnderscoresToBlanks(const std::string& s);
std::string FileNamePart(const std::string& path);  // after the last '/' or '\'
using platform::DirectoryPart;  // up to and with the last '/' or '\'
std::string TwoDigits(const std::string& s);
std::string TodayText();  // MM/DD/YY from the clock
std::string NowText();    // HH:MM:SS from the clock
std::string FitWidth(const std::string& s, size_t w);
std::string CenterLine(const std::string& s);
std::string OriginAddressText(int16_t zone, int16_t net, int16_t node, int16_t point);

// Shared with the message areas.
char LowerChar(char c);
std::string LowerText(const std::string& s);
// Appends a separator (platform::AppendSeparator) when path is not empty,
// does not end in one and has room for it.
void AddTrailingSeparator(std::string& path);
int32_t TextToInt(const std::string& s);
// The number conversion: false (and value 0) on failure.
bool TextToLong(const std::string& s, int32_t* value);
std::string LongToText(int32_t value);
std::string HexByte(uint8_t b);
std::string HexWord(uint16_t w);
std::string HexLong(uint32_t l);
std::string PadLeft(const std::string& s, char c, size_t w);
std::string PadRight(const std::string& s, char c, size_t w);
std::string StripLeading(const std::string& s, char c);
std::string StripTrailing(const std::string& s, char c);
std::string StripBoth(const std::string& s, char c);
int WordCount(const std::string& s);
std::string NthWord(const std::string& s, int n);
size_t LastCharPos(char c, const std::string& s);  // from 1; 0 when absent
std::string FixedToText(const uint8_t* field, size_t n);
void TextToFixed(const std::string& s, size_t n, uint8_t* field);
// The date and time a message is written with: month, day and two-digit
// year from characters 1-2, 4-5 and 7-8 of dateText (80-99 are 1980-1999,
// the rest 2000 and later), hour and minute from characters 1-2 and 4-5 of
// timeText, second 0. The separators are not looked at: 12/21/96 and
// 12-21-96 are one date. A part that is missing or no number is 0.
DateTime ParseDateText(const std::string& dateText, const std::string& timeText);
std::string PackedDateText(uint32_t packed);  // MM-DD-YY
std::string PackedTimeText(uint32_t packed);  // HH:MM:SS
std::string MonthAbbrev(int month);
std::string FormatDateTime(const DateTime& d, const std::string& picture);
std::string AddressText(const FidoAddress& a);
std::string AddressText4D(const FidoAddress& a);
std::string AddressText3D(const FidoAddress& a);

// One parser of address texts, read two ways. Both split the text alike:
// the zone before the first ":", the net up to the first "/" after it,
// the point after the first "." after that, the node in between.
//
// ParseAddress reads a stored address leniently: case and blanks around
// it do not count, a domain ("@fidonet") is dropped, a part that is
// missing takes the default's value (the point never does: it is 0), each
// part is a number as TextToLong reads it and keeps its low 16 bits. A
// point that is no number is 0. Answers true when no other part failed;
// result is always filled.
bool ParseAddress(const std::string& text, const FidoAddress& defaults, FidoAddress* result);
// ParseAddressField reads an address as a user types it, and only a whole
// one: zone:net/node or zone:net/node.point, every part decimal digits of
// a value that fits 16 bits (kept as the record keeps it, shown unsigned),
// nothing else (no blank, sign or domain). False leaves *address alone.
bool ParseAddressField(const std::string& text, FidoAddress* address);
// What an address field shows: empty when the zone is 0; otherwise the
// address, with ".point" only when the point is not 0.
std::string AddressFieldText(const FidoAddress& address);

}  // namespace tarvo

#endif  // TARVO_COMMON_TEXT_H_
