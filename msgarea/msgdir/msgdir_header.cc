#include "msgarea/msgdir/msgdir_header.h"

#include "common/text.h"

namespace tarvo {
namespace msgdir {

namespace {

// Characters from (1-based) on, at most count, as a short copy would give.
std::string Chars(const std::string& s, size_t from, size_t count) {
  if (from == 0 || from > s.size()) return {};
  return s.substr(from - 1, count);
}

std::string MonthDigits(const std::string& name) {
  int m = MonthNumber(name);
  std::string digits;
  digits.push_back(static_cast<char>('0' + m / 10));
  digits.push_back(static_cast<char>('0' + m % 10));
  return digits;
}

std::string BlanksToZeros(std::string s, size_t count) {
  for (size_t i = 0; i < s.size() && i < count; ++i) {
    if (s[i] == ' ') s[i] = '0';
  }
  return s;
}

}  // namespace

std::string StoredDatePart(const std::string& dateText) {
  int month = TextToInt(Chars(dateText, 1, 2));
  return Chars(dateText, 4, 2) + " " + MonthAbbrev(month) + " " + Chars(dateText, 7, 2) + "  ";
}

std::string StoredTimePart(const std::string& timeText) {
  return (timeText + ":00").substr(0, 8);
}

int MonthNumber(const std::string& name) {
  static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string upper = UpperText(name);
  for (int i = 0; i < 12; ++i) {
    if (upper == kMonths[i]) return i + 1;
  }
  return 0;
}

bool ParseStoredDate(const std::string& field, std::string* dateText, std::string* timeText) {
  const std::string s = PadRight(field, ' ', kDateFieldSize);
  // 1-based like the layouts are described.
  auto at = [&s](size_t i) { return s[i - 1]; };
  bool fits = true;
  if (at(3) == ' ' && at(11) == ' ') {
    *timeText = Chars(s, 12, 5);
    *dateText = MonthDigits(Chars(s, 4, 3)) + "-" + Chars(s, 1, 2) + "-" + Chars(s, 8, 2);
  } else if (at(3) == ' ') {
    *timeText = Chars(s, 11, 5);
    *dateText = MonthDigits(Chars(s, 4, 3)) + "-" + Chars(s, 1, 2) + "-" + Chars(s, 8, 2);
  } else if (at(4) == ' ') {
    *timeText = Chars(s, 15, 5);
    *dateText = MonthDigits(Chars(s, 8, 3)) + "-" + Chars(s, 5, 2) + "-" + Chars(s, 12, 2);
  } else if (at(3) == '-') {
    *timeText = Chars(s, 12, 5);
    *dateText = Chars(s, 4, 3) + Chars(s, 1, 3) + Chars(s, 9, 2);
  } else {
    fits = false;
  }
  *timeText = BlanksToZeros(*timeText, 5);
  *dateText = BlanksToZeros(*dateText, 8);
  return fits && dateText->size() == 8 && timeText->size() == 5;
}

int32_t NumberFromFileName(const std::string& name, int32_t maxNumber) {
  size_t dot = name.find('.');
  std::string digits = name.substr(0, dot);
  if (digits.empty()) return 0;
  int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > maxNumber) return 0;  // stops long before any overflow
  }
  return value;
}

}  // namespace msgdir
}  // namespace tarvo
