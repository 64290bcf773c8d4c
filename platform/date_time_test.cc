#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DateTimeTest, PackingTable) {
  struct Case {
    DateTime t;
    uint32_t packed;
    DateTime unpacked;  // what the packed value reads back as
  } cases[] = {
      // The MSGID serial of 5 December 1996 at 09:07:03: "218548e1".
      {{1996, 12, 5, 9, 7, 3}, 0x218548E1u, {1996, 12, 5, 9, 7, 2}},  // seconds halved
      // Worked by hand: (year - 1980) << 9 | month << 5 | day, then
      // hour << 11 | minute << 5 | seconds / 2.
      {{1993, 12, 21, 10, 17, 0}, 0x1B955220u, {1993, 12, 21, 10, 17, 0}},
      {{2024, 2, 29, 12, 30, 46}, 0x585D63D7u, {2024, 2, 29, 12, 30, 46}},
      {{2000, 1, 1, 0, 0, 1}, 0x28210000u, {2000, 1, 1, 0, 0, 0}},
      {{1980, 1, 1, 0, 0, 0}, 0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {{2107, 12, 31, 23, 59, 59}, 0xFF9FBF7Du, {2107, 12, 31, 23, 59, 58}},
      // Out of the range of the format: the nearest end.
      {{1979, 12, 31, 23, 59, 59}, 0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0}, 0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {{2108, 1, 1, 0, 0, 0}, 0xFF9FBF7Du, {2107, 12, 31, 23, 59, 58}},
      // A field too big for its bits is masked, never spilling over:
      // month 99 keeps 3, minute 64 keeps 0, 35 half seconds keep 3.
      {{1980, 99, 0, 0, 0, 0}, 0x00600000u, {1980, 3, 0, 0, 0, 0}},
      {{1990, 1, 1, 31, 64, 70}, 0x1421F803u, {1990, 1, 1, 31, 0, 6}},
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
