// Shows the console's grid as a stream of lines: each row once it is
// completed (the cursor left it by a line end or a wrap, it is scrolled
// away, or the program ends), in order, trailing blanks removed. Without
// terminal capabilities the stream is a plain UTF-8 transcript; with them
// each cell's colours are set and the row still being written is shown
// as it grows.
#ifndef TARVO_PLATFORM_LINE_RENDERER_H_
#define TARVO_PLATFORM_LINE_RENDERER_H_

#include <array>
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
};

using OutputSink = std::function<void(std::string_view)>;

class LineRenderer : public ConsoleObserver {
 public:
  // terminal == nullptr: plain transcript.
  LineRenderer(const Screen* screen, OutputSink sink, const TerminalStrings* terminal);

  void RowCompleted(int row) override;
  void BeforeScroll(int top, int bottom) override;
  void BeforeClear() override;
  void Changed(int column, int row) override;

  // Shows the rows not shown yet that hold anything, and leaves the
  // terminal in its default attributes.
  void Finish();

 private:
  // The row as output bytes, without a line end.
  std::string RenderRow(int row) const;
  // Last column that shows anything; 0 for an empty row.
  int VisibleEnd(int row) const;
  void ShowRowsThrough(int row);

  const Screen* screen_;
  OutputSink sink_;
  const TerminalStrings* terminal_;
  int shown_ = 0;               // rows 1..shown_ are in the output
  bool partialOnTerminal_ = false;  // row shown_ + 1 is on the terminal's line
};

}  // namespace platform

#endif  // TARVO_PLATFORM_LINE_RENDERER_H_
