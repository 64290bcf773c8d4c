#include "tui/windows.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tui/tui_test_util.h"

namespace tarvo {
namespace {

TEST(WindowsTest, EveryFrameStyleWithAndWithoutTitleAndShadow) {
  struct Case {
    int16_t style;
    const char* top;     // columns 10-24 of row 5
    const char* middle;  // row 6
    const char* bottom;  // row 8
  } cases[] = {
      {1, "┌────────────┐", "│            │", "└────────────┘"},
      {2, "╔════════════╗", "║            ║", "╚════════════╝"},
      {3, "░░░░░░░░░░░░░░", "░            ░", "░░░░░░░░░░░░░░"},
      {4, "▒▒▒▒▒▒▒▒▒▒▒▒▒▒", "▒            ▒", "▒▒▒▒▒▒▒▒▒▒▒▒▒▒"},
      {5, "▓▓▓▓▓▓▓▓▓▓▓▓▓▓", "▓            ▓", "▓▓▓▓▓▓▓▓▓▓▓▓▓▓"},
      {6, "██████████████", "█            █", "██████████████"},
      {7, "╓────────────╖", "║            ║", "╙────────────╜"},
      {8, "╒════════════╕", "│            │", "╘════════════╛"},
      {9, "              ", "              ", "              "},
  };
  for (const Case& c : cases) {
    for (bool shadow : {false, true}) {
      platform::Screen screen;
      platform::Console console(&screen);
      RegionBuffer buffer;
      OpenWindow(console, buffer, 10, 5, 23, 8, 3, 0, c.style, "", shadow);
      SCOPED_TRACE(testing::Message() << "style " << c.style << " shadow " << shadow);
      EXPECT_EQ(RowText(screen, 5, 10, 23), c.top);
      EXPECT_EQ(RowText(screen, 6, 10, 23), c.middle);
      EXPECT_EQ(RowText(screen, 8, 10, 23), c.bottom);
      // f frame 3 on 0, s shadow, . untouched.
      const std::map<uint8_t, char> legend = {{0x03, 'f'}, {0x08, 's'}, {0x07, '.'}};
      EXPECT_EQ(RowAttrs(screen, 5, 9, 25, legend), ".ffffffffffffff..");
      EXPECT_EQ(RowAttrs(screen, 6, 9, 25, legend), shadow ? ".ffffffffffffffs." : ".ffffffffffffff..");
      EXPECT_EQ(RowAttrs(screen, 9, 9, 25, legend), shadow ? "..ssssssssssssss." : ".................");
      if (c.style > 0) {
        EXPECT_EQ(console.WindowLeft(), 11);
        EXPECT_EQ(console.WindowTop(), 6);
        EXPECT_EQ(console.WindowRight(), 22);
        EXPECT_EQ(console.WindowBottom(), 7);
      }

      // With a title the block breaks the top edge after one line cell.
      DrawWindowFrame(console, c.style, 10, 5, 23, 8, "Ab", 3, 0, shadow);
      EXPECT_EQ(RowText(screen, 5, 12, 17), "╡ Ab ╞");
      EXPECT_EQ(RowAttrs(screen, 5, 10, 18, legend), "fff????ff");
      EXPECT_EQ(screen.Attr(13, 5), 0x1E);  // 14 on 1
    }
  }
}

TEST(WindowsTest, ClosingPutsBackTheCellsUnderTheWindowAndItsShadow) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  const platform::Screen before = screen;
  RegionBuffer outer, inner;
  OpenWindow(console, outer, 26, 10, 54, 16, 3, 0, 8, "Tarvo Main Menu", true);
  const platform::Screen withOuter = screen;
  OpenWindow(console, inner, 5, 8, 76, 20, 3, 0, 8, "About Tarvo", true);
  EXPECT_EQ(screen.Attr(77, 15), 0x08);
  EXPECT_EQ(screen.Char(77, 15), before.Char(77, 15));  // a shadow keeps the character
  CloseWindow(console, inner);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), withOuter.Bytes(), 4000));
  CloseWindow(console, outer);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.Bytes(), 4000));
  EXPECT_EQ(console.TextAttr(), 0x0E);
  EXPECT_EQ(console.WindowRight(), 80);
}

