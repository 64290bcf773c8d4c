#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

uint32_t Packed(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                uint32_t halfSeconds) {
  return (((year - 1980u) << 9 | month << 5 | day) << 16) | (hour << 11 | minute << 5 | halfSeconds);
}

TEST(DateTimeTest, PackingTable) {
  struct Case {
    DateTime t;
    uint32_t packed;
    DateTime unpacked;  // what the packed value reads back as
  } cases[] = {
      {{1996, 12, 5, 9, 7, 3}, 0x218548E1u, {1996, 12, 5, 9, 7, 2}},  // seconds halved
      {{1993, 12, 21, 10, 17, 0}, Packed(1993, 12, 21, 10, 17, 0), {1993, 12, 21, 10, 17, 0}},
      {{1980, 1, 1, 0, 0, 0}, 0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {{2107, 12, 31, 23, 59, 59}, Packed(2107, 12, 31, 23, 59, 29), {2107, 12, 31, 23, 59, 58}},
      // Out of the range of the format: the nearest end.
      {{1979, 12, 31, 23, 59, 59}, 0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0}, 0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {{2108, 1, 1, 0, 0, 0}, Packed(2107, 12, 31, 23, 59, 29), {2107, 12, 31, 23, 59, 58}},
      // A field too big for its bits is masked, never spilling over.
      {{1980, 99, 0, 0, 0, 0}, Packed(1980, 99 & 15, 0, 0, 0, 0), {1980, 3, 0, 0, 0, 0}},
      {{1990, 1, 1, 31, 64, 70}, Packed(1990, 1, 1, 31, 0, 35 & 31), {1990, 1, 1, 31, 0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.year);
    EXPECT_EQ(PackDateTime(c.t), c.packed);
    EXPECT_EQ(UnpackDateTime(c.packed), c.unpacked);
  }
  // The packed value of an empty date field reads as month and day 0.
  EXPECT_EQ(UnpackDateTime(0), (DateTime{1980, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace platform
