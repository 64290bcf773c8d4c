#include "tui/menu.h"

#include "tui/attributes.h"
#include "tui/key_help.h"

namespace tarvo {
namespace {

void SetInterior(platform::Console& console, const WindowRect& w) {
  console.Window(w.left, w.top, w.right, w.bottom);
}

void WriteLabel(platform::Console& console, const std::vector<MenuItem>& items, int item,
                uint8_t fg, uint8_t bg) {
  console.GotoXY(2, item + 1);
  SetColors(console, fg, bg);
  console.Write(items[static_cast<size_t>(item - 1)].label);
}

bool Skipped(int item, const MenuHooks& hooks) { return hooks.skip && hooks.skip(item); }

// The next item in direction step (+1 or -1), passing over the skipped
// ones, wrapping around or stopping at the ends; the selection stays when
// there is none.
int Step(int selection, int step, int count, const MenuHooks& hooks, bool wrap) {
  int item = selection;
  for (int tries = 0; tries < count; ++tries) {
    item += step;
    if (!wrap && (item < 1 || item > count)) return selection;
    if (item < 1) item = count;
    if (item > count) item = 1;
    if (!Skipped(item, hooks)) return item;
  }
  return selection;
}

// The first item from the top (step 1) or the bottom (-1) that is not
// skipped; the selection stays when every item is.
int EndItem(int selection, int step, int count, const MenuHooks& hooks) {
  for (int item = step > 0 ? 1 : count; item >= 1 && item <= count; item += step) {
    if (!Skipped(item, hooks)) return item;
  }
  return selection;
}

// The item whose row holds the cell, 0 for none: item i is on row i + 1 of
// the interior, across its whole width.
int ItemAt(int column, int row, int count, const WindowRect& interior) {
  if (column < interior.left || column > interior.right) return 0;
  const int item = row - interior.top;
  return item >= 1 && item <= count ? item : 0;
}

}  // namespace

void WriteHelpLine(platform::Console& console, const std::string& help,
                   const WindowRect& interior) {
  console.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  console.GotoXY(1, platform::kScreenRows);
  SetColors(console, 14, 0);
  console.ClearToEndOfLine();
  console.Write("Esc");
  SetTextColor(console, 7);
  console.Write("=Exit ");
  SetTextColor(console, 14);
  console.Write(help);
  SetInterior(console, interior);
}

void VerticalMenu(platform::Console& console, platform::KeySource& keys,
                  const std::vector<MenuItem>& items, const WindowRect& interior,
                  const MenuHooks& hooks, MouseState* mouse) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return;
  SetInterior(console, interior);
  for (int i = 1; i <= count; ++i) {
    WriteLabel(console, items, i, hooks.labelForeground ? hooks.labelForeground(i) : 7, 0);
  }
  int selection = 1;
  std::string notice;
  for (;;) {
    // An action may leave another window set; the bar belongs to ours.
    SetInterior(console, interior);
    WriteLabel(console, items, selection, 15, 1);
    WriteHelpLine(console, notice.empty() ? items[static_cast<size_t>(selection - 1)].help : notice,
                  interior);

    const UserInput input = ReadInput(keys, mouse);
    if (!notice.empty()) {
      // It was about the last edit: the next key ends it.
      notice.clear();
      WriteHelpLine(console, items[static_cast<size_t>(selection - 1)].help, interior);
    }
    int next = selection;
    bool act = false;
    switch (input.kind) {
      case UserInput::Kind::kKey:
        if (input.key.IsChar(platform::kKeyEnter)) act = true;
        if (input.key.IsChar(platform::kKeyEsc)) return;
        // Other characters and pastes do nothing in a menu.
        if (input.key.kind != platform::Key::Kind::kExtended) break;
        switch (input.key.scanCode) {
          case platform::kScanUp:
          case platform::kScanDown:
            next = Step(selection, input.key.scanCode == platform::kScanUp ? -1 : 1, count, hooks,
                        true);
            break;
          case platform::kScanHome:
          case platform::kScanPgUp:
            next = EndItem(selection, 1, count, hooks);
            break;
          case platform::kScanEnd:
          case platform::kScanPgDn:
            next = EndItem(selection, -1, count, hooks);
            break;
          case platform::kScanF1:
            ShowKeyHelp(console, keys, mouse, MenuKeyHelp());
            break;
          default:
            break;
        }
        break;
      case UserInput::Kind::kClick: {
        const int item = ItemAt(input.column, input.row, count, interior);
        if (item == 0 || Skipped(item, hooks)) break;  // outside the rows: nothing
        if (item == selection) {
          act = true;
        } else {
          next = item;
        }
        break;
      }
      case UserInput::Kind::kWheelUp:
      case UserInput::Kind::kWheelDown:
        next = Step(selection, input.kind == UserInput::Kind::kWheelUp ? -1 : 1, count, hooks,
                    false);
        break;
      case UserInput::Kind::kRightClick:
        break;
    }
    if (next != selection) {
      WriteLabel(console, items, selection, 7, 0);
      selection = next;
    }
    if (act && hooks.action) {
      hooks.action(selection);
      if (hooks.notice) notice = hooks.notice();
      // Clicks made while the action's windows read no mouse (a message, a
      // question, a field) are not meant for this menu.
      if (mouse != nullptr) DiscardMouseReports(*mouse);
    }
  }
}

}  // namespace tarvo
