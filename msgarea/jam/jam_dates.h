// Calendar arithmetic for the JAM area, which stores its dates as seconds
// since 1970 (local time, no zone offset): Julian day numbers, seconds and
// DOS packed date-times. Integers only.
#ifndef TARVO_MSGAREA_JAM_JAM_DATES_H_
#define TARVO_MSGAREA_JAM_JAM_DATES_H_

#include <cstdint>

#include "common/text.h"

namespace tarvo {

constexpr int32_t kUnixEpochDay = 2440588;  // 1970-01-01

int32_t DayNumber(const DateTime& dt);
void DayNumberToDate(int32_t dayNumber, uint16_t& year, uint16_t& month, uint16_t& day);
// Signed counts: a negative one is a time before 1970.
void SecondsToDateTime(int32_t seconds, DateTime& dt);
int32_t DateTimeToSeconds(const DateTime& dt);
int32_t PackedToSeconds(uint32_t packed);

// The format's own fields are unsigned 32-bit counts, so they reach into
// 2106: a date after 2038 reads back as itself.
uint32_t JamSecondsFromDateTime(const DateTime& dt);
void JamSecondsToDateTime(uint32_t seconds, DateTime& dt);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_JAM_DATES_H_
