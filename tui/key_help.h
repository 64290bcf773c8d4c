// F1's window: the keys of the place where F1 was pressed, in a small
// window over it until Esc. The console (its window, colours and cursor)
// is as it was afterwards.
#ifndef TARVO_TUI_KEY_HELP_H_
#define TARVO_TUI_KEY_HELP_H_

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/mouse.h"

namespace tarvo {

// Each line a key and what it does there. mouse may be nullptr; its
// reports while the window is open act on nothing.
void ShowKeyHelp(platform::Console& console, platform::KeySource& keys, MouseState* mouse,
                 const std::vector<std::string>& lines);

// The lines of the menus and screens' lists, of the file picker and of a
// value being typed.
const std::vector<std::string>& MenuKeyHelp();
const std::vector<std::string>& PickerKeyHelp();
const std::vector<std::string>& FieldKeyHelp();

}  // namespace tarvo

#endif  // TARVO_TUI_KEY_HELP_H_
