#include "platform/console.h"

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string RowText(const Screen& s, int row, int from = 1, int to = kScreenColumns) {
  std::string out;
  for (int c = from; c <= to; ++c) out.push_back(static_cast<char>(s.Char(c, row)));
  return out;
}

TEST(ConsoleTest, WritesWithTheCurrentAttributeAndWrapsAtTheWindowEdge) {
  Screen screen;
  Console console(&screen);
  console.Window(11, 3, 15, 6);
  console.SetTextAttr(0x1E);
  console.Write("abcdefg");
  EXPECT_EQ(RowText(screen, 3, 10, 16), " abcde ");
  EXPECT_EQ(RowText(screen, 4, 10, 16), " fg    ");
  EXPECT_EQ(screen.Attr(11, 3), 0x1E);
  EXPECT_EQ(screen.Attr(16, 3), kDefaultAttribute);
  EXPECT_EQ(console.WhereX(), 3);
  EXPECT_EQ(console.WhereY(), 2);
}

TEST(ConsoleTest, ScrollsOnlyInsideTheWindow) {
  Screen screen;
  Console console(&screen);
  screen.SetChar(1, 2, 'L');  // outside the window, left of it
  console.Window(2, 2, 4, 3);
  console.WriteLine("ab");
  console.WriteLine("cd");
  console.Write("ef");
  EXPECT_EQ(RowText(screen, 2, 1, 5), "Lcd  ");
  EXPECT_EQ(RowText(screen, 3, 1, 5), " ef  ");
  EXPECT_EQ(console.WhereY(), 2);
}

TEST(ConsoleTest, WritingTheLastCellOfTheWindowScrollsAtOnce) {
  Screen screen;
  Console console(&screen);
  console.GotoXY(80, 25);
  console.Write("x");
  EXPECT_EQ(screen.Char(80, 24), 'x');
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 25);
}

TEST(ConsoleTest, PositionsOutsideTheWindowAreIgnored) {
  Screen screen;
  Console console(&screen);
  console.Window(5, 5, 10, 10);
  console.GotoXY(3, 4);
  console.GotoXY(7, 1);  // column beyond the window
  console.GotoXY(0, 2);
  EXPECT_EQ(console.WhereX(), 3);
  EXPECT_EQ(console.WhereY(), 4);
  console.Window(0, 1, 80, 25);  // invalid: kept
  EXPECT_EQ(console.WhereX(), 3);
}

TEST(ConsoleTest, ClearsScreenAndToEndOfLineWithinTheWindow) {
  Screen screen;
  Console console(&screen);
  console.Write("0123456789");
  console.Window(3, 1, 8, 2);
  console.GotoXY(3, 1);
  console.SetTextAttr(0x40);
  console.ClearToEndOfLine();
  EXPECT_EQ(RowText(screen, 1, 1, 10), "0123    89");
  EXPECT_EQ(screen.Attr(5, 1), 0x40);
  EXPECT_EQ(screen.Attr(4, 1), kDefaultAttribute);
  EXPECT_EQ(screen.Attr(9, 1), kDefaultAttribute);
  console.ClearScreen();
  EXPECT_EQ(RowText(screen, 1, 1, 10), "01      89");
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
}

TEST(ConsoleTest, ControlBytesMoveTheCursorAndOtherBytesAreGlyphs) {
  Screen screen;
  Console console(&screen);
  console.Write("abcd\b\bX\rY\x07\x1b");
  EXPECT_EQ(RowText(screen, 1, 1, 5), "Y\x1b" "Xd ");
}

}  // namespace
}  // namespace platform
