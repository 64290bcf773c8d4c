#include "tui/bevel_box.h"

#include "tui/attributes.h"

namespace tarvo {
namespace {

void WriteChar(platform::Console& console, uint8_t ch) {
  const char c = static_cast<char>(ch);
  console.Write(std::string_view(&c, 1));
}

void WriteRun(platform::Console& console, uint8_t ch, int from, int to) {
  for (int c = from; c <= to; ++c) WriteChar(console, ch);
}

uint8_t Byte(int16_t v) { return static_cast<uint8_t>(v); }

}  // namespace

void DrawBevelBox(platform::Console& console, const BevelBox& box) {
  platform::Screen& screen = console.screen();
  const int l = box.left, t = box.top, r = box.right, b = box.bottom;
  const int16_t style = box.style, background = box.background;
  const int16_t topLeftColor = box.topLeftColor, bottomRightColor = box.bottomRightColor;
  const std::string& caption = box.caption;

  SetTextBackground(console, Byte(background));
  SetTextColor(console, Byte(topLeftColor));
  console.GotoXY(l, t);
  WriteChar(console, 0xDA);
  WriteRun(console, 0xC4, l + 1, r - 1);
  SetTextColor(console, Byte(bottomRightColor));
  WriteChar(console, 0xBF);

  const int lastSideRow = style > 1 ? b - 2 : b - 1;
  for (int row = t + 1; row <= lastSideRow; ++row) {
    console.GotoXY(l, row);
    SetTextColor(console, Byte(topLeftColor));
    SetTextBackground(console, Byte(background));
    WriteChar(console, 0xB3);
    WriteRun(console, ' ', l + 1, r - 1);
    SetTextColor(console, Byte(bottomRightColor));
    WriteChar(console, 0xB3);
    screen.SetAttr(r + 1, row, kShadowAttribute);
  }

  const int edgeRow = lastSideRow + 1;
  console.GotoXY(l, edgeRow);
  SetTextColor(console, Byte(topLeftColor));
  SetTextBackground(console, Byte(background));
  WriteChar(console, 0xC0);
  SetTextColor(console, Byte(bottomRightColor));
  WriteRun(console, 0xC4, l + 1, r - 1);
  WriteChar(console, 0xD9);
  screen.SetAttr(r + 1, edgeRow, kShadowAttribute);

  if (style > 1) {
    console.GotoXY(l, b);
    SetTextColor(console, Byte(topLeftColor));
    SetTextBackground(console, Byte(background));
    WriteRun(console, ' ', l, r);
    screen.SetAttr(r + 1, b, kShadowAttribute);
    SetTextColor(console, kShadowAttribute);
    // C++ division and remainder truncate toward zero, as the layout wants.
    const int w = r - l + 1;
    const int n = static_cast<int>(caption.size());
    console.GotoXY(l + (w - n) / 2 - (w - n) % 2, b);
    console.Write(caption);
    SetTextColor(console, kShadowAttribute);
  }

  for (int c = l + 1; c <= r + 1; ++c) screen.SetAttr(c, b + 1, kShadowAttribute);
  SetTextColor(console, 7);
}

void DrawBanner(platform::Console& console, int16_t bottom, const std::string& title,
                const std::string& notice) {
  DrawBevelBox(console, {.left = 1, .top = 1, .right = 78, .bottom = bottom, .style = 1,
                         .background = 3, .topLeftColor = 0, .bottomRightColor = 11});
  console.GotoXY(3, 2);
  SetColors(console, 15, 3);
  console.Write(title);
  console.GotoXY(3, 3);
  console.Write(notice);
}

}  // namespace tarvo
