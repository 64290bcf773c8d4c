#include "tui/bevel_box.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Columns 1..width of rows 1..rows: characters with the box codes drawn as
// + - |, and attributes as letters from a legend.
std::vector<std::string> Chars(const platform::Screen& s, int width, int rows) {
  std::vector<std::string> out;
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 1; c <= width; ++c) {
      const uint8_t ch = s.Char(c, r);
      line.push_back(ch == 0xDA || ch == 0xBF || ch == 0xC0 || ch == 0xD9 ? '+'
                     : ch == 0xC4                                        ? '-'
                     : ch == 0xB3                                        ? '|'
                                                  : static_cast<char>(ch));
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> Attrs(const platform::Screen& s, int width, int rows,
                               const std::string& legend, const std::vector<uint8_t>& values) {
  std::vector<std::string> out;
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 1; c <= width; ++c) {
      char mark = '?';
      for (size_t i = 0; i < values.size(); ++i) {
        if (s.Attr(c, r) == values[i]) mark = legend[i];
      }
      line.push_back(mark);
    }
    out.push_back(line);
  }
  return out;
}

TEST(BevelBoxTest, CaptionBoxHasEdgesCaptionRowAndShadow) {
  platform::Screen screen;
  platform::Console console(&screen);
  DrawBevelBox(console, {.left = 2, .top = 2, .right = 7, .bottom = 6, .style = 2,
                         .background = 1, .topLeftColor = 15, .bottomRightColor = 0,
                         .caption = "ab"});
  EXPECT_EQ(Chars(screen, 9, 7), (std::vector<std::string>{
                                     "         ",
                                     " +----+  ",
                                     " |    |  ",
                                     " |    |  ",
                                     " +----+  ",
                                     "   ab    ",
                                     "         ",
                                 }));
  // T top-left colour (15 on 1), B bottom-right colour (0 on 1), c caption
  // (8 on 1), s shadow, . untouched.
  EXPECT_EQ(Attrs(screen, 9, 7, "TBcs.", {0x1F, 0x10, 0x18, 0x08, 0x07}),
            (std::vector<std::string>{
                ".........",
                ".TTTTTB..",
                ".TTTTTBs.",
                ".TTTTTBs.",
                ".TBBBBBs.",
                ".TTccTTs.",
                "..ssssss.",
            }));
  EXPECT_EQ(console.TextAttr(), 0x17);
}

TEST(BevelBoxTest, ReportBannerLeavesRowsForTextAndShadowsColumn79AndRow6) {
  platform::Screen screen;
  platform::Console console(&screen);
  DrawBevelBox(console, {.left = 1, .top = 1, .right = 78, .bottom = 5, .style = 1,
                         .background = 3, .topLeftColor = 0, .bottomRightColor = 11});
  EXPECT_EQ(screen.Char(1, 1), 0xDA);
  EXPECT_EQ(screen.Char(78, 1), 0xBF);
  EXPECT_EQ(screen.Attr(78, 1), 0x3B);
  EXPECT_EQ(screen.Attr(79, 1), 0x07);
  for (int r = 2; r <= 4; ++r) {
    EXPECT_EQ(screen.Char(1, r), 0xB3);
    EXPECT_EQ(screen.Attr(1, r), 0x30);
    EXPECT_EQ(screen.Char(77, r), ' ');
    EXPECT_EQ(screen.Attr(77, r), 0x30);
    EXPECT_EQ(screen.Attr(78, r), 0x3B);
  }
  EXPECT_EQ(screen.Char(1, 5), 0xC0);
  EXPECT_EQ(screen.Char(78, 5), 0xD9);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(screen.Attr(79, r), 0x08) << r;
  EXPECT_EQ(screen.Attr(1, 6), 0x07);
  for (int c = 2; c <= 79; ++c) EXPECT_EQ(screen.Attr(c, 6), 0x08) << c;
  EXPECT_EQ(screen.Attr(80, 6), 0x07);
}

TEST(BevelBoxTest, NarrowAndFlatBoxesAreCornersOnly) {
  platform::Screen screen;
  platform::Console console(&screen);
  DrawBevelBox(console, {.left = 1, .top = 1, .right = 2, .bottom = 2, .style = 1,
                         .background = 0, .topLeftColor = 7, .bottomRightColor = 7});
  EXPECT_EQ(Chars(screen, 3, 3), (std::vector<std::string>{"++ ", "++ ", "   "}));
}

TEST(BevelBoxTest, OddRoomPutsTheCaptionOneColumnLeft) {
  platform::Screen screen;
  platform::Console console(&screen);
  // w = 20, n = 5
  DrawBevelBox(console, {.left = 10, .top = 1, .right = 29, .bottom = 4, .style = 2,
                         .background = 1, .topLeftColor = 15, .bottomRightColor = 0,
                         .caption = "Title"});
  EXPECT_EQ(screen.Char(16, 4), 'T');
  EXPECT_EQ(screen.Char(15, 4), ' ');
}

}  // namespace
}  // namespace tarvo
