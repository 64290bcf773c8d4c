// The local clock, with a seam for tests.
#ifndef TARVO_PLATFORM_CLOCK_H_
#define TARVO_PLATFORM_CLOCK_H_

#include <cstdint>

#include "platform/date_time.h"

namespace platform {

// The local date and time, to the second.
DateTime Now();

// The local date and time of a count of seconds since 1970 (a leap second
// shows as 59; a year past 65535 as 65535). False, with every field 0, when
// the count has no local time.
bool LocalDateTime(int64_t secondsSince1970, DateTime* t);

// Tests fix the clock; nullptr returns to the real one. Held by the fault
// seam with its other settings (platform/fault.h).
void SetClockForTesting(const DateTime* fixed);

// Pauses the process (the lock retry pause).
void Delay(uint32_t milliseconds);
// Tests replace the pause; nullptr returns to sleeping.
void SetDelayForTesting(void (*delay)(uint32_t milliseconds));

}  // namespace platform

#endif  // TARVO_PLATFORM_CLOCK_H_
