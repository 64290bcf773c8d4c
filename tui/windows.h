// Pop-up windows: each saves the cells it covers (its shadow included),
// clears its area, draws a frame with a title and a drop shadow, and
// narrows the console window to its interior. Windows close in reverse
// order of opening, each putting its saved cells back.
#ifndef TARVO_TUI_WINDOWS_H_
#define TARVO_TUI_WINDOWS_H_

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "tui/video.h"

namespace tarvo {

// A window's frame: its outer edges, the characters of its style, the
// title on its top edge, its colours and whether it casts a shadow. The
// defaults are the toolkit's own windows: style 8 in 3 on 0 (cyan on
// black) with a shadow.
struct WindowFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  int16_t style = 8;
  std::string title{};
  uint8_t fg = 3, bg = 0;
  bool shadow = true;

  // The console window the frame leaves set.
  WindowRect Interior() const { return {left + 1, top + 1, right - 1, bottom - 1}; }
};

// The colours of a title on the top edge.
struct TitleColors {
  uint8_t titleForeground = 14;
  uint8_t titleBackground = 1;
};

// The six code page 437 characters of a frame style (1-8; any other style
// is blanks). Style 8, single vertical and double horizontal lines, is the
// one the setup program uses.
struct FrameChars {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
};
FrameChars FrameStyleChars(int16_t style);

// The title as it fits on the top edge between left and right: a title
// too long for it becomes a triangle (11h) and its last characters.
std::string FitTitle(const std::string& title, int left, int right);

// The buffer must live until the matching CloseWindow. Afterwards the
// console window is the interior (the whole frame for a style of 0 or
// less); the cursor is where the frame drawing left it.
void OpenWindow(platform::Console& console, RegionBuffer& buffer, const WindowFrame& frame);
// Afterwards the console window is the whole screen, colours 14 on 0.
void CloseWindow(platform::Console& console, const RegionBuffer& buffer);

// The frame with its title in 14 on 1.
void DrawWindowFrame(platform::Console& console, const WindowFrame& frame);
// The frame with its title in the colours given.
void DrawTitledFrame(platform::Console& console, const WindowFrame& frame,
                     const TitleColors& titleColors);
// Only the top edge (corners, line and title); sides, bottom and shadow
// stay as they are.
void DrawTitleEdge(platform::Console& console, const WindowFrame& frame,
                   const TitleColors& titleColors);

// Redraws the frame of a window that handed control to one opened over it
// (the setup program draws it in 8 on 0), its title in 7 on 0.
void DimWindowFrame(platform::Console& console, const WindowFrame& frame);
// Redraws the frame of a window that has control again, title in 14 on 1;
// the console window is its interior afterwards.
void ActivateWindowFrame(platform::Console& console, const WindowFrame& frame);
// A new title on the top edge (the file picker shows its path there).
void RetitleWindow(platform::Console& console, const WindowFrame& frame);

}  // namespace tarvo

#endif  // TARVO_TUI_WINDOWS_H_
