/*
 * Converts between text and numbers, dates and four-part addresses, and cuts, pads and splits byte
 * strings. The case, padding, stripping and word functions pass their results through
 * CutToMaxString, so a longer input is shortened without a signal. Number reading rests on
 * TextToLong, which reports failure; TextToInt wraps it for callers content with 0, such as the
 * date parser. Both address parsers share SplitAddress and differ in how strictly they read the
 * parts it yields. Apart from the two functions that read the platform clock, results depend on
 * the arguments alone, and no state is kept between calls.
 */
#include "common/text.h"

#include <algorithm>

#include "common/encoding.h"
#include "platform/clock.h"
#include "platform/dir.h"

namespace tarvo {

namespace {

bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == ';'; }

// Compares against the ASCII ranges, not the C locale, so bytes above 0x7F pass through unchanged
// whether char is signed or not.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The -1 for a character that is no hex digit is what TextToLong tests to reject the whole text.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Address parts print as unsigned 16-bit numbers: -1 is 65535.
std::string PartText(int16_t part) { return LongToText(static_cast<uint16_t>(part)); }

// Relies on PadLeft, which cuts on the right: 7 gives 07, but 123 gives 12. Callers must bring
// larger values below 100 first, as PackedDateText does with the year.
std::string TwoDigitNumber(uint32_t value) {
  return PadLeft(LongToText(static_cast<int32_t>(value)), '0', 2);
}

// The number in the two characters from index from on; 0 when there are none.
int32_t TwoCharNumber(const std::string& s, size_t from) {
  // substr throws when its start lies beyond the end, so a short text has to leave here. A start
  // inside the text is fine: substr then takes what is left, even a single character.
  if (from >= s.size()) return 0;
  return TextToInt(s.substr(from, 2));
}

}  // namespace

std::string CutToMaxString(std::string s) {
  if (s.size() > kMaxString) s.resize(kMaxString);
  return s;
}

std::string UpperText(const std::string& s) {
  std::string result = CutToMaxString(s);
  for (char& c : result) c = UpperChar(c);
  return result;
}

std::string UnderscoresToBlanks(const std::string& s) {
  std::string result = CutToMaxString(s);
  std::replace(result.begin(), result.end(), '_', ' ');
  return result;
}

// Searches backwards for the last separator; base() of the reverse iterator points just behind it.
// Without a separator that is the start of the path, so the whole path is the name, and "dir/"
// gives an empty one.
std::string FileNamePart(const std::string& path) {
  auto last = std::find_if(path.rbegin(), path.rend(), platform::IsSeparator);
  return CutToMaxString(std::string(last.base(), path.end()));
}

// Keeps the last two characters, unlike PadLeft, which keeps the first ones. TodayText depends on
// this: year 126 must become 26. Empty text stays empty and is not filled to 00.
std::string TwoDigits(const std::string& s) {
  if (s.size() > 2) return s.substr(s.size() - 2);
  if (s.size() == 1) return "0" + s;
  return s;
}

std::string TodayText() {
  const DateTime now = platform::Now();
  // The year counts from 1900: 2026 is 126, shown as 26.
  return TwoDigits(LongToText(now.month)) + "/" + TwoDigits(LongToText(now.day)) + "/" +
         TwoDigits(LongToText(static_cast<int32_t>(now.year) - 1900));
}

std::string NowText() {
  const DateTime now = platform::Now();
  return TwoDigits(LongToText(now.hour)) + ":" + TwoDigits(LongToText(now.minute)) + ":" +
         TwoDigits(LongToText(now.second));
}

// resize does both jobs: it fills with blanks up to w or drops what lies beyond it.
std::string FitWidth(const std::string& s, size_t w) {
  std::string result = s;
  result.resize(w, ' ');
  return CutToMaxString(std::move(result));
}

std::string CenterLine(const std::string& s) {
  // The sizes are unsigned, so 78 minus a longer length would wrap to a huge blank count. The
  // early return prevents that.
  if (s.size() >= 78) return CutToMaxString(s);
  // Blanks go on the left only, and an odd remainder rounds down: 4 characters get 74 / 2 = 37
  // blanks, 77 characters get none.
  return CutToMaxString(std::string((78 - s.size()) / 2, ' ') + s);
}

