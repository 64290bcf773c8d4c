#include "tui/windows.h"

#include <algorithm>

#include "tui/attributes.h"

namespace tarvo {

namespace {

constexpr uint8_t kTitleLeftEnd = 0xB5;   // the title block: B5h, a space,
constexpr uint8_t kTitleRightEnd = 0xC6;  // the title, a space, C6h
constexpr uint8_t kTriangle = 0x11;

void WholeScreen(platform::Console& console) {
  console.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
}

// Frame characters go straight into the cell in the current attribute:
// the same as a console write there, except that a corner in the bottom
// right cell of the screen cannot scroll it.
void PutCell(platform::Console& console, int col, int row, uint8_t ch) {
  console.screen().SetCell(col, row, ch, console.TextAttr());
}

void PutRun(platform::Console& console, int from, int to, int row, uint8_t ch) {
  for (int c = from; c <= to; ++c) PutCell(console, c, row, ch);
}

void WriteChar(platform::Console& console, uint8_t ch) {
  const char c = static_cast<char>(ch);
  console.Write(std::string_view(&c, 1));
}

// The top edge's line around the title block, which covers columns
// left + 2 to left + length + 5.
void DrawTopLine(platform::Console& console, const FrameChars& chars, int left, int top,
                 int right, const std::string& title) {
  PutRun(console, left + 1, std::min(left + 1, right - 1), top, chars.horizontal);
  if (title.empty()) PutRun(console, left + 2, std::min(left + 5, right - 1), top, chars.horizontal);
  PutRun(console, left + static_cast<int>(title.size()) + 6, right - 1, top, chars.horizontal);
}

void DrawTitle(platform::Console& console, int left, int top, const std::string& title,
               uint8_t fg, uint8_t bg, const TitleColors& titleColors) {
  if (title.empty()) return;
  console.GotoXY(left + 2, top);
  SetTextColor(console, fg);
  WriteChar(console, kTitleLeftEnd);
  SetColors(console, titleColors.titleForeground, titleColors.titleBackground);
  console.Write(" " + title + " ");
  SetColors(console, fg, bg);
  WriteChar(console, kTitleRightEnd);
}

void SetFrameWindow(platform::Console& console, const WindowFrame& frame) {
  if (frame.style <= 0) {
    console.Window(frame.left, frame.top, frame.right, frame.bottom);
  } else {
    const WindowRect interior = frame.Interior();
    console.Window(interior.left, interior.top, interior.right, interior.bottom);
  }
}

// The whole frame, or with topEdgeOnly its top edge alone (corners, line
// and title), leaving sides, bottom and shadow as they are.
void DrawFrame(platform::Console& console, const WindowFrame& frame,
               const TitleColors& titleColors, bool topEdgeOnly) {
  platform::Screen& screen = console.screen();
  const int left = frame.left, top = frame.top, right = frame.right, bottom = frame.bottom;
  const bool shadow = frame.shadow && !topEdgeOnly;
  const std::string title = FitTitle(frame.title, left, right);
  WholeScreen(console);
  SetTextBackground(console, frame.bg);
  const FrameChars chars = FrameStyleChars(frame.style);
  SetTextColor(console, frame.fg);

  PutCell(console, left, top, chars.topLeft);
  PutCell(console, right, top, chars.topRight);
  if (!topEdgeOnly) {
    PutCell(console, left, bottom, chars.bottomLeft);
    PutCell(console, right, bottom, chars.bottomRight);
    if (shadow) screen.SetAttr(right + 1, bottom, kShadowAttribute);
  }
  DrawTopLine(console, chars, left, top, right, title);
  if (!topEdgeOnly) {
    PutRun(console, left + 1, right - 1, bottom, chars.horizontal);
    for (int r = top + 1; r <= bottom - 1; ++r) {
      PutCell(console, left, r, chars.vertical);
      PutCell(console, right, r, chars.vertical);
      if (shadow) screen.SetAttr(right + 1, r, kShadowAttribute);
    }
    console.GotoXY(left + 1, bottom + 1);
    if (shadow) {
      for (int c = left + 1; c <= right + 1; ++c) screen.SetAttr(c, bottom + 1, kShadowAttribute);
    }
  }
  DrawTitle(console, left, top, title, frame.fg, frame.bg, titleColors);
  SetFrameWindow(console, frame);
}

}  // namespace

FrameChars FrameStyleChars(int16_t style) {
  switch (style) {
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4};
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD};
    case 3: return {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0};
    case 4: return {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1};
    case 5: return {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2};
    case 6: return {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB};
    case 7: return {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4};
    case 8: return {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD};
    default: return {' ', ' ', ' ', ' ', ' ', ' '};
  }
}

std::string FitTitle(const std::string& title, int left, int right) {
  const int room = right - left - 6;
  if (static_cast<int>(title.size()) <= room) return title;
  if (room < 1) return std::string();
  std::string fitted(1, static_cast<char>(kTriangle));
  fitted += title.substr(title.size() - static_cast<size_t>(room - 1));
  return fitted;
}

void OpenWindow(platform::Console& console, RegionBuffer& buffer, const WindowFrame& frame) {
  SaveRegion(console, buffer, {frame.left, frame.top, frame.right + 1, frame.bottom + 1});
  console.Window(frame.left, frame.top, frame.right, frame.bottom);
  SetColors(console, frame.fg, frame.bg);
  console.ClearScreen();
  DrawWindowFrame(console, frame);
}

void CloseWindow(platform::Console& console, const RegionBuffer& buffer) {
  RestoreRegion(console, buffer);
}

void DrawWindowFrame(platform::Console& console, const WindowFrame& frame) {
  DrawFrame(console, frame, TitleColors{14, 1}, false);
}

void DrawTitledFrame(platform::Console& console, const WindowFrame& frame,
                     const TitleColors& titleColors) {
  DrawFrame(console, frame, titleColors, false);
}

void DrawTitleEdge(platform::Console& console, const WindowFrame& frame,
                   const TitleColors& titleColors) {
  DrawFrame(console, frame, titleColors, true);
}

void DimWindowFrame(platform::Console& console, const WindowFrame& frame) {
  console.Window(frame.left, frame.top, frame.right, frame.bottom);
  SetColors(console, frame.fg, frame.bg);
  DrawTitledFrame(console, frame, TitleColors{7, 0});
}

void ActivateWindowFrame(platform::Console& console, const WindowFrame& frame) {
  console.Window(frame.left, frame.top, frame.right, frame.bottom);
  SetColors(console, frame.fg, frame.bg);
  DrawTitledFrame(console, frame, TitleColors{14, 1});
}

void RetitleWindow(platform::Console& console, const WindowFrame& frame) {
  console.Window(frame.left, frame.top, frame.right, frame.bottom);
  SetColors(console, frame.fg, frame.bg);
  DrawTitleEdge(console, frame, TitleColors{14, 1});
}

}  // namespace tarvo
