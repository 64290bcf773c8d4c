// Direct work on the screen grid: cell writes at absolute positions that
// ignore the console's window and cursor, saving and restoring rectangles
// under pop-up windows, whole-screen copies, and the text cursor.
#ifndef TARVO_TUI_VIDEO_H_
#define TARVO_TUI_VIDEO_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/screen.h"

namespace tarvo {

// A rectangle in 1-based screen positions.
struct WindowRect {
  int left, top, right, bottom;
};

// The display as found once at program start by InitVideo; the caller
// keeps it and hands it to what draws. The grid is always the colour text
// buffer and needs no retrace wait; colorAdapter = false is kept for the
// monochrome cursor shapes and colours the toolkit still knows.
struct VideoState {
  bool colorAdapter = true;
  bool snowCheck = false;
  uint8_t screenRows = platform::kScreenRows;
};

VideoState InitVideo();

// (bg * 16 + fg) and FFh: a foreground of 128 or more sets blink.
uint8_t MakeAttr(uint8_t fg, uint8_t bg);
// count copies of ch, from the low byte of count; above 80 a single ch.
std::string RepeatChar(int count, char ch);

// Cells follow one another through the grid, so a text running past
// column 80 goes on at the start of the next row. At most the first 80
// characters are written, and what falls outside the grid is dropped.
void WriteAt(platform::Screen& screen, int col, int row, uint8_t attr, std::string_view text);
void WriteColored(platform::Screen& screen, int col, int row, uint8_t fg, uint8_t bg,
                  std::string_view text);
// Blanks in fg on bg; right is limited to 80. Nothing when top > bottom or
// right < left.
void ClearBlock(platform::Screen& screen, const WindowRect& block, uint8_t fg, uint8_t bg);

// count cells (two bytes each, character then attribute) from the start of
// the grid, or into it; no more than the grid holds.
void CopyFromScreen(const platform::Screen& screen, uint8_t* destination, int count);
void CopyToScreen(const uint8_t* source, platform::Screen& screen, int count);

// A saved rectangle: bytes 0-3999 the cells row by row, packed without
// gaps, bytes 4000-4003 its left, top, right and bottom (1-based).
struct RegionBuffer {
  static constexpr size_t kCellBytes = 4000;
  std::array<uint8_t, kCellBytes + 4> bytes{};
};

// The rectangle is first limited to the grid, so the cells always fit.
void SaveRegion(platform::Console& console, RegionBuffer& buffer, const WindowRect& region);
// Puts the cells back; afterwards the console window is the whole screen
// and the colours are 14 on 0, which callers rely on.
void RestoreRegion(platform::Console& console, const RegionBuffer& buffer);

// The text cursor: absolute position, shape as scan lines (0-15).
void GetCursor(const platform::Console& console, int* col, int* row, uint8_t* startLine,
               uint8_t* endLine);
void SetCursorPos(platform::Console& console, int col, int row);
// Both 0 hides the cursor.
void SetCursorShape(platform::Console& console, uint8_t startLine, uint8_t endLine);
// Lower half block; scan lines 4-7, or 8-13 without a colour adapter.
void InsertCursor(platform::Console& console, const VideoState& video);
// Underline; scan lines 6-7, or 12-13 without a colour adapter.
void OverwriteCursor(platform::Console& console, const VideoState& video);
void HideCursor(platform::Console& console);
void ShowCursor(platform::Console& console, bool visible);

}  // namespace tarvo

#endif  // TARVO_TUI_VIDEO_H_