// Adds the closing parenthesis but no opening one, so the caller's text has to supply that. A
// point of 0 is left out.
std::string OriginAddressText(int16_t zone, int16_t net, int16_t node, int16_t point) {
  std::string result = PartText(zone) + ":" + PartText(net) + "/" + PartText(node);
  if (point != 0) result += "." + PartText(point);
  return result + ")";
}

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(const std::string& s) {
  std::string result = CutToMaxString(s);
  for (char& c : result) c = LowerChar(c);
  return result;
}

void AddTrailingSeparator(std::string& path) {
  // A path already at the string capacity has no room for it.
  if (path.size() < kMaxString) platform::AppendSeparator(path);
}

// Accepts leading blanks, one sign, an optional $ for hexadecimal, then digits up to the end of
// the text. The sign comes before the $: -$10 is -16. The value is set to 0 first and written
// again only on success, so a failure at any character leaves 0.
bool TextToLong(const std::string& s, int32_t* value) {
  *value = 0;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  uint32_t base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return false;  // no digits
  // Magnitudes up to 2^31 fit the signed range once the sign is applied.
  const uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    int digit = base == 16 ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<uint64_t>(digit);
    // Checking after each digit keeps the magnitude below 2^31 * 16 + 16 at the next step, so the
    // 64-bit sum can't overflow however many digits follow.
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negated as unsigned because 2^31 has no positive int32_t: for -2147483648 the bits 0x80000000
  // negate to themselves, which is INT32_MIN.
  if (negative) bits = 0u - bits;
  *value = static_cast<int32_t>(bits);
  return true;
}

int32_t TextToInt(const std::string& s) {
  int32_t value = 0;
  // TextToLong refuses trailing blanks, so they are stripped here. Its answer is dropped, which
  // makes "0" and text that is no number look alike to the caller.
  TextToLong(StripBoth(s, ' '), &value);
  return value;
}

std::string LongToText(int32_t value) { return std::to_string(value); }

std::string HexByte(uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[b >> 4], kDigits[b & 0x0F]};
}

// The casts to uint8_t keep just the low byte, so 0x0F1E becomes 0F and 1E, leading zeros
// included.
std::string HexWord(uint16_t w) {
  return HexByte(static_cast<uint8_t>(w >> 8)) + HexByte(static_cast<uint8_t>(w));
}

std::string HexLong(uint32_t l) {
  return HexWord(static_cast<uint16_t>(l >> 16)) + HexWord(static_cast<uint16_t>(l));
}

std::string PadLeft(const std::string& s, char c, size_t w) {
  if (s.size() < w) return CutToMaxString(std::string(w - s.size(), c) + s);
  // Cuts on the right: 12345 in 4 is 1234.
  return CutToMaxString(s.substr(0, w));
}

std::string PadRight(const std::string& s, char c, size_t w) {
  std::string result = s;
  result.resize(w, c);
  return CutToMaxString(std::move(result));
}

// An empty text and one made up of c alone both find no other character and give an empty result.
std::string StripLeading(const std::string& s, char c) {
  size_t first = s.find_first_not_of(c);
  if (first == std::string::npos) return {};
  return CutToMaxString(s.substr(first));
}

std::string StripTrailing(const std::string& s, char c) {
  size_t last = s.find_last_not_of(c);
  if (last == std::string::npos) return {};
  return CutToMaxString(s.substr(0, last + 1));
}

std::string StripBoth(const std::string& s, char c) { return StripTrailing(StripLeading(s, c), c); }

