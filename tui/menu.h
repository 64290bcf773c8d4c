// The vertical menu of the setup program's screens: labels in a column
// with a highlight bar, a help line on the bottom screen row, Up and Down
// with wrap-around, Home and PgUp to the first row, End and PgDn to the
// last, Enter to act, Esc to leave and F1 for a window of these keys. With
// a mouse a click selects the row under it and a second click on the
// selected row acts as Enter; the wheel moves the bar.
#ifndef TARVO_TUI_MENU_H_
#define TARVO_TUI_MENU_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/mouse.h"
#include "tui/windows.h"

namespace tarvo {

struct MenuItem {
  std::string label;
  std::string help;
};

struct MenuHooks {
  // Enter on item (counted from 1). The menu carries on afterwards with
  // the same item selected.
  std::function<void(int item)> action;
  // Asked after each action: a text the help line shows in place of the
  // item's help until the next key (why a value was refused); empty for
  // none.
  std::function<std::string()> notice;
  // Items for which this answers true are passed over by Up and Down.
  std::function<bool(int item)> skip;
  // Foreground of an item's label when it is first written (7 unless
  // told otherwise; the label is on black).
  std::function<uint8_t(int item)> labelForeground;
};

// interior: the menu window's interior, in absolute screen positions.
// Item i is on row i + 1 of it from column 2; the selection starts at
// item 1. Returns when Esc is pressed. mouse may be nullptr (keys only).
void VerticalMenu(platform::Console& console, platform::KeySource& keys,
                  const std::vector<MenuItem>& items, const WindowRect& interior,
                  const MenuHooks& hooks, MouseState* mouse = nullptr);

// "Esc=Exit " and the help text on row 25; the console window is set to
// interior afterwards.
void WriteHelpLine(platform::Console& console, const std::string& help,
                   const WindowRect& interior);

}  // namespace tarvo

#endif  // TARVO_TUI_MENU_H_
