// Ordering editions whose files have the same time stamp (copied with a
// plain cp, unpacked from one archive): by the date in their first line,
//   ;A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374
// else by the number of their extension.
#ifndef TARVO_REPORT_EDITIONS_EDITION_ORDER_H_
#define TARVO_REPORT_EDITIONS_EDITION_ORDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvo {

struct EditionDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int dayNumber = -1;  // -1 when the line gives none
};

// The date of a nodelist's first line ("for Friday, May 2, 2014", and the
// "Day number 122" after it); nullopt when the line has no such date.
std::optional<EditionDate> ParseEditionDate(std::string_view firstLine);

// The first line of a file's first bytes, without its line end.
std::string_view FirstLineOf(std::string_view head);

enum class TieBasis { kFirstLine, kExtension, kUndecided };

struct TiedEdition {
  std::optional<EditionDate> date;
  std::string extension;  // the last three characters of the name
};

// Which of two editions of the same time stamp is the newer: > 0 a, < 0 b,
// 0 when neither their first lines nor their extensions tell. *basis says
// what decided it.
int CompareTiedEditions(const TiedEdition& a, const TiedEdition& b, TieBasis* basis);

// How a group of editions of one time stamp is ordered as a whole: by their
// first lines when every one has a date, else by their extensions when
// every one is a number, else not at all.
TieBasis GroupBasis(const std::vector<TiedEdition>& group);
// An edition's place in its group by that basis; greater is newer (the
// extension's number decides between equal first lines).
std::tuple<int, int, int, int, int> TieRank(const TiedEdition& edition, TieBasis basis);

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_EDITION_ORDER_H_