int WordCount(const std::string& s) {
  int count = 0;
  bool inWord = false;
  for (char c : s) {
    if (IsWordBreak(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

// Words count from 1, so n of 0 or less matches nothing and gives an empty text, as does an n
// beyond the last word. Breaks are the same as in WordCount, but just one semicolon directly
// before the word is put back: "a;;b" has ;b as its second word.
std::string NthWord(const std::string& s, int n) {
  size_t j = 0;
  int counter = 0;
  while (j < s.size()) {
    while (j < s.size() && IsWordBreak(s[j])) ++j;
    if (j >= s.size()) break;
    ++counter;
    size_t end = j;
    while (end < s.size() && !IsWordBreak(s[end])) ++end;
    if (counter == n) {
      // A semicolon right before the word belongs to it: AREA;TEST and
      // AREA ;TEST both have ;TEST as their second word.
      std::string word = (j > 0 && s[j - 1] == ';') ? ";" : "";
      word.append(s, j, end - j);
      return CutToMaxString(std::move(word));
    }
    j = end;
  }
  return {};
}

size_t LastCharPos(char c, const std::string& s) {
  size_t p = s.rfind(c);
  return p == std::string::npos ? 0 : p + 1;
}

std::string FixedToText(const uint8_t* field, size_t n) { return GetFixed(field, n); }

void TextToFixed(const std::string& s, size_t n, uint8_t* field) { PutFixed(field, n, s); }

// Each part goes through TextToInt, so signs and $ count too: $F is hour 15, and a month of -1 is
// stored as 65535. No part is checked against the calendar.
DateTime ParseDateText(const std::string& dateText, const std::string& timeText) {
  int32_t year = TwoCharNumber(dateText, 6);
  // Two characters hold -9 to 99, so every year lands in 1980-2079.
  year += year >= 80 ? 1900 : 2000;
  DateTime d;
  d.year = static_cast<uint16_t>(year);
  d.month = static_cast<uint16_t>(TwoCharNumber(dateText, 0));
  d.day = static_cast<uint16_t>(TwoCharNumber(dateText, 3));
  d.hour = static_cast<uint16_t>(TwoCharNumber(timeText, 0));
  d.minute = static_cast<uint16_t>(TwoCharNumber(timeText, 3));
  return d;
}

std::string PackedDateText(uint32_t packed) {
  const DateTime d = platform::UnpackDateTime(packed);
  // The remainder is needed because TwoDigitNumber keeps the first two digits: 1996 would print as
  // 19, while 1996 % 100 prints as 96.
  return TwoDigitNumber(d.month) + "-" + TwoDigitNumber(d.day) + "-" +
         TwoDigitNumber(d.year % 100u);
}

std::string PackedTimeText(uint32_t packed) {
  const DateTime d = platform::UnpackDateTime(packed);
  return TwoDigitNumber(d.hour) + ":" + TwoDigitNumber(d.minute) + ":" +
         TwoDigitNumber(d.second);
}

std::string MonthAbbrev(int month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return "???";
  return kMonths[month - 1];
}

// Tokens are looked up in an uppercased copy and written into result at the same position. This
// works because both have the same length and each replacement keeps it. The copy isn't changed,
// so text already written is not searched for further tokens.
std::string FormatDateTime(const DateTime& d, const std::string& picture) {
  std::string result = CutToMaxString(picture);
  const std::string upper = UpperText(result);

  std::string year = PadLeft(LongToText(d.year), '0', 4);
  // The YY token serves both year forms. With YYYY anywhere in the picture the value stays four
  // digits and overwrites four characters from the first YY: "YY-YYYY" gives 1996YYY.
  if (upper.find("YYYY") == std::string::npos) year = year.substr(2, 2);

  struct Token {
    const char* name;
    std::string value;
  };
  const Token tokens[] = {
      {"DD", PadLeft(LongToText(d.day), '0', 2)},
      {"YY", year},
      {"MM", PadLeft(LongToText(d.month), '0', 2)},
      {"HH", PadLeft(LongToText(d.hour), '0', 2)},
      {"SS", PadLeft(LongToText(d.second), '0', 2)},
      {"II", PadLeft(LongToText(d.minute), '0', 2)},
      {"NNN", MonthAbbrev(d.month)},
  };
  for (const Token& token : tokens) {
    size_t p = upper.find(token.name);
    if (p == std::string::npos) continue;
    // Only the first occurrence, written over the picture's characters.
    size_t length = std::min(token.value.size(), result.size() - p);
    result.replace(p, length, token.value, 0, length);
  }
  return result;
}

std::string AddressText(const FidoAddress& a) {
  std::string result = AddressText3D(a);
  if (a.point != 0) result += "." + PartText(a.point);
  return result;
}

// Prints the point even when it is 0, where AddressText leaves it out.
std::string AddressText4D(const FidoAddress& a) {
  return AddressText3D(a) + "." + PartText(a.point);
}

std::string AddressText3D(const FidoAddress& a) {
  return PartText(a.zone) + ":" + PartText(a.net) + "/" + PartText(a.node);
}

namespace {

// Where the parts of an address text lie (see ParseAddress); a part whose
// separator is missing is absent.
struct AddressParts {
  bool hasZone = false, hasNet = false, hasPoint = false;
  std::string zone, net, node, point;
};

AddressParts SplitAddress(std::string s) {
  AddressParts parts;
  size_t p = s.find(':');
  if (p != std::string::npos) {
    parts.hasZone = true;
    parts.zone = s.substr(0, p);
    s.erase(0, p + 1);
  }
  p = s.find('/');
  if (p != std::string::npos) {
    parts.hasNet = true;
    parts.net = s.substr(0, p);
    s.erase(0, p + 1);
  }
  p = s.find('.');
  if (p != std::string::npos) {
    parts.hasPoint = true;
    parts.point = s.substr(p + 1);
    s.resize(p);
  }
  parts.node = s;
  return parts;
}

// A typed part: decimal digits of a value up to 65535, kept in 16 bits.
bool TypedPart(const std::string& text, int16_t* value) {
  if (text.empty()) return false;
  uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
    // Tested per digit, so n is at most 65535 before the next step and can't overflow 32 bits.
    // Leading zeros do no harm.
    if (n > 0xFFFF) return false;
  }
  *value = static_cast<int16_t>(static_cast<uint16_t>(n));
  return true;
}

}  // namespace

// A separator with nothing before it is an error and not a missing part: in 2:/1 the net is 0, not
// the default. An empty node does take the default, so .3 is point 3 of the default node.
bool ParseAddress(const std::string& text, const FidoAddress& defaults, FidoAddress* result) {
  std::string s = StripBoth(UpperText(text), ' ');
  size_t at = s.find('@');  // a domain is ignored
  if (at != std::string::npos) s.resize(at);
  const AddressParts parts = SplitAddress(s);

  bool error = false;
  // A number that fails to convert is 0; the address keeps its low 16 bits.
  auto number = [&error](const std::string& part, bool failureIsError) {
    int32_t value = 0;
    if (!TextToLong(StripBoth(part, ' '), &value) && failureIsError) error = true;
    // Keeps the low 16 bits without an error: 70000 becomes 4464, and 65535 is stored as -1, which
    // PartText shows as 65535 again.
    return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
  };
  result->zone = parts.hasZone ? number(parts.zone, true) : defaults.zone;
  result->net = parts.hasNet ? number(parts.net, true) : defaults.net;
  // The point never comes from the defaults, and a bad one is just 0.
  result->point = parts.hasPoint ? number(parts.point, false) : 0;
  const std::string node = StripBoth(parts.node, ' ');
  result->node = node.empty() ? defaults.node : number(node, true);
  return !error;
}

bool ParseAddressField(const std::string& text, FidoAddress* address) {
  const AddressParts parts = SplitAddress(text);
  // Parts are collected in a local address, so a failure in a later part leaves the caller's
  // untouched. The text is not stripped or cut at @ first; such characters fail the digit test in
  // TypedPart.
  FidoAddress parsed;
  if (!parts.hasZone || !parts.hasNet || !TypedPart(parts.zone, &parsed.zone) ||
      !TypedPart(parts.net, &parsed.net) || !TypedPart(parts.node, &parsed.node) ||
      (parts.hasPoint && !TypedPart(parts.point, &parsed.point))) {
    return false;
  }
  *address = parsed;
  return true;
}

std::string AddressFieldText(const FidoAddress& address) {
  // A zero zone means no address here, whatever the other parts hold, so 0:250/1 shows as empty.
  if (address.zone == 0) return {};
  return AddressText(address);
}

}  // namespace tarvo
