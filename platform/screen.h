// The 80 x 25 text screen as the PC had it: a grid of cells, each a code
// page 437 character byte followed by an attribute byte. Every drawing
// routine works on this grid; renderers only read it.
#ifndef TARVO_PLATFORM_SCREEN_H_
#define TARVO_PLATFORM_SCREEN_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr uint8_t kDefaultAttribute = 0x07;  // light grey on black

class Screen {
 public:
  Screen();

  // Columns and rows count from 1. Reads outside the grid answer a blank in
  // the default attribute; writes outside it are ignored, as the cell
  // simply does not exist.
  uint8_t Char(int column, int row) const;
  uint8_t Attr(int column, int row) const;
  void SetChar(int column, int row, uint8_t ch);
  void SetAttr(int column, int row, uint8_t attr);
  void SetCell(int column, int row, uint8_t ch, uint8_t attr);

  // Row-major image: row r, column c at (r - 1) * 160 + (c - 1) * 2.
  const uint8_t* Bytes() const { return cells_.data(); }
  uint8_t* Bytes() { return cells_.data(); }

  // The text cursor's shape as the PC's video service takes it: start scan
  // line in the high byte, end scan line in the low one; bit 13 (2000h)
  // hides the cursor. The console owns its position.
  uint16_t CursorShape() const { return cursorShape_; }
  void SetCursorShape(uint16_t shape) { cursorShape_ = shape; }
  bool CursorHidden() const { return (cursorShape_ & 0x2000) != 0; }

  static bool Contains(int column, int row) {
    return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
  }

 private:
  static size_t Offset(int column, int row) {
    return static_cast<size_t>(row - 1) * (kScreenColumns * 2) +
           static_cast<size_t>(column - 1) * 2;
  }

  std::array<uint8_t, kScreenColumns * kScreenRows * 2> cells_;
  uint16_t cursorShape_ = 0x0607;  // the colour adapter's underline
};

// True for a cell that shows nothing but its background: a blank or NUL.
inline bool IsBlankChar(uint8_t ch) { return ch == ' ' || ch == 0; }

}  // namespace platform

#endif  // TARVO_PLATFORM_SCREEN_H_
