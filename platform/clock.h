// The local clock, with a seam for tests.
#ifndef TARVO_PLATFORM_CLOCK_H_
#define TARVO_PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

struct LocalTime {
  uint16_t year = 0;   // full year
  uint16_t month = 0;  // 1-12
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredths = 0;
};

LocalTime Now();

// The packed DOS date-time of t (seconds halved, hundredths dropped). Years
// before 1980 pack as 1980-01-01 00:00:00, years after 2107 as the largest
// valid value, 2107-12-31 23:59:58.
uint32_t PackDateTime(const LocalTime& t);

// Tests fix the clock; nullptr returns to the real one.
void SetClockForTesting(const LocalTime* fixed);

// Pauses the process (the lock retry pause).
void Delay(uint32_t milliseconds);
// Tests replace the pause; nullptr returns to sleeping.
void SetDelayForTesting(void (*delay)(uint32_t milliseconds));

}  // namespace platform

#endif  // TARVO_PLATFORM_CLOCK_H_
