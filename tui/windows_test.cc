#include "tui/windows.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "testing/tui_test_util.h"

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
      const WindowFrame frame{.left = 10, .top = 5, .right = 23, .bottom = 8, .style = c.style,
                              .fg = 3, .bg = 0, .shadow = shadow};
      OpenWindow(console, buffer, frame);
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
      WindowFrame titled = frame;
      titled.title = "Ab";
      DrawWindowFrame(console, titled);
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
  OpenWindow(console, outer,
             {.left = 26, .top = 10, .right = 54, .bottom = 16, .title = "Tarvo Main Menu"});
  const platform::Screen withOuter = screen;
  OpenWindow(console, inner,
             {.left = 5, .top = 8, .right = 76, .bottom = 20, .title = "About Tarvo"});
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
  // The toolkit's own window: style 8 in 3 on 0 with a shadow.
  OpenWindow(console, buffer,
             {.left = 26, .top = 10, .right = 54, .bottom = 16, .title = "Tarvo Main Menu"});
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
  auto titled = [](const char* title) {
    return WindowFrame{.left = 1, .top = 2, .right = 21, .bottom = 6, .title = title,
                       .shadow = false};
  };
  DrawWindowFrame(console, titled("/HOME/FIDO/NODELIST/"));
  EXPECT_EQ(RowText(screen, 2, 1, 21), "╒═╡ ◄IDO/NODELIST/ ╞╕");
  DrawWindowFrame(console, titled("/FIDO/NODELIST/"));
  EXPECT_EQ(RowText(screen, 2, 1, 21), "╒═╡ ◄IDO/NODELIST/ ╞╕");
  DrawWindowFrame(console, titled("FIDO/NODELIST/"));
  EXPECT_EQ(RowText(screen, 2, 1, 21), "╒═╡ FIDO/NODELIST/ ╞╕");
  EXPECT_EQ(FitTitle("abc", 1, 6), "");
  EXPECT_EQ(FitTitle("abc", 1, 8), "\x11");
}

TEST(WindowsTest, DimAndActivateRedrawTheFrameWithTheirTitleColours) {
  platform::Screen screen;
  platform::Console console(&screen);
  RegionBuffer buffer;
  const WindowFrame menu{.left = 26, .top = 10, .right = 54, .bottom = 16, .title = "Menu"};
  OpenWindow(console, buffer, menu);
  console.GotoXY(2, 2);
  console.Write("item");
  WindowFrame dimmed = menu;
  dimmed.fg = 8;
  DimWindowFrame(console, dimmed);
  const std::map<uint8_t, char> legend = {
      {0x08, 'd'}, {0x07, 'g'}, {0x03, 'f'}, {0x1E, 't'}};
  EXPECT_EQ(RowAttrs(screen, 10, 26, 36, legend), "ddd" "gggggg" "dd");
  EXPECT_EQ(RowAttrs(screen, 13, 26, 26, legend), "d");
  EXPECT_EQ(RowText(screen, 12, 27, 31), " item");  // the interior is left alone

  ActivateWindowFrame(console, menu);
  EXPECT_EQ(RowAttrs(screen, 10, 26, 36, legend), "fff" "tttttt" "ff");
  EXPECT_EQ(console.WindowLeft(), 27);
  EXPECT_EQ(console.WindowBottom(), 15);

  // A new title redraws the top edge only.
  screen.SetChar(26, 11, 'x');
  WindowFrame untitled = menu;
  untitled.title.clear();
  RetitleWindow(console, untitled);
  EXPECT_EQ(RowText(screen, 10, 26, 54), "╒═══════════════════════════╕");
  EXPECT_EQ(screen.Char(26, 11), 'x');
  EXPECT_EQ(console.WindowLeft(), 27);
}

}  // namespace
}  // namespace tarvo
