#include "msgarea/jam/jam_dates.h"

#include "msgarea/calendar.h"

namespace tarvo {

uint32_t JamSecondsFromDateTime(const DateTime& dt) {
  // Wraps like the format's 32-bit field does for dates before 1970.
  uint32_t days = static_cast<uint32_t>(DayNumber(dt)) - static_cast<uint32_t>(kUnixEpochDay);
  return days * 86400u + static_cast<uint32_t>(dt.hour) * 3600u +
         static_cast<uint32_t>(dt.minute) * 60u + dt.second;
}

void JamSecondsToDateTime(uint32_t seconds, DateTime& dt) {
  int32_t day = static_cast<int32_t>(seconds / 86400u) + kUnixEpochDay;
  DayNumberToDate(day, dt.year, dt.month, dt.day);
  uint32_t r = seconds % 86400u;
  dt.hour = static_cast<uint16_t>(r / 3600u);
  r %= 3600u;
  dt.minute = static_cast<uint16_t>(r / 60u);
  dt.second = static_cast<uint16_t>(r % 60u);
}

}  // namespace tarvo
