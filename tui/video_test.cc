#include "tui/video.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

TEST(VideoTest, WriteAtTakesAtMost80CellsAndDropsWhatFallsOffTheGrid) {
  platform::Screen screen;
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('A' + i % 26));
  WriteAt(screen, 1, 3, 0x1E, hundred);
  EXPECT_EQ(RowText(screen, 3), hundred.substr(0, 80));
  EXPECT_EQ(RowText(screen, 4), std::string(80, ' '));
  EXPECT_EQ(screen.Attr(80, 3), 0x1E);
  EXPECT_EQ(screen.Attr(1, 4), platform::kDefaultAttribute);

  // Past column 80 the text goes on in the next row; past the last cell
  // it is dropped.
  WriteAt(screen, 78, 5, 0x07, "abcde");
  EXPECT_EQ(RowText(screen, 5, 78, 80), "abc");
  EXPECT_EQ(RowText(screen, 6, 1, 3), "de ");
  WriteAt(screen, 77, 25, 0x4F, "0123456789");
  EXPECT_EQ(RowText(screen, 25, 77, 80), "0123");
  WriteAt(screen, 1, 26, 0x4F, "beyond");
  WriteAt(screen, -3, 1, 0x4F, "xxxxyz");
  EXPECT_EQ(RowText(screen, 1, 1, 3), "yz ");
}

TEST(VideoTest, RepeatCharUsesTheLowByteAndGivesOneCharAbove80) {
  struct Case {
    int count;
    size_t length;
  } cases[] = {{0, 0}, {1, 1}, {80, 80}, {81, 1}, {255, 1}, {256, 0}, {256 + 3, 3}, {-1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(RepeatChar(c.count, '-'), std::string(c.length, '-')) << c.count;
  }
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  EXPECT_EQ(MakeAttr(7 + 128, 0), 0x87);  // blink from the foreground
  EXPECT_EQ(MakeAttr(15, 31), 0xFF);
}

TEST(VideoTest, ClearBlockStopsAtColumn80) {
  platform::Screen screen;
  FillDistinct(screen);
  platform::Screen before = screen;
  ClearBlock(screen, {70, 2, 90, 3}, 15, 1);
  for (int r = 2; r <= 3; ++r) {
    EXPECT_EQ(RowText(screen, r, 70, 80), std::string(11, ' '));
    EXPECT_EQ(RowAttrs(screen, r, 70, 80, {{0x1F, 'w'}}), std::string(11, 'w'));
    EXPECT_EQ(screen.Char(69, r), before.Char(69, r));
  }
  // Row 4 would have caught a spill from row 3's blanks.
  EXPECT_EQ(0, std::memcmp(screen.Bytes() + 3 * 160, before.Bytes() + 3 * 160, 22 * 160));
  // Nothing for an empty block.
  ClearBlock(screen, {10, 6, 20, 5}, 0, 0);
  ClearBlock(screen, {10, 8, 8, 8}, 0, 0);
  EXPECT_EQ(0, std::memcmp(screen.Bytes() + 3 * 160, before.Bytes() + 3 * 160, 22 * 160));
}

TEST(VideoTest, SavedScreenComesBackExactlyWithWholeWindowAndYellowOnBlack) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  std::vector<uint8_t> before(screen.Bytes(), screen.Bytes() + 4000);

  RegionBuffer buffer;
  SaveRegion(console, buffer, {1, 1, 80, 25});
  EXPECT_EQ(0, std::memcmp(buffer.bytes.data(), before.data(), 4000));
  EXPECT_EQ(buffer.bytes[4000], 1);
  EXPECT_EQ(buffer.bytes[4001], 1);
  EXPECT_EQ(buffer.bytes[4002], 80);
  EXPECT_EQ(buffer.bytes[4003], 25);

  console.Window(10, 5, 30, 12);
  console.SetTextAttr(0x31);
  console.ClearScreen();
  ClearBlock(screen, {1, 20, 80, 25}, 0, 4);
  RestoreRegion(console, buffer);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.data(), 4000));
  EXPECT_EQ(console.WindowLeft(), 1);
  EXPECT_EQ(console.WindowTop(), 1);
  EXPECT_EQ(console.WindowRight(), 80);
  EXPECT_EQ(console.WindowBottom(), 25);
  EXPECT_EQ(console.TextAttr(), 0x0E);
}

