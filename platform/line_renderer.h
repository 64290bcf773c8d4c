// Shows the console's grid as a stream of lines: each row once it is
// completed (the cursor left it by a line end or a wrap, it is scrolled
// away, or the program ends), in order, trailing blanks removed. Without
// terminal capabilities the stream is a plain UTF-8 transcript of logical
// lines: a row the console wrapped by itself goes on in the same line.
// With them each cell's colours are set, rows are clipped at the
// terminal's width, and the row still being written is shown as it grows,
// each changed cell sent once. In a locale that is not UTF-8 the PC's
// glyphs are shown as ASCII stand-ins instead.
#ifndef TARVO_PLATFORM_LINE_RENDERER_H_
#define TARVO_PLATFORM_LINE_RENDERER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/screen.h"

namespace platform {

// Control strings of a colour terminal, prepared once.
struct TerminalStrings {
  std::array<std::string, 256> attribute;  // sets all of one attribute byte
  std::string reset;                       // back to the terminal's default
  std::string clearToEol;
  // Moves the cursor to column c (1-based) of its line; empty when the
  // terminal has no way to (column 1 is always "\r").
  std::array<std::string, kScreenColumns + 1> toColumn;
  int width = kScreenColumns;  // columns of the terminal
  // The terminal moves to the next line as soon as its last column is
  // written (automatic margins without the delayed wrap): that column is
  // left unused, or every full row would be followed by an empty one.
  bool wrapsAtLastColumn = false;
};

using OutputSink = std::function<void(std::string_view)>;

class LineRenderer : public ConsoleObserver {
 public:
  // terminal == nullptr: plain transcript. ascii: the glyphs outside ASCII
  // as their stand-ins (Cp437AsAscii), for a locale that is not UTF-8.
  LineRenderer(const Screen* screen, OutputSink sink, const TerminalStrings* terminal,
               bool ascii = false);

  void RowCompleted(int row) override;
  void RowWrapped(int row) override;
  void BeforeScroll(int top, int bottom) override;
  void BeforeClear() override;
  void Changed(int column, int row) override;

  // Shows the rows not shown yet that hold anything, and leaves the
  // terminal in its default attributes.
  void Finish();

 private:
  void AppendGlyph(uint8_t ch, std::string* out) const;
  // Last column that shows anything; 0 for an empty row.
  int VisibleEnd(int row) const;
  // Transcript: the row's characters, a wrapped one with all its columns.
  std::string PlainRow(int row) const;
  // Terminal: what makes the cursor's line show the row, from what it
  // shows already.
  std::string UpdateLine(int row);
  void ShowRowsThrough(int row);
  // The rows that hold anything and are not shown, through the last one.
  int LastRowToShow() const;

  const Screen* screen_;
  OutputSink sink_;
  const TerminalStrings* terminal_;
  bool ascii_;
  int width_ = kScreenColumns;  // columns the terminal shows of a row
  int shown_ = 0;               // rows 1..shown_ are in the output
  // Transcript: row r was wrapped into row r + 1 (index r).
  std::array<bool, kScreenRows + 2> wrapped_{};
  bool lineOpen_ = false;  // the transcript's last line awaits its end
  // Terminal: row shown_ + 1 is on the cursor's line, as far as lineEnd_,
  // each cell as lineCells_ holds it (character, attribute << 8).
  bool partialOnTerminal_ = false;
  std::array<uint16_t, kScreenColumns + 2> lineCells_{};
  int lineEnd_ = 0;
  int cursor_ = 1;       // the cursor's column on that line
  int currentAttr_ = 0;  // the attribute the terminal writes with
};

}  // namespace platform

#endif  // TARVO_PLATFORM_LINE_RENDERER_H_
