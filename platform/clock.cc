#include "platform/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/fault.h"

namespace platform {

DateTime Now() {
  if (const fault::TestSettings& test = fault::Settings(); test.clockFixed) return test.fixedTime;
  DateTime t;
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) == 0) LocalDateTime(ts.tv_sec, &t);
  return t;
}

bool LocalDateTime(int64_t secondsSince1970, DateTime* t) {
  *t = DateTime();
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  struct tm tmv;
  if (localtime_r(&seconds, &tmv) == nullptr) return false;
  const long long year = static_cast<long long>(tmv.tm_year) + 1900;
  t->year = static_cast<uint16_t>(year < 0 ? 0 : year > 65535 ? 65535 : year);
  t->month = static_cast<uint16_t>(tmv.tm_mon + 1);
  t->day = static_cast<uint16_t>(tmv.tm_mday);
  t->hour = static_cast<uint16_t>(tmv.tm_hour);
  t->minute = static_cast<uint16_t>(tmv.tm_min);
  // A leap second shows as 59, which DOS could represent.
  t->second = static_cast<uint16_t>(tmv.tm_sec > 59 ? 59 : tmv.tm_sec);
  return true;
}

void SetClockForTesting(const DateTime* fixed) {
  fault::TestSettings& test = fault::Settings();
  test.clockFixed = fixed != nullptr;
  if (fixed != nullptr) test.fixedTime = *fixed;
}

void Delay(uint32_t milliseconds) {
  if (auto* delay = fault::Settings().delay) {
    delay(milliseconds);
    return;
  }
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(milliseconds / 1000u);
  ts.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void SetDelayForTesting(void (*delay)(uint32_t milliseconds)) { fault::Settings().delay = delay; }

}  // namespace platform
