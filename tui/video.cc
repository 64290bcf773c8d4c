#include "tui/video.h"

#include <algorithm>
#include <cstring>

#include "tui/attributes.h"

namespace tarvo {

namespace {

constexpr int kGridCells = platform::kScreenColumns * platform::kScreenRows;

}  // namespace

// The terminal stands in for a colour adapter of 25 rows that needs no
// retrace wait.
VideoState InitVideo() { return VideoState{}; }

uint8_t MakeAttr(uint8_t fg, uint8_t bg) {
  return static_cast<uint8_t>((static_cast<unsigned>(bg) * 16u + fg) & 0xFFu);
}

std::string RepeatChar(int count, char ch) {
  const unsigned n = static_cast<unsigned>(count) & 0xFFu;
  return std::string(n > platform::kScreenColumns ? 1 : n, ch);
}

void WriteAt(platform::Screen& screen, int col, int row, uint8_t attr, std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), platform::kScreenColumns);
  const long start = static_cast<long>(row - 1) * platform::kScreenColumns + (col - 1);
  uint8_t* grid = screen.Bytes();
  for (size_t i = 0; i < n; ++i) {
    const long cell = start + static_cast<long>(i);
    if (cell < 0) continue;
    if (cell >= kGridCells) break;
    grid[cell * 2] = static_cast<uint8_t>(text[i]);
    grid[cell * 2 + 1] = attr;
  }
}

void WriteColored(platform::Screen& screen, int col, int row, uint8_t fg, uint8_t bg,
                  std::string_view text) {
  WriteAt(screen, col, row, MakeAttr(fg, bg), text);
}

void ClearBlock(platform::Screen& screen, const WindowRect& block, uint8_t fg, uint8_t bg) {
  const int left = block.left, top = block.top, bottom = block.bottom;
  const int right = std::min(block.right, platform::kScreenColumns);
  if (right < left) return;
  const std::string blanks = RepeatChar(right - left + 1, ' ');
  for (int row = top; row <= bottom; ++row) WriteAt(screen, left, row, MakeAttr(fg, bg), blanks);
}

void CopyFromScreen(const platform::Screen& screen, uint8_t* destination, int count) {
  const int n = std::clamp(count, 0, kGridCells);
  std::memcpy(destination, screen.Bytes(), static_cast<size_t>(n) * 2);
}

void CopyToScreen(const uint8_t* source, platform::Screen& screen, int count) {
  const int n = std::clamp(count, 0, kGridCells);
  std::memcpy(screen.Bytes(), source, static_cast<size_t>(n) * 2);
}

void SaveRegion(platform::Console& console, RegionBuffer& buffer, const WindowRect& region) {
  const int left = std::clamp(region.left, 1, platform::kScreenColumns);
  const int top = std::clamp(region.top, 1, platform::kScreenRows);
  const int right = std::clamp(region.right, 1, platform::kScreenColumns);
  const int bottom = std::clamp(region.bottom, 1, platform::kScreenRows);
  uint8_t* corners = buffer.bytes.data() + RegionBuffer::kCellBytes;
  corners[0] = static_cast<uint8_t>(left);
  corners[1] = static_cast<uint8_t>(top);
  corners[2] = static_cast<uint8_t>(right);
  corners[3] = static_cast<uint8_t>(bottom);
  const platform::Screen& screen = console.screen();
  size_t at = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      buffer.bytes[at++] = screen.Char(c, r);
      buffer.bytes[at++] = screen.Attr(c, r);
    }
  }
}

void RestoreRegion(platform::Console& console, const RegionBuffer& buffer) {
  const RegionBuffer saved = buffer;  // the caller's buffer may be reused at once
  console.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  SetColors(console, 14, 0);
  const uint8_t* corners = saved.bytes.data() + RegionBuffer::kCellBytes;
  const int left = corners[0], top = corners[1], right = corners[2], bottom = corners[3];
  // A buffer never filled by SaveRegion may hold any corners: stay in it.
  size_t at = 0;
  platform::Screen& screen = console.screen();
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (at + 2 > RegionBuffer::kCellBytes) return;
      screen.SetCell(c, r, saved.bytes[at], saved.bytes[at + 1]);
      at += 2;
    }
  }
}

void GetCursor(const platform::Console& console, int* col, int* row, uint8_t* startLine,
               uint8_t* endLine) {
  *col = console.CursorColumn();
  *row = console.CursorRow();
  const uint16_t shape = console.screen().CursorShape();
  *startLine = static_cast<uint8_t>((shape >> 8) & 0x0F);
  *endLine = static_cast<uint8_t>(shape & 0x0F);
}

void SetCursorPos(platform::Console& console, int col, int row) { console.SetCursor(col, row); }

void SetCursorShape(platform::Console& console, uint8_t startLine, uint8_t endLine) {
  const uint16_t shape =
      startLine == 0 && endLine == 0 ? 0x2000 : static_cast<uint16_t>(startLine * 256u + endLine);
  console.screen().SetCursorShape(shape);
}

void InsertCursor(platform::Console& console, const VideoState& video) {
  if (video.colorAdapter) {
    SetCursorShape(console, 4, 7);
  } else {
    SetCursorShape(console, 8, 13);
  }
}

void OverwriteCursor(platform::Console& console, const VideoState& video) {
  if (video.colorAdapter) {
    SetCursorShape(console, 6, 7);
  } else {
    SetCursorShape(console, 12, 13);
  }
}

void HideCursor(platform::Console& console) { SetCursorShape(console, 0, 0); }

void ShowCursor(platform::Console& console, bool visible) {
  console.screen().SetCursorShape(visible ? 0x0607 : 0x2000);
}

}  // namespace tarvo