TEST(WindowsTest, WindowClearsItsAreaAndShowsTheTitleBlock) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  RegionBuffer buffer;
  OpenWindow(console, buffer, 26, 10, 54, 16, 3, 0, 8, "Tarvo Main Menu", true);
  EXPECT_EQ(RowText(screen, 10, 26, 54), "╒═╡ Tarvo Main Menu ╞═══════╕");
  EXPECT_EQ(RowText(screen, 11, 26, 54), "│                           │");
  EXPECT_EQ(RowText(screen, 16, 26, 54), "╘═══════════════════════════╛");
  const std::map<uint8_t, char> legend = {{0x03, 'f'}, {0x1E, 't'}};
  EXPECT_EQ(RowAttrs(screen, 10, 26, 54, legend), "fff" + std::string(17, 't') + "fffffffff");
  EXPECT_EQ(RowAttrs(screen, 12, 26, 54, legend), std::string(29, 'f'));
}

TEST(WindowsTest, TitleTooLongForTheEdgeKeepsItsEndBehindATriangle) {
  platform::Screen screen;
  platform::Console console(&screen);
  // Room for 20 - 6 = 14 characters.
  DrawWindowFrame(console, 8, 1, 2, 21, 6, "/HOME/FIDO/NODELIST/", 3, 0, false);
  EXPECT_EQ(RowText(screen, 2, 1, 21), "╒═╡ ◄IDO/NODELIST/ ╞╕");
  DrawWindowFrame(console, 8, 1, 2, 21, 6, "/FIDO/NODELIST/", 3, 0, false);
  EXPECT_EQ(RowText(screen, 2, 1, 21), "╒═╡ ◄IDO/NODELIST/ ╞╕");
  DrawWindowFrame(console, 8, 1, 2, 21, 6, "FIDO/NODELIST/", 3, 0, false);
  EXPECT_EQ(RowText(screen, 2, 1, 21), "╒═╡ FIDO/NODELIST/ ╞╕");
  EXPECT_EQ(FitTitle("abc", 1, 6), "");
  EXPECT_EQ(FitTitle("abc", 1, 8), "\x11");
}

TEST(WindowsTest, DimAndActivateRedrawTheFrameWithTheirTitleColours) {
  platform::Screen screen;
  platform::Console console(&screen);
  RegionBuffer buffer;
  OpenWindow(console, buffer, 26, 10, 54, 16, 3, 0, 8, "Menu", true);
  console.GotoXY(2, 2);
  console.Write("item");
  DimWindowFrame(console, buffer, 26, 10, 54, 16, 8, 0, 8, "Menu", true);
  const std::map<uint8_t, char> legend = {
      {0x08, 'd'}, {0x07, 'g'}, {0x03, 'f'}, {0x1E, 't'}};
  EXPECT_EQ(RowAttrs(screen, 10, 26, 36, legend), "ddd" "gggggg" "dd");
  EXPECT_EQ(RowAttrs(screen, 13, 26, 26, legend), "d");
  EXPECT_EQ(titleForeground, 14);
  EXPECT_EQ(titleBackground, 1);
  EXPECT_EQ(RowText(screen, 12, 27, 31), " item");  // the interior is left alone

  ActivateWindowFrame(console, buffer, 26, 10, 54, 16, 3, 0, 8, "Menu", true);
  EXPECT_EQ(RowAttrs(screen, 10, 26, 36, legend), "fff" "tttttt" "ff");
  EXPECT_EQ(console.WindowLeft(), 27);
  EXPECT_EQ(console.WindowBottom(), 15);

  // A new title redraws the top edge only.
  screen.SetChar(26, 11, 'x');
  RetitleWindow(console, buffer, 26, 10, 54, 16, 3, 0, 8, "", true);
  EXPECT_EQ(RowText(screen, 10, 26, 54), "╒═══════════════════════════╕");
  EXPECT_EQ(screen.Char(26, 11), 'x');
  EXPECT_EQ(console.WindowLeft(), 27);
}

}  // namespace
}  // namespace tarvo
