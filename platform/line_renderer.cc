#include "platform/line_renderer.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"

namespace platform {

LineRenderer::LineRenderer(const Screen* screen, OutputSink sink, const TerminalStrings* terminal)
    : screen_(screen), sink_(std::move(sink)), terminal_(terminal) {}

int LineRenderer::VisibleEnd(int row) const {
  for (int c = kScreenColumns; c >= 1; --c) {
    if (!IsBlankChar(screen_->Char(c, row))) return c;
    // On a terminal a coloured background is visible too.
    if (terminal_ != nullptr && (screen_->Attr(c, row) & 0x70) != 0) return c;
  }
  return 0;
}

std::string LineRenderer::RenderRow(int row) const {
  std::string out;
  const int end = VisibleEnd(row);
  int current = -1;
  for (int c = 1; c <= end; ++c) {
    if (terminal_ != nullptr) {
      const uint8_t attr = screen_->Attr(c, row);
      if (attr != current) {
        out += terminal_->attribute[attr];
        current = attr;
      }
    }
    AppendCp437AsUtf8(screen_->Char(c, row), &out);
  }
  if (terminal_ != nullptr) {
    out += terminal_->reset;
    out += terminal_->clearToEol;
  }
  return out;
}

void LineRenderer::ShowRowsThrough(int row) {
  row = std::min(row, kScreenRows);
  if (row <= shown_) return;
  std::string out;
  for (int r = shown_ + 1; r <= row; ++r) {
    if (partialOnTerminal_) {
      out += '\r';
      partialOnTerminal_ = false;
    }
    out += RenderRow(r);
    out += '\n';
  }
  shown_ = row;
  sink_(out);
}

void LineRenderer::RowCompleted(int row) { ShowRowsThrough(row); }

void LineRenderer::BeforeScroll(int top, int bottom) {
  ShowRowsThrough(top);
  // The shown rows of the window move up with it; the new bottom row is blank.
  if (shown_ >= top) shown_ = std::min(shown_, bottom) - 1;
}

void LineRenderer::BeforeClear() {
  int last = 0;
  for (int r = kScreenRows; r > shown_; --r) {
    if (VisibleEnd(r) > 0) {
      last = r;
      break;
    }
  }
  ShowRowsThrough(last);
  if (partialOnTerminal_) {
    sink_("\n");
    partialOnTerminal_ = false;
  }
  shown_ = 0;
}

void LineRenderer::Changed(int /*column*/, int row) {
  // A progress text without its line end yet: show it on the terminal as
  // it grows, once every row above it is out.
  if (terminal_ == nullptr || row != shown_ + 1) return;
  if (VisibleEnd(row) == 0 && !partialOnTerminal_) return;
  sink_("\r" + RenderRow(row));
  partialOnTerminal_ = true;
}

void LineRenderer::Finish() {
  int last = shown_;
  for (int r = kScreenRows; r > shown_; --r) {
    if (VisibleEnd(r) > 0) {
      last = r;
      break;
    }
  }
  ShowRowsThrough(last);
  if (partialOnTerminal_) {
    // A blank row was last drawn over: end its line.
    sink_("\r\n");
    partialOnTerminal_ = false;
  }
  if (terminal_ != nullptr) sink_(terminal_->reset);
}

}  // namespace platform
