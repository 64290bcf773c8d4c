#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

namespace {

bool clockFixed = false;
LocalTime fixedTime;
void (*delayHook)(uint32_t) = nullptr;

constexpr uint32_t kPackedEarliest = (0u << 25) | (1u << 21) | (1u << 16);
constexpr uint32_t kPackedLatest = (127u << 25) | (12u << 21) | (31u << 16) |
                                   (23u << 11) | (59u << 5) | 29u;

}  // namespace

LocalTime Now() {
  if (clockFixed) return fixedTime;
  LocalTime t;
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
  t.hundredths = static_cast<uint16_t>(ts.tv_nsec / 10000000);
  return t;
}

uint32_t PackDateTime(const LocalTime& t) {
  if (t.year < 1980) return kPackedEarliest;
  if (t.year > 2107) return kPackedLatest;
  uint32_t date = (static_cast<uint32_t>(t.year - 1980u) << 9) |
                  ((static_cast<uint32_t>(t.month) & 0x0Fu) << 5) |
                  (static_cast<uint32_t>(t.day) & 0x1Fu);
  uint32_t time = ((static_cast<uint32_t>(t.hour) & 0x1Fu) << 11) |
                  ((static_cast<uint32_t>(t.minute) & 0x3Fu) << 5) |
                  ((static_cast<uint32_t>(t.second) / 2u) & 0x1Fu);
  return (date << 16) | time;
}

void SetClockForTesting(const LocalTime* fixed) {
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
