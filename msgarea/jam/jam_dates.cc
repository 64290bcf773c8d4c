#include "msgarea/jam/jam_dates.h"

namespace tarvo {

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr int64_t kDayOffset = 1721119;  // day number of 1 March of year 0

void SetDayAndTime(int32_t dayNumber, uint32_t secondOfDay, DateTime& dt) {
  DayNumberToDate(dayNumber, dt.year, dt.month, dt.day);
  dt.hour = static_cast<uint16_t>(secondOfDay / 3600u);
  secondOfDay %= 3600u;
  dt.minute = static_cast<uint16_t>(secondOfDay / 60u);
  dt.second = static_cast<uint16_t>(secondOfDay % 60u);
}

}  // namespace

// Julian day numbers after ACM Algorithm 199: the year starts in March, so
// January and February count as months 13 and 14 of the year before.
int32_t DayNumber(const DateTime& dt) {
  uint16_t y = dt.year;
  uint32_t m = dt.month;
  if (m <= 2) {
    y = static_cast<uint16_t>(y - 1);
    m += 12;
  }
  m -= 3;
  uint32_t c = y / 100u;
  uint32_t a = y % 100u;
  // Unsigned, so that nonsense fields wrap instead of overflowing.
  uint32_t n = dt.day + (153u * m + 2u) / 5u + static_cast<uint32_t>(kDayOffset) +
               (1461u * a) / 4u + (146097u * c) / 4u;
  return static_cast<int32_t>(n);
}

void DayNumberToDate(int32_t dayNumber, uint16_t& year, uint16_t& month, uint16_t& day) {
  // Wide enough that no day number overflows.
  int64_t j = int64_t{dayNumber} - kDayOffset;
  int64_t k = 4 * j - 1;
  int64_t y = k / 146097;
  int64_t t = 4 * ((k % 146097) / 4) + 3;
  int64_t a = t / 1461;
  t = (t % 1461 + 4) / 4;
  int64_t m = (5 * t - 3) / 153;
  int64_t d = ((5 * t - 3) % 153 + 5) / 5;
  if (m >= 10) {
    a += 1;
    m -= 12;
  }
  m += 3;
  year = static_cast<uint16_t>(100 * y + a);
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(d);
}

void SecondsToDateTime(int32_t seconds, DateTime& dt) {
  // Floor division: a negative count is a time before 1970, never a
  // negative hour or second.
  int32_t days = seconds / static_cast<int32_t>(kSecondsPerDay);
  int32_t r = seconds % static_cast<int32_t>(kSecondsPerDay);
  if (r < 0) {
    r += static_cast<int32_t>(kSecondsPerDay);
    days -= 1;
  }
  SetDayAndTime(days + kUnixEpochDay, static_cast<uint32_t>(r), dt);
}

int32_t DateTimeToSeconds(const DateTime& dt) {
  // 32-bit arithmetic with wrap-around: dates after 2038 come out as the
  // unsigned count that a JAM base stores.
  uint32_t days = static_cast<uint32_t>(DayNumber(dt)) - static_cast<uint32_t>(kUnixEpochDay);
  uint32_t s = days * kSecondsPerDay + uint32_t{dt.hour} * 3600u + uint32_t{dt.minute} * 60u +
               uint32_t{dt.second};
  return static_cast<int32_t>(s);
}

int32_t PackedToSeconds(uint32_t packed) {
  return DateTimeToSeconds(platform::UnpackDateTime(packed));
}

uint32_t JamSecondsFromDateTime(const DateTime& dt) {
  return static_cast<uint32_t>(DateTimeToSeconds(dt));
}

void JamSecondsToDateTime(uint32_t seconds, DateTime& dt) {
  SetDayAndTime(static_cast<int32_t>(seconds / kSecondsPerDay) + kUnixEpochDay,
                seconds % kSecondsPerDay, dt);
}

}  // namespace tarvo
