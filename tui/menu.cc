#include "tui/menu.h"

#include "tui/attributes.h"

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

// The next item in direction step (+1 or -1), wrapping around and passing
// over the skipped ones; the selection stays when every other is skipped.
int Step(int selection, int step, int count, const MenuHooks& hooks) {
  int item = selection;
  for (int tries = 0; tries < count; ++tries) {
    item += step;
    if (item < 1) item = count;
    if (item > count) item = 1;
    if (!hooks.skip || !hooks.skip(item)) return item;
  }
  return selection;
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
                  const MenuHooks& hooks) {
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

    const uint8_t key = keys.ReadKey();
    if (!notice.empty()) {
      // It was about the last edit: the next key ends it.
      notice.clear();
      WriteHelpLine(console, items[static_cast<size_t>(selection - 1)].help, interior);
    }
    if (key == 0) {
      const uint8_t scan = keys.ReadKey();
      if (scan == platform::kScanUp || scan == platform::kScanDown) {
        WriteLabel(console, items, selection, 7, 0);
        selection = Step(selection, scan == platform::kScanUp ? -1 : 1, count, hooks);
      }
    } else if (key == platform::kKeyEnter) {
      if (hooks.action) hooks.action(selection);
      if (hooks.notice) notice = hooks.notice();
    } else if (key == platform::kKeyEsc) {
      return;
    }
  }
}

}  // namespace tarvo
