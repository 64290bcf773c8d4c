/*
 * Turns stretches of the screen grid into strings that tests can compare, and fills the grid with
 * a varied pattern.
 */
#include "testing/tui_test_util.h"

#include "platform/cp437.h"

namespace tarvo {

std::string RowText(const platform::Screen& screen, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) platform::AppendCp437AsUtf8(screen.Char(c, row), &out);
  return out;
}

std::string RowAttrs(const platform::Screen& screen, int row, int from, int to,
                     const std::map<uint8_t, char>& legend) {
  std::string out;
  for (int c = from; c <= to; ++c) {
    auto it = legend.find(screen.Attr(c, row));
    out.push_back(it == legend.end() ? '?' : it->second);
  }
  return out;
}

void FillDistinct(platform::Screen& screen) {
  for (int r = 1; r <= platform::kScreenRows; ++r) {
    for (int c = 1; c <= platform::kScreenColumns; ++c) {
      // Characters stay printable, from '!' to 'z'. Cells (2,1) and (1,2) share the character '$',
      // but their attributes are 17 and 13.
      screen.SetCell(c, r, static_cast<uint8_t>('!' + (c + r) % 90),
                     static_cast<uint8_t>((c * 7 + r * 3) & 0xFF));
    }
  }
}

}  // namespace tarvo
