/*
 * Decides which of several editions with one time stamp is newer. ParseEditionDate turns a first
 * line, as FirstLineOf cuts it out, into a date; that date and the extension make up a
 * TiedEdition. CompareTiedEditions judges two of these directly, while GroupBasis picks one basis
 * for a whole group and TieRank gives an edition its key under that basis, so that a group is
 * ranked by a single rule.
 */
#include "report/editions/edition_order.h"

#include <tuple>

#include "common/text.h"

namespace tarvo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of s (at most 9 digits), which it takes off.
std::optional<int> TakeNumber(std::string_view& s) {
  // Nine digits reach at most 999999999, which fits an int; a tenth digit stays in s for the
  // caller to see.
  size_t n = 0;
  int value = 0;
  while (n < s.size() && n < 9 && IsDigit(s[n])) value = value * 10 + (s[n++] - '0');
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return value;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// The month of an English month name, whole or cut to three letters.
int MonthOf(std::string_view word) {
  static const char* const kNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                       "MAY",     "JUNE",     "JULY",      "AUGUST",
                                       "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  // Lets "Dec." match as "DEC". The 0 at the end means no month, as for "Maybe".
  if (!word.empty() && word.back() == '.') word.remove_suffix(1);
  const std::string upper = UpperText(std::string(word));
  for (int m = 1; m <= 12; ++m) {
    if (upper == kNames[m - 1] || upper == UpperText(MonthAbbrev(m))) return m;
  }
  return 0;
}

// The extension's number; nullopt when it is not all digits.
std::optional<int> ExtensionNumber(const std::string& ext) {
  std::string_view s = ext;
  // "351" gives 351, while "35A" leaves "A" behind and so is no number.
  const std::optional<int> n = TakeNumber(s);
  if (!n || !s.empty()) return std::nullopt;
  return n;
}

}  // namespace

// The end-of-file mark 0x1A ends the line too. The result points into head, so head's text must
// outlive it.
std::string_view FirstLineOf(std::string_view head) {
  const size_t end = head.find_first_of("\r\n\x1A");
  return end == std::string_view::npos ? head : head.substr(0, end);
}

std::optional<EditionDate> ParseEditionDate(std::string_view line) {
  const size_t at = line.find(" for ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view s = line.substr(at + 5);
  // The weekday, which says nothing the date does not.
  const size_t comma = s.find(',');
  if (comma == std::string_view::npos || comma > 12) return std::nullopt;
  // The weekday has to be there: "May 2, 2014" alone would lose "May 2" here, and no month would
  // follow.
  s.remove_prefix(comma + 1);
  SkipBlanks(s);
  const size_t blank = s.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  EditionDate date;
  date.month = MonthOf(s.substr(0, blank));
  s.remove_prefix(blank);
  SkipBlanks(s);
  const std::optional<int> day = TakeNumber(s);
  if (date.month == 0 || !day || *day < 1 || *day > 31 || s.empty() || s.front() != ',') {
    return std::nullopt;
  }
  date.day = *day;
  s.remove_prefix(1);
  SkipBlanks(s);
  const std::optional<int> year = TakeNumber(s);
  if (!year || *year < 1980 || *year > 9999) return std::nullopt;
  date.year = *year;
  const size_t number = s.find("Day number ");
  if (number != std::string_view::npos) {
    std::string_view n = s.substr(number + 11);
    if (const std::optional<int> dayNumber = TakeNumber(n)) date.dayNumber = *dayNumber;
  }
  return date;
}

int CompareTiedEditions(const TiedEdition& a, const TiedEdition& b, TieBasis* basis) {
  if (a.date && b.date) {
    const EditionDate& da = *a.date;
    const EditionDate& db = *b.date;
    // Tuples compare from the left, so the year outweighs the day number: January 3, 2025 (day 3)
    // is newer than December 27, 2024 (day 362).
    auto ka = std::make_tuple(da.year, da.month, da.day, da.dayNumber);
    auto kb = std::make_tuple(db.year, db.month, db.day, db.dayNumber);
    // A day number counts only where both lines give one.
    if (da.dayNumber < 0 || db.dayNumber < 0) std::get<3>(ka) = std::get<3>(kb) = 0;
    if (ka != kb) {
      *basis = TieBasis::kFirstLine;
      return ka > kb ? 1 : -1;
    }
  }
  // Reached when a date is missing or both are equal. "TXT" against "351" decides nothing, as both
  // must be numbers.
  const std::optional<int> na = ExtensionNumber(a.extension);
  const std::optional<int> nb = ExtensionNumber(b.extension);
  if (na && nb && *na != *nb) {
    *basis = TieBasis::kExtension;
    return *na > *nb ? 1 : -1;
  }
  *basis = TieBasis::kUndecided;
  return 0;
}

TieBasis GroupBasis(const std::vector<TiedEdition>& group) {
  bool dates = true, numbers = true;
  for (const TiedEdition& e : group) {
    dates = dates && e.date.has_value();
    numbers = numbers && ExtensionNumber(e.extension).has_value();
  }
  if (dates) return TieBasis::kFirstLine;
  return numbers ? TieBasis::kExtension : TieBasis::kUndecided;
}

std::tuple<int, int, int, int, int> TieRank(const TiedEdition& e, TieBasis basis) {
  // -1 puts an extension that is no number below every real one. Under kFirstLine the number comes
  // last, so it matters only when year, month, day and day number are all equal.
  const int number = ExtensionNumber(e.extension).value_or(-1);
  if (basis != TieBasis::kFirstLine || !e.date) return {number, 0, 0, 0, 0};
  return {e.date->year, e.date->month, e.date->day, e.date->dayNumber, number};
}

}  // namespace tarvo
