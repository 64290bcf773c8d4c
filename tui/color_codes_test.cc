#include "tui/color_codes.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

TEST(ColorCodesTest, VisibleLengthCountsCodesFromTheLeft) {
  struct Case {
    const char* text;
    int length;
  } cases[] = {
      {"", 0},          {"A%070%B", 2}, {"100%", 4},     {"%12%", 4},
      {"%%070%", 1},    {"%070%%140%", 0}, {"%07a%", 5}, {"%070%070%", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleLength(c.text), c.length) << c.text;
}

TEST(ColorCodesTest, PadVisibleFitsToVisibleCharacters) {
  struct Case {
    const char* text;
    int n;
    const char* result;
  } cases[] = {
      {"A%070%BC", 2, "A%070%B"},
      {"AB", 4, "AB  "},
      {"ABCDEF", 3, "ABC"},
      {"%140%AB", 2, "%140%AB"},
      {"A%070%", 1, "A%070%"},
      {"AB%070%C", 2, "AB"},   // a code after the last counted character goes
      {"ABCD", 2, "AB"},       // four characters or fewer: a plain cut
      {"%140%", 3, "%140%   "},
      {"ABCDEF%07", 8, "ABCDEF%0"},
  };
  for (const Case& c : cases) EXPECT_EQ(PadVisible(c.text, c.n), c.result) << c.text;
}

TEST(ColorCodesTest, WriteWithColorCodesSwitchesColoursBehindEachCode) {
  struct Case {
    const char* text;
    const char* shown;
    const char* attrs;  // per shown cell: c current (0x17), else the letter below
    uint8_t attrAfter;
  } cases[] = {
      {"A%140%B", "AB", "cy", 0x0E},
      {"%350%x", "x", "g", 0x07},     // foreground 35 is light grey
      {"%319%x", "x", "b", 0x8F},     // blinking white, background 9 is black
      {"ab%07", "ab%07", "ccccc", 0x17},
      {"5%%141%z", "5%z", "ccw", 0x1E},
  };
  for (const Case& c : cases) {
    platform::Screen screen;
    platform::Console console(&screen);
    console.SetTextAttr(0x17);
    WriteWithColorCodes(console, c.text);
    const std::string shown = c.shown;
    EXPECT_EQ(RowText(screen, 1, 1, static_cast<int>(shown.size())), shown) << c.text;
    EXPECT_EQ(RowAttrs(screen, 1, 1, static_cast<int>(shown.size()),
                       {{0x17, 'c'}, {0x0E, 'y'}, {0x07, 'g'}, {0x8F, 'b'}, {0x1E, 'w'}}),
              c.attrs)
        << c.text;
    EXPECT_EQ(console.TextAttr(), c.attrAfter) << c.text;
  }
}

}  // namespace
}  // namespace tarvo
