#include "tui/attributes.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace tarvo {
namespace {

TEST(AttributesTest, ForegroundAndBackgroundKeepTheOtherBits) {
  struct Case {
    uint8_t before;
    uint8_t color;
    uint8_t afterTextColor;
    uint8_t afterBackground;
  } cases[] = {
      {0x3F, 5, 0x35, 0x5F},
      {0x07, 0x1C, 0x8C, 0x47},  // above 15: blink; background keeps only 3 bits
      {0xF1, 2, 0x72, 0xA1},     // SetTextColor clears blink, SetTextBackground keeps it
      {0x8F, 0x0B, 0x0B, 0xBF},
  };
  for (const Case& c : cases) {
    platform::Screen screen;
    platform::Console console(&screen);
    console.SetTextAttr(c.before);
    SetTextColor(console, c.color);
    EXPECT_EQ(console.TextAttr(), c.afterTextColor) << int(c.before) << " " << int(c.color);
    console.SetTextAttr(c.before);
    SetTextBackground(console, c.color);
    EXPECT_EQ(console.TextAttr(), c.afterBackground) << int(c.before) << " " << int(c.color);
  }
  platform::Screen screen;
  platform::Console console(&screen);
  SetColors(console, 15, 3);
  EXPECT_EQ(console.TextAttr(), 0x3F);
}

}  // namespace
}  // namespace tarvo
