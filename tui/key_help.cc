/*
 * Sizes a centred window to a list of text lines, shows it and blocks until Esc, then puts back
 * what it covered and changed. The lines come from the caller: the functions at the end each build
 * one fixed list on first use and return a reference to it from then on. Console state is read
 * before the window opens and set again after it closes, so the caller can carry on drawing where
 * it was.
 */
#include "tui/key_help.h"

#include <algorithm>

#include "tui/attributes.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {

namespace {

constexpr char kClosing[] = "Esc closes this window";

}  // namespace

void ShowKeyHelp(platform::Console& console, platform::KeySource& keys, MouseState* mouse,
                 const std::vector<std::string>& lines) {
  size_t width = sizeof(kClosing) - 1;
  for (const std::string& line : lines) width = std::max(width, line.size());
  // Longer lines are clipped to this width when written.
  width = std::min<size_t>(width, platform::kScreenColumns - 6);
  const int inner = static_cast<int>(width) + 2;
  // Two rows beyond the lines: a blank one and the closing text. At the cap, the last lines are
  // dropped, never the closing text.
  const int height = std::min(static_cast<int>(lines.size()) + 2, platform::kScreenRows - 4);
  WindowFrame frame;
  // The seven menu lines, at most 38 characters wide, give inner 40 and height 9: columns 20 to
  // 61, rows 8 to 18.
  frame.left = (platform::kScreenColumns - inner - 2) / 2 + 1;
  frame.right = frame.left + inner + 1;
  frame.top = (platform::kScreenRows - height - 2) / 2 + 1;
  frame.bottom = frame.top + height + 1;
  frame.title = "Keys";

  const WindowRect before{console.WindowLeft(), console.WindowTop(), console.WindowRight(),
                          console.WindowBottom()};
  const uint8_t attr = console.TextAttr();
  int column = 0, row = 0;
  uint8_t start = 0, end = 0;
  // Read before HideCursor, or the hidden shape would be the one restored.
  GetCursor(console, &column, &row, &start, &end);
  HideCursor(console);

  RegionBuffer buffer;
  OpenWindow(console, buffer, frame);
  const WindowRect interior = frame.Interior();
  auto put = [&](int r, const std::string& text, uint8_t fg) {
    WriteAt(console.screen(), interior.left + 1, interior.top + r - 1, MakeAttr(fg, 0),
            std::string_view(text).substr(0, width));
  };
  // The lines, a blank row, the way out.
  for (int i = 0; i < height - 2 && i < static_cast<int>(lines.size()); ++i) {
    put(i + 1, lines[static_cast<size_t>(i)], 7);
  }
  put(height, kClosing, 14);
  for (;;) {
    // Mouse input is taken here too, so clicks made over the help don't reach the caller later.
    const UserInput input = ReadInput(keys, mouse);
    if (input.kind == UserInput::Kind::kKey && input.key.IsChar(platform::kKeyEsc)) break;
  }
  CloseWindow(console, buffer);

  console.Window(before.left, before.top, before.right, before.bottom);
  console.SetTextAttr(attr);
  // Set after the window, so that changing the window can't displace it.
  SetCursorPos(console, column, row);
  SetCursorShape(console, start, end);
}

const std::vector<std::string>& MenuKeyHelp() {
  static const std::vector<std::string> lines = {
      "Up, Down      the row above, below",
      "Home, PgUp    the first row",
      "End, PgDn     the last row",
      "Enter         open the row",
      "Esc           leave",
      "Mouse: a click selects a row, a second",
      "click on it opens it; the wheel moves",
  };
  return lines;
}

const std::vector<std::string>& PickerKeyHelp() {
  // A wrapped description is an entry of its own, indented 14 blanks to stay in the second column.
  static const std::vector<std::string> lines = {
      "Arrows        the file beside, above, below",
      "PgUp, PgDn    a page up, down",
      "Home, End     the first, last file (of the",
      "              row when names only)",
      "Ctrl+Home/End the first, last file",
      "Space         names only / details",
      "Enter         open the file",
      "Esc           leave",
      "Mouse: a click selects a file, a second click",
      "on it opens it; the wheel moves; right: leave",
  };
  return lines;
}

const std::vector<std::string>& FieldKeyHelp() {
  static const std::vector<std::string> lines = {
      "Left, Right   a character back, on",
      "Ctrl+Arrows   a word back, on",
      "Home, End     the start, the end",
      "Bksp, Del     delete a character",
      "Ctrl+End      blank the rest",
      "Ins           insert or overwrite",
      "Ctrl+P        a colour code",
      "Enter         keep the value",
      "Esc           put the old value back",
  };
  return lines;
}

}  // namespace tarvo
