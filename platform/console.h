// The text console over the screen grid: a window, a cursor inside it, the
// current text attribute, and writes that wrap and scroll inside the window
// as the PC console did.
#ifndef TARVO_PLATFORM_CONSOLE_H_
#define TARVO_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace platform {

// Told what the console does to the grid, so a renderer can show it.
// Rows are absolute screen rows.
class ConsoleObserver {
 public:
  virtual ~ConsoleObserver() = default;
  // The cursor left the row through a line end.
  virtual void RowCompleted(int row) = 0;
  // The console wrapped a full-width row by itself (no line end was
  // written): the text goes on in the next row.
  virtual void RowWrapped(int row) { RowCompleted(row); }
  // Rows top..bottom are about to move up by one (the top one goes).
  virtual void BeforeScroll(int top, int bottom) = 0;
  // The window is about to be cleared.
  virtual void BeforeClear() = 0;
  // A write has ended; the cursor is at (column, row).
  virtual void Changed(int column, int row) = 0;
};

class Console {
 public:
  explicit Console(Screen* screen);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void SetObserver(ConsoleObserver* observer) { observer_ = observer; }

  Screen& screen() { return *screen_; }
  const Screen& screen() const { return *screen_; }

  // Absolute corners; an invalid window is ignored. The cursor goes home.
  void Window(int left, int top, int right, int bottom);
  // Relative to the window; a position outside it is ignored.
  void GotoXY(int column, int row);
  int WhereX() const { return column_ - left_ + 1; }
  int WhereY() const { return row_ - top_ + 1; }

  // The cursor and the window in absolute screen positions. SetCursor may
  // place the cursor outside the window, as the video service could; a
  // position outside the screen is ignored.
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  void SetCursor(int column, int row);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }

  uint8_t TextAttr() const { return textAttr_; }
  void SetTextAttr(uint8_t attr) { textAttr_ = attr; }

  // Bytes are code page 437 characters; CR, LF, BS and BEL act as on the
  // PC console, every other byte is shown as its glyph.
  void Write(std::string_view text);
  // The text, then CR LF.
  void WriteLine(std::string_view text = {});

  // Fills the window with blanks in the current attribute; cursor home.
  void ClearScreen();
  // Blanks from the cursor to the window's right edge.
  void ClearToEndOfLine();

 private:
  void Put(uint8_t ch);
  void LineFeed(bool wrapped = false);
  void ScrollUp();

  Screen* screen_;
  ConsoleObserver* observer_ = nullptr;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int column_ = 1, row_ = 1;  // absolute
  uint8_t textAttr_ = kDefaultAttribute;
};

}  // namespace platform

#endif  // TARVO_PLATFORM_CONSOLE_H_
