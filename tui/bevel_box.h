// The raised or sunk single-line panel with a drop shadow that both
// programs open with.
#ifndef TARVO_TUI_BEVEL_BOX_H_
#define TARVO_TUI_BEVEL_BOX_H_

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace tarvo {

// One panel. Coordinates are 1-based screen positions. Style 1 is a plain
// box, style 2 (any value above 1) adds a caption row below the bottom
// edge; values below 1 draw style 1. The top and left edges are drawn in
// topLeftColor, the right and bottom ones in bottomRightColor (colours are
// used as bytes).
struct BevelBox {
  int16_t left = 1;
  int16_t top = 1;
  int16_t right = 1;
  int16_t bottom = 1;
  int16_t style = 1;
  int16_t background = 0;
  int16_t topLeftColor = 0;
  int16_t bottomRightColor = 0;
  std::string caption{};  // style 2 only
};

// The console's window must be the whole screen. The shadow changes only
// attribute bytes of the grid, right of and below the box.
void DrawBevelBox(platform::Console& console, const BevelBox& box);

// The banner both programs open with: a plain box in cyan across the top
// of the screen from row 1 to bottom, and in it the two lines (the
// program's name and the copyright) in bright white from column 3 of row 2.
// The cursor is left after the second line, in those colours.
void DrawBanner(platform::Console& console, int16_t bottom, const std::string& title,
                const std::string& notice);

}  // namespace tarvo

#endif  // TARVO_TUI_BEVEL_BOX_H_
