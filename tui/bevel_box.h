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

}  // namespace tarvo

#endif  // TARVO_TUI_BEVEL_BOX_H_
