#include "platform/console.h"

namespace platform {

Console::Console(Screen* screen) : screen_(screen) {}

void Console::Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  column_ = left_;
  row_ = top_;
}

void Console::GotoXY(int column, int row) {
  const int x = left_ + column - 1;
  const int y = top_ + row - 1;
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  column_ = x;
  row_ = y;
}

void Console::SetCursor(int column, int row) {
  if (!Screen::Contains(column, row)) return;
  column_ = column;
  row_ = row;
}

void Console::Write(std::string_view text) {
  for (char c : text) Put(static_cast<uint8_t>(c));
  if (observer_ != nullptr) observer_->Changed(column_, row_);
}

void Console::WriteLine(std::string_view text) {
  for (char c : text) Put(static_cast<uint8_t>(c));
  Put('\r');
  Put('\n');
  if (observer_ != nullptr) observer_->Changed(column_, row_);
}

void Console::Put(uint8_t ch) {
  switch (ch) {
    case '\r':
      column_ = left_;
      return;
    case '\n':
      LineFeed();
      return;
    case 0x08:
      if (column_ > left_) --column_;
      return;
    case 0x07:
      return;
    default:
      break;
  }
  screen_->SetCell(column_, row_, ch, textAttr_);
  if (column_ < right_) {
    ++column_;
  } else {
    column_ = left_;
    // Only a wrap across the whole screen width continues one line of text.
    LineFeed(left_ == 1 && right_ == kScreenColumns);
  }
}

void Console::LineFeed(bool wrapped) {
  if (observer_ != nullptr) {
    if (wrapped) {
      observer_->RowWrapped(row_);
    } else {
      observer_->RowCompleted(row_);
    }
  }
  if (row_ < bottom_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void Console::ScrollUp() {
  if (observer_ != nullptr) observer_->BeforeScroll(top_, bottom_);
  for (int r = top_; r < bottom_; ++r) {
    for (int c = left_; c <= right_; ++c) {
      screen_->SetCell(c, r, screen_->Char(c, r + 1), screen_->Attr(c, r + 1));
    }
  }
  for (int c = left_; c <= right_; ++c) screen_->SetCell(c, bottom_, ' ', textAttr_);
}

void Console::ClearScreen() {
  if (observer_ != nullptr) observer_->BeforeClear();
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = left_; c <= right_; ++c) screen_->SetCell(c, r, ' ', textAttr_);
  }
  column_ = left_;
  row_ = top_;
  if (observer_ != nullptr) observer_->Changed(column_, row_);
}

void Console::ClearToEndOfLine() {
  for (int c = column_; c <= right_; ++c) screen_->SetCell(c, row_, ' ', textAttr_);
  if (observer_ != nullptr) observer_->Changed(column_, row_);
}

}  // namespace platform
