#include "msgarea/jam/jam_dates.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tarvo {
namespace {

DateTime Date(uint16_t y, uint16_t m, uint16_t d, uint16_t hh = 0, uint16_t mm = 0,
              uint16_t ss = 0) {
  return DateTime{y, m, d, hh, mm, ss};
}

void ExpectDateTime(const DateTime& got, const DateTime& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
}

TEST(JamDatesTest, DayNumberFixedPoints) {
  struct Case {
    DateTime date;
    int32_t dayNumber;
  } cases[] = {
      {Date(1970, 1, 1), 2440588}, {Date(2000, 3, 1), 2451605}, {Date(1996, 2, 29), 2450143},
      {Date(1999, 12, 31), 2451544}, {Date(2000, 1, 1), 2451545}, {Date(1900, 3, 1), 2415080},
      {Date(2038, 1, 19), 2465443},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.date), c.dayNumber) << c.date.year << "-" << c.date.month;
    uint16_t y = 0, m = 0, d = 0;
    DayNumberToDate(c.dayNumber, y, m, d);
    EXPECT_EQ(y, c.date.year);
    EXPECT_EQ(m, c.date.month);
    EXPECT_EQ(d, c.date.day);
  }
}

TEST(JamDatesTest, SecondsFixedPoints) {
  EXPECT_EQ(DateTimeToSeconds(Date(1970, 1, 1)), 0);
  EXPECT_EQ(DateTimeToSeconds(Date(1996, 2, 29, 12, 34, 56)), 825597296);
  EXPECT_EQ(DateTimeToSeconds(Date(2038, 1, 19, 3, 14, 7)), INT32_MAX);

  DateTime dt;
  SecondsToDateTime(825597296, dt);
  ExpectDateTime(dt, Date(1996, 2, 29, 12, 34, 56));
  SecondsToDateTime(INT32_MAX, dt);
  ExpectDateTime(dt, Date(2038, 1, 19, 3, 14, 7));
  SecondsToDateTime(0, dt);
  ExpectDateTime(dt, Date(1970, 1, 1));
  // A negative count is a time before 1970, not a negative second.
  SecondsToDateTime(-1, dt);
  ExpectDateTime(dt, Date(1969, 12, 31, 23, 59, 59));
}

TEST(JamDatesTest, EveryDayFrom1970To2038MatchesTheCivilCalendar) {
  using namespace std::chrono;
  const sys_days first = sys_days{year{1970} / January / 1};
  const sys_days last = sys_days{year{2038} / January / 19};
  for (sys_days day = first; day <= last; day += days{1}) {
    const year_month_day ymd{day};
    const DateTime dt = Date(static_cast<uint16_t>(int{ymd.year()}),
                             static_cast<uint16_t>(unsigned{ymd.month()}),
                             static_cast<uint16_t>(unsigned{ymd.day()}));
    const int32_t expected = static_cast<int32_t>(day.time_since_epoch().count()) + kUnixEpochDay;
    ASSERT_EQ(DayNumber(dt), expected) << int{ymd.year()} << "-" << unsigned{ymd.month()};
    uint16_t y = 0, m = 0, d = 0;
    DayNumberToDate(expected, y, m, d);
    ASSERT_EQ(y, dt.year);
    ASSERT_EQ(m, dt.month);
    ASSERT_EQ(d, dt.day);
  }
}

TEST(JamDatesTest, SecondsRoundTripOverTheWholeRange) {
  // A step that is no multiple of a minute, an hour or a day reaches every
  // time of day; the last second of the range is checked too.
  for (int64_t s = 0; s <= INT32_MAX; s += 604799 + 3607) {
    DateTime dt;
    SecondsToDateTime(static_cast<int32_t>(s), dt);
    ASSERT_EQ(DateTimeToSeconds(dt), s);
    ASSERT_LT(dt.hour, 24);
    ASSERT_LT(dt.minute, 60);
    ASSERT_LT(dt.second, 60);
  }
  DateTime dt;
  SecondsToDateTime(INT32_MAX, dt);
  EXPECT_EQ(DateTimeToSeconds(dt), INT32_MAX);
}

TEST(JamDatesTest, DatesAfter2038WrapAsUnsigned) {
  // The last second an unsigned 32-bit count holds.
  EXPECT_EQ(static_cast<uint32_t>(DateTimeToSeconds(Date(2106, 2, 7, 6, 28, 15))), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(DateTimeToSeconds(Date(2038, 1, 19, 3, 14, 8))), 0x80000000u);
  // Nonsense fields give some number, never undefined arithmetic.
  DateTimeToSeconds(Date(65535, 65535, 65535, 65535, 65535, 65535));
  DateTimeToSeconds(Date(0, 0, 0));
  uint16_t y, m, d;
  DayNumberToDate(INT32_MIN, y, m, d);
  DayNumberToDate(INT32_MAX, y, m, d);
}

TEST(JamDatesTest, UnsignedSecondsBothWays) {
  struct Case {
    DateTime dt;
    uint32_t seconds;
  } cases[] = {
      {Date(1970, 1, 1), 0},
      {Date(1996, 2, 29, 12, 34, 56), 825597296u},
      {Date(2038, 1, 19, 3, 14, 8), 2147483648u},
      {Date(2079, 1, 2, 23, 59, 0), 3439929540u},
      {Date(2106, 2, 7, 6, 28, 15), 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(JamSecondsFromDateTime(c.dt), c.seconds);
    DateTime back;
    JamSecondsToDateTime(c.seconds, back);
    ExpectDateTime(back, c.dt);
  }
}

TEST(JamDatesTest, PackedToSeconds) {
  // 1996-02-29 12:34:56
  uint32_t packed = ((16u << 9 | 2u << 5 | 29u) << 16) | (12u << 11 | 34u << 5 | 28u);
  EXPECT_EQ(PackedToSeconds(packed), 825597296);
  // 1980-01-01 00:00:00, the first packed date.
  EXPECT_EQ(PackedToSeconds((1u << 5 | 1u) << 16), 315532800);
}

}  // namespace
}  // namespace tarvo
