#include "platform/date_time.h"

namespace platform {

namespace {

constexpr uint32_t kPackedEarliest = (0u << 25) | (1u << 21) | (1u << 16);
constexpr uint32_t kPackedLatest = (127u << 25) | (12u << 21) | (31u << 16) |
                                   (23u << 11) | (59u << 5) | 29u;

}  // namespace

uint32_t PackDateTime(const DateTime& t) {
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

DateTime UnpackDateTime(uint32_t packed) {
  const uint32_t date = packed >> 16;
  const uint32_t time = packed & 0xFFFFu;
  DateTime t;
  t.year = static_cast<uint16_t>(1980u + (date >> 9));
  t.month = static_cast<uint16_t>((date >> 5) & 0x0Fu);
  t.day = static_cast<uint16_t>(date & 0x1Fu);
  t.hour = static_cast<uint16_t>(time >> 11);
  t.minute = static_cast<uint16_t>((time >> 5) & 0x3Fu);
  t.second = static_cast<uint16_t>((time & 0x1Fu) * 2u);
  return t;
}

}  // namespace platform
