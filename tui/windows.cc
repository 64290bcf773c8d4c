#include "tui/windows.h"

#include <algorithm>

#include "tui/attributes.h"

namespace tarvo {

uint8_t titleForeground = 14;
uint8_t titleBackground = 1;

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
               uint8_t fg, uint8_t bg, uint8_t titleFg, uint8_t titleBg) {
  if (title.empty()) return;
  console.GotoXY(left + 2, top);
  SetTextColor(console, fg);
  WriteChar(console, kTitleLeftEnd);
  SetColors(console, titleFg, titleBg);
  console.Write(" " + title + " ");
  SetColors(console, fg, bg);
  WriteChar(console, kTitleRightEnd);
}

void SetFrameWindow(platform::Console& console, int16_t style, int left, int top, int right,
                    int bottom) {
  if (style <= 0) {
    console.Window(left, top, right, bottom);
  } else {
    console.Window(left + 1, top + 1, right - 1, bottom - 1);
  }
}

// The whole frame, or with topEdgeOnly its top edge alone (corners, line
// and title), leaving sides, bottom and shadow as they are.
void DrawFrame(platform::Console& console, int16_t style, int left, int top, int right,
               int bottom, const std::string& fullTitle, uint8_t fg, uint8_t bg, bool shadow,
               uint8_t titleFg, uint8_t titleBg, bool topEdgeOnly) {
  platform::Screen& screen = console.screen();
  const std::string title = FitTitle(fullTitle, left, right);
  WholeScreen(console);
  SetTextBackground(console, bg);
  const FrameChars chars = FrameStyleChars(style);
  SetTextColor(console, fg);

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
  DrawTitle(console, left, top, title, fg, bg, titleFg, titleBg);
  SetFrameWindow(console, style, left, top, right, bottom);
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

void OpenWindow(platform::Console& console, RegionBuffer& buffer, int left, int top, int right,
                int bottom, uint8_t fg, uint8_t bg, int16_t style, const std::string& title,
                bool shadow) {
  SaveRegion(console, buffer, left, top, right + 1, bottom + 1);
  console.Window(left, top, right, bottom);
  SetColors(console, fg, bg);
  console.ClearScreen();
  DrawWindowFrame(console, style, left, top, right, bottom, title, fg, bg, shadow);
}

void CloseWindow(platform::Console& console, const RegionBuffer& buffer) {
  RestoreRegion(console, buffer);
}

void DrawWindowFrame(platform::Console& console, int16_t style, int left, int top, int right,
                     int bottom, const std::string& title, uint8_t fg, uint8_t bg, bool shadow) {
  DrawFrame(console, style, left, top, right, bottom, title, fg, bg, shadow, 14, 1, false);
}

void DrawTitledFrame(platform::Console& console, int16_t style, int left, int top, int right,
                     int bottom, const std::string& title, uint8_t fg, uint8_t bg, bool shadow) {
  DrawFrame(console, style, left, top, right, bottom, title, fg, bg, shadow, titleForeground,
            titleBackground, false);
}

void DrawTitleEdge(platform::Console& console, int16_t style, int left, int top, int right,
                   int bottom, const std::string& title, uint8_t fg, uint8_t bg) {
  DrawFrame(console, style, left, top, right, bottom, title, fg, bg, false, titleForeground,
            titleBackground, true);
}

void DimWindowFrame(platform::Console& console, const RegionBuffer& /*buffer*/, int left,
                    int top, int right, int bottom, uint8_t fg, uint8_t bg, int16_t style,
                    const std::string& title, bool shadow) {
  console.Window(left, top, right, bottom);
  SetColors(console, fg, bg);
  titleForeground = 7;
  titleBackground = 0;
  DrawTitledFrame(console, style, left, top, right, bottom, title, fg, bg, shadow);
  titleForeground = 14;
  titleBackground = 1;
}

void ActivateWindowFrame(platform::Console& console, const RegionBuffer& /*buffer*/, int left,
                         int top, int right, int bottom, uint8_t fg, uint8_t bg, int16_t style,
                         const std::string& title, bool shadow) {
  console.Window(left, top, right, bottom);
  SetColors(console, fg, bg);
  titleForeground = 14;
  titleBackground = 1;
  DrawTitledFrame(console, style, left, top, right, bottom, title, fg, bg, shadow);
}

void RetitleWindow(platform::Console& console, const RegionBuffer& /*buffer*/, int left, int top,
                   int right, int bottom, uint8_t fg, uint8_t bg, int16_t style,
                   const std::string& title, bool /*shadow*/) {
  console.Window(left, top, right, bottom);
  SetColors(console, fg, bg);
  DrawTitleEdge(console, style, left, top, right, bottom, title, fg, bg);
}

}  // namespace tarvo
