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

// The title colours of DrawTitledFrame and DrawTitleEdge; 14 on 1 except
// while DimWindowFrame draws.
extern uint8_t titleForeground;
extern uint8_t titleBackground;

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

// Coordinates are 1-based screen positions of the outer frame. The buffer
// must live until the matching CloseWindow. Afterwards the console window
// is the interior; the cursor is where the frame drawing left it.
void OpenWindow(platform::Console& console, RegionBuffer& buffer, int left, int top, int right,
                int bottom, uint8_t fg, uint8_t bg, int16_t style, const std::string& title,
                bool shadow);
// Afterwards the console window is the whole screen, colours 14 on 0.
void CloseWindow(platform::Console& console, const RegionBuffer& buffer);

// The frame with its title in 14 on 1.
void DrawWindowFrame(platform::Console& console, int16_t style, int left, int top, int right,
                     int bottom, const std::string& title, uint8_t fg, uint8_t bg, bool shadow);
// The frame with its title in titleForeground on titleBackground.
void DrawTitledFrame(platform::Console& console, int16_t style, int left, int top, int right,
                     int bottom, const std::string& title, uint8_t fg, uint8_t bg, bool shadow);
// Only the top edge (corners, line and title); sides, bottom and shadow
// stay as they are.
void DrawTitleEdge(platform::Console& console, int16_t style, int left, int top, int right,
                   int bottom, const std::string& title, uint8_t fg, uint8_t bg);

// Redraws the frame of a window that handed control to one opened over it
// (the setup program passes fg 8), its title in 7 on 0.
void DimWindowFrame(platform::Console& console, const RegionBuffer& buffer, int left, int top,
                    int right, int bottom, uint8_t fg, uint8_t bg, int16_t style,
                    const std::string& title, bool shadow);
// Redraws the frame of a window that has control again, title in 14 on 1;
// the console window is its interior afterwards.
void ActivateWindowFrame(platform::Console& console, const RegionBuffer& buffer, int left,
                         int top, int right, int bottom, uint8_t fg, uint8_t bg, int16_t style,
                         const std::string& title, bool shadow);
// A new title on the top edge (the file picker shows its path there).
void RetitleWindow(platform::Console& console, const RegionBuffer& buffer, int left, int top,
                   int right, int bottom, uint8_t fg, uint8_t bg, int16_t style,
                   const std::string& title, bool shadow);

}  // namespace tarvo

#endif  // TARVO_TUI_WINDOWS_H_
