#include <gtest/gtest.h>

#include "msgarea/jam/jam_dates.h"
#include "msgarea/jam/name_crc.h"

namespace {

TEST(NameCrcTest, LowerCasesAsciiOnly) {
  EXPECT_EQ(tarvo::NameCrc(""), 0xFFFFFFFFu);
  EXPECT_EQ(tarvo::NameCrc("abc"), 0xCADBBE3Du);
  EXPECT_EQ(tarvo::NameCrc("ABC"), 0xCADBBE3Du);
  EXPECT_EQ(tarvo::NameCrc("All"), tarvo::NameCrc("ALL"));
  EXPECT_EQ(tarvo::NameCrc("All"), 0xC4E78E22u);
  EXPECT_NE(tarvo::NameCrc("\xC4"), tarvo::NameCrc("\xE4"));  // no locale folding
}

struct DateCase {
  tarvo::DateTime dt;
  uint32_t seconds;
};

TEST(JamDatesTest, UnsignedSecondsBothWays) {
  const DateCase cases[] = {
      {{1970, 1, 1, 0, 0, 0}, 0},
      {{1996, 2, 29, 12, 34, 56}, 825597296u},
      {{2038, 1, 19, 3, 14, 8}, 2147483648u},
      {{2079, 1, 2, 23, 59, 0}, 3439929540u},
      {{2106, 2, 7, 6, 28, 15}, 4294967295u},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(tarvo::JamSecondsFromDateTime(c.dt), c.seconds);
    tarvo::DateTime back;
    tarvo::JamSecondsToDateTime(c.seconds, back);
    EXPECT_EQ(back.year, c.dt.year);
    EXPECT_EQ(back.month, c.dt.month);
    EXPECT_EQ(back.day, c.dt.day);
    EXPECT_EQ(back.hour, c.dt.hour);
    EXPECT_EQ(back.minute, c.dt.minute);
    EXPECT_EQ(back.second, c.dt.second);
  }
}

}  // namespace
