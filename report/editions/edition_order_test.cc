// The order of editions of one time stamp: the dates of their first lines
// as the networks write them, else the numbers of their extensions.
#include "report/editions/edition_order.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

// Runs ParseEditionDate on the heads of list files from the test data, then on lines it must
// refuse.
TEST(EditionOrderTest, FirstLinesOfRealEditionsGiveTheirDates) {
  struct Case {
    const char* file;  // under testdata/nodelists/
    EditionDate date;
  };
  const Case cases[] = {
      {"fidonet/NODELIST.122", {2014, 5, 2, 122}},
      {"fidonet/NODELIST.351", {2024, 12, 16, 351}},
      {"fsxnet/FSXNET.121", {2026, 5, 1, 121}},
      {"tqwnet/tqwnet.002", {2026, 1, 2, 2}},
      {"odd/net5020.ndl", {2004, 12, 3, 338}},
      {"odd/wwivftn.178", {2016, 6, 27, 178}},  // no CRC after the day number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text =
        testing_support::ReadFileText(testing_support::TestDataDir() + "/nodelists/" + c.file);
    // The cut text is a temporary that FirstLineOf only points into; it lives until this statement
    // ends, and the parsed date keeps nothing of it.
    const std::optional<EditionDate> d = ParseEditionDate(FirstLineOf(text.substr(0, 1024)));
    // Ends the test at once, since the checks below dereference d.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(c.date.year, d->year);
    EXPECT_EQ(c.date.month, d->month);
    EXPECT_EQ(c.date.day, d->day);
    EXPECT_EQ(c.date.dayNumber, d->dayNumber);
  }
  // The first, second and last lines have no " for "; "Maybe" is no month, 32 is no day, and the
  // bare "May 2" lacks the comma and year after it.
  for (const char* line : {"", ";A list without its date", ";A Nodelist for Friday, Maybe 2, 2014",
                           ";A Nodelist for Friday, May 32, 2014", ";A Nodelist for Friday, May 2",
                           ",1,Node,Town,Sysop,-Unpublished-,300,CM"}) {
    EXPECT_FALSE(ParseEditionDate(line).has_value()) << line;
  }
}

TEST(EditionOrderTest, TiesGoByFirstLineThenExtension) {
  // A line that does not parse, such as "", leaves the edition without a date, which sends the
  // comparison on to the extensions.
  const auto edition = [](const char* line, const char* ext) {
    return TiedEdition{ParseEditionDate(line), ext};
  };
  struct Case {
    TiedEdition a, b;
    int order;  // > 0: a is the newer
    TieBasis basis;
  };
  // The undated 121 loses to 122 by extension although the other edition has a date, because dates
  // count only when both sides have one. The last pair ties on date and extension alike, with no
  // day number on either side, and stays undecided.
  const Case cases[] = {
      {edition(";A FidoNet Nodelist for Wednesday, December 18, 2024 -- Day number 353 : 1", "353"),
       edition(";A FidoNet Nodelist for Monday, December 16, 2024 -- Day number 351 : 2", "351"),
       1, TieBasis::kFirstLine},
      // Over the turn of a year the first line knows better than the number.
      {edition(";A Nodelist for Friday, January 3, 2025 -- Day number 003 : 1", "003"),
       edition(";A Nodelist for Friday, December 27, 2024 -- Day number 362 : 1", "362"),
       1, TieBasis::kFirstLine},
      {edition(";A list without its date", "121"),
       edition(";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 2", "122"),
       -1, TieBasis::kExtension},
      {edition("", "TXT"), edition("", "351"), 0, TieBasis::kUndecided},
      {edition(";A Nodelist for Friday, May 2, 2014", "122"),
       edition(";A Nodelist for Friday, May 2, 2014", "122"), 0, TieBasis::kUndecided},
  };
  for (const Case& c : cases) {
    TieBasis basis = TieBasis::kUndecided;
    const int order = CompareTiedEditions(c.a, c.b, &basis);
    // Only the sign of the answer is promised, so it is brought to 1, 0 or -1 before comparing.
    EXPECT_EQ(c.order, order > 0 ? 1 : order < 0 ? -1 : 0) << c.a.extension << " " << c.b.extension;
    EXPECT_EQ(c.basis, basis) << c.a.extension << " " << c.b.extension;
  }
}

}  // namespace
}  // namespace tarvo
