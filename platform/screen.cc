#include "platform/screen.h"

namespace platform {

Screen::Screen() {
  for (size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = kDefaultAttribute;
  }
}

uint8_t Screen::Char(int column, int row) const {
  return Contains(column, row) ? cells_[Offset(column, row)] : ' ';
}

uint8_t Screen::Attr(int column, int row) const {
  return Contains(column, row) ? cells_[Offset(column, row) + 1] : kDefaultAttribute;
}

void Screen::SetChar(int column, int row, uint8_t ch) {
  if (Contains(column, row)) cells_[Offset(column, row)] = ch;
}

void Screen::SetAttr(int column, int row, uint8_t attr) {
  if (Contains(column, row)) cells_[Offset(column, row) + 1] = attr;
}

void Screen::SetCell(int column, int row, uint8_t ch, uint8_t attr) {
  if (!Contains(column, row)) return;
  cells_[Offset(column, row)] = ch;
  cells_[Offset(column, row) + 1] = attr;
}

}  // namespace platform
