// JAM stores dates as unsigned 32-bit seconds since 1970 (local time, no
// zone offset), so they reach into 2106. The conversions run in unsigned
// arithmetic; a date after 2038 reads back as itself.
#ifndef TARVO_MSGAREA_JAM_JAM_DATES_H_
#define TARVO_MSGAREA_JAM_JAM_DATES_H_

#include <cstdint>

#include "common/text.h"

namespace tarvo {

uint32_t JamSecondsFromDateTime(const DateTime& dt);
void JamSecondsToDateTime(uint32_t seconds, DateTime& dt);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_JAM_DATES_H_
