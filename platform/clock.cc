#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

namespace {

bool clockFixed = false;
DateTime fixedTime;
void (*delayHook)(uint32_t) = nullptr;

}  // namespace

DateTime Now() {
  if (clockFixed) return fixedTime;
  DateTime t;
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return t;
  struct tm tmv;
  if (localtime_r(&ts.tv_sec, &tmv) == nullptr) return t;
  t.year = static_cast<uint16_t>(tmv.tm_year + 1900);
  t.month = static_cast<uint16_t>(tmv.tm_mon + 1);
  t.day = static_cast<uint16_t>(tmv.tm_mday);
  t.hour = static_cast<uint16_t>(tmv.tm_hour);
  t.minute = static_cast<uint16_t>(tmv.tm_min);
  // A leap second shows as 59, which DOS could represent.
  t.second = static_cast<uint16_t>(tmv.tm_sec > 59 ? 59 : tmv.tm_sec);
  return t;
}

void SetClockForTesting(const DateTime* fixed) {
  clockFixed = fixed != nullptr;
  if (fixed != nullptr) fixedTime = *fixed;
}

void Delay(uint32_t milliseconds) {
  if (delayHook != nullptr) {
    delayHook(milliseconds);
    return;
  }
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(milliseconds / 1000u);
  ts.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void SetDelayForTesting(void (*delay)(uint32_t milliseconds)) { delayHook = delay; }

}  // namespace platform
