#include "msgarea/msgdir/msgdir_header.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace msgdir {
namespace {

TEST(MsgDirHeaderTest, StoredDateAndTimeParts) {
  EXPECT_EQ("21 Dec 93  ", StoredDatePart("12-21-93"));
  EXPECT_EQ("05 Dec 96  ", StoredDatePart("12/05/96"));
  EXPECT_EQ("21 ??? 93  ", StoredDatePart("13-21-93"));
  EXPECT_EQ("10:17:00", StoredTimePart("10:17"));
  EXPECT_EQ("09:07:03", StoredTimePart("09:07:03"));
}

TEST(MsgDirHeaderTest, DateFieldLayouts) {
  struct Case {
    const char* field;
    bool ok;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"21 Dec 93  10:17:00", true, "12-21-93", "10:17"},  // FTS-0001
      {"21 dec 93 10:17:00", true, "12-21-93", "10:17"},   // one blank
      {"Tue  5 Jan 93 16:30", true, "01-05-93", "16:30"},  // weekday first
      {"21-12-1993 10:17", true, "12-21-93", "10:17"},     // dashes
      {" 5 Foo 93  01:02", true, "00-05-93", "01:02"},     // not a month
      {"", true, "00-00-00", "00000"},                     // all blanks
      {"XXXXXXXXXXXX", false, "prev-dat", "prev!"},        // no layout
  };
  for (const Case& c : cases) {
    std::string date = "prev-dat";
    std::string time = "prev!";
    EXPECT_EQ(c.ok, ParseStoredDate(c.field, &date, &time)) << c.field;
    EXPECT_EQ(c.date, date) << c.field;
    EXPECT_EQ(c.time, time) << c.field;
  }
}

TEST(MsgDirHeaderTest, MonthNumbers) {
  EXPECT_EQ(1, MonthNumber("jan"));
  EXPECT_EQ(12, MonthNumber("DEC"));
  EXPECT_EQ(0, MonthNumber("De"));
  EXPECT_EQ(0, MonthNumber("???"));
}

TEST(MsgDirHeaderTest, NumbersFromFileNames) {
  struct Case {
    const char* name;
    int32_t number;
  };
  const Case cases[] = {
      {"17.MSG", 17},   {"17.msg", 17},  {"0007.MSG", 7}, {"31999.MSG", 31999},
      {"0.MSG", 0},     {"ABC.MSG", 0},  {"7A.MSG", 0},   {"32000.MSG", 0},
      {"+7.MSG", 0},    {"$1F.MSG", 0},  {".MSG", 0},     {"99999999999999999999999.MSG", 0},
      {"5.MSG.MSG", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, NumberFromFileName(c.name, 31999)) << c.name;
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
