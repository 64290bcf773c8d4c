// A calendar date and time of day, and the DOS packed date-time: 32 bits,
// the date in the high half (bits 9-15 year - 1980, 5-8 month, 0-4 day),
// the time in the low half (bits 11-15 hour, 5-10 minute, 0-4 seconds / 2).
// The clock, directory time stamps, the message formats and the date texts
// all use these.
#ifndef TARVO_PLATFORM_DATE_TIME_H_
#define TARVO_PLATFORM_DATE_TIME_H_

#include <cstdint>

namespace platform {

struct DateTime {
  uint16_t year = 0;  // full year, e.g. 1996
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Seconds are halved. Years before 1980 pack as 1980-01-01 00:00:00, years
// after 2107 as the largest valid value, 2107-12-31 23:59:58. Other fields
// out of their bit ranges are masked, so a malformed date cannot spill
// into its neighbours.
uint32_t PackDateTime(const DateTime& t);
// The fields as they lie in the bits (month 0 stays 0); seconds doubled.
DateTime UnpackDateTime(uint32_t packed);

}  // namespace platform

#endif  // TARVO_PLATFORM_DATE_TIME_H_
