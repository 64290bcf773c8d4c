#include <gtest/gtest.h>

#include "msgarea/jam/name_crc.h"

namespace {

TEST(NameCrcTest, LowerCasesAsciiOnly) {
  EXPECT_EQ(tarvo::NameCrc(""), 0xFFFFFFFFu);
  EXPECT_EQ(tarvo::NameCrc("abc"), 0xCADBBE3Du);
  EXPECT_EQ(tarvo::NameCrc("ABC"), 0xCADBBE3Du);
  EXPECT_EQ(tarvo::NameCrc("All"), tarvo::NameCrc("ALL"));
  EXPECT_EQ(tarvo::NameCrc("All"), 0xC4E78E22u);
  EXPECT_NE(tarvo::NameCrc("\xC4"), tarvo::NameCrc("\xE4"));  // no locale folding
}

}  // namespace
