// Calendar arithmetic: Julian day numbers, seconds since 1970 (local time,
// no zone offset) and DOS packed date-times. Integers only.
#ifndef TARVO_MSGAREA_CALENDAR_H_
#define TARVO_MSGAREA_CALENDAR_H_

#include <cstdint>

#include "common/text.h"

namespace tarvo {

constexpr int32_t kUnixEpochDay = 2440588;  // 1970-01-01

int32_t DayNumber(const DateTime& dt);
void DayNumberToDate(int32_t dayNumber, uint16_t& year, uint16_t& month, uint16_t& day);
void SecondsToDateTime(int32_t seconds, DateTime& dt);
int32_t DateTimeToSeconds(const DateTime& dt);
int32_t PackedToSeconds(uint32_t packed);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_CALENDAR_H_