TEST(VideoTest, RegionsArePackedRowByRowAndLimitedToTheGrid) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  RegionBuffer buffer;
  SaveRegion(console, buffer, {3, 2, 5, 3});
  const uint8_t expected[] = {screen.Char(3, 2), screen.Attr(3, 2), screen.Char(4, 2),
                              screen.Attr(4, 2), screen.Char(5, 2), screen.Attr(5, 2),
                              screen.Char(3, 3), screen.Attr(3, 3)};
  EXPECT_EQ(0, std::memcmp(buffer.bytes.data(), expected, sizeof expected));

  // A window's shadow column and row past the grid.
  SaveRegion(console, buffer, {60, 20, 81, 26});
  EXPECT_EQ(buffer.bytes[4002], 80);
  EXPECT_EQ(buffer.bytes[4003], 25);
  const platform::Screen saved = screen;
  ClearBlock(screen, {60, 20, 80, 25}, 0, 0);
  RestoreRegion(console, buffer);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), saved.Bytes(), 4000));

  // Corners no SaveRegion wrote: cells outside the grid are dropped, and
  // no more cells are written than the buffer holds.
  const platform::Screen before = screen;
  RegionBuffer junk;
  junk.bytes.fill(0xFF);
  RestoreRegion(console, junk);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.Bytes(), 4000));
  RegionBuffer tall;
  for (size_t i = 0; i < RegionBuffer::kCellBytes; ++i) tall.bytes[i] = static_cast<uint8_t>(i * 7);
  const uint8_t corners[] = {1, 1, 80, 200};  // 200 rows: 16,000 cells asked for
  std::copy(corners, corners + 4, tall.bytes.begin() + RegionBuffer::kCellBytes);
  RestoreRegion(console, tall);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), tall.bytes.data(), 4000));
}

TEST(VideoTest, WholeScreenCopiesRoundTrip) {
  platform::Screen screen;
  FillDistinct(screen);
  std::vector<uint8_t> copy(4000);
  CopyFromScreen(screen, copy.data(), 5000);  // no more than the grid
  platform::Screen other;
  CopyToScreen(copy.data(), other, 2000);
  EXPECT_EQ(0, std::memcmp(other.Bytes(), screen.Bytes(), 4000));
}

TEST(VideoTest, CursorShapesOnColourAndMonochromeAdapters) {
  platform::Screen screen;
  platform::Console console(&screen);
  auto hide = [](platform::Console& c, const VideoState&) { HideCursor(c); };
  struct Case {
    bool color;
    void (*set)(platform::Console&, const VideoState&);
    uint16_t shape;
  } cases[] = {
      {true, InsertCursor, 0x0407},  {true, OverwriteCursor, 0x0607},
      {false, InsertCursor, 0x080D}, {false, OverwriteCursor, 0x0C0D},
      {true, hide, 0x2000},
  };
  for (const Case& c : cases) {
    VideoState video;
    video.colorAdapter = c.color;
    c.set(console, video);
    EXPECT_EQ(screen.CursorShape(), c.shape) << c.color;
  }
  // The terminal is a colour text display of the VGA class, 25 rows: no
  // retrace to wait for, and the colour adapter's cursor shapes.
  const VideoState found = InitVideo();
  EXPECT_TRUE(found.colorAdapter);
  EXPECT_FALSE(found.snowCheck);
  EXPECT_EQ(found.screenRows, 25);
  InsertCursor(console, found);
  EXPECT_EQ(screen.CursorShape(), 0x0407);
  OverwriteCursor(console, found);
  EXPECT_EQ(screen.CursorShape(), 0x0607);

  ShowCursor(console, false);
  EXPECT_TRUE(screen.CursorHidden());
  ShowCursor(console, true);
  EXPECT_FALSE(screen.CursorHidden());
  SetCursorShape(console, 4, 7);
  console.Window(10, 10, 20, 20);
  SetCursorPos(console, 5, 3);  // absolute, outside the window
  int col = 0, row = 0;
  uint8_t start = 0, end = 0;
  GetCursor(console, &col, &row, &start, &end);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
}

}  // namespace
}  // namespace tarvo
