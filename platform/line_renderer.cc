#include "platform/line_renderer.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"

namespace platform {

LineRenderer::LineRenderer(const Screen* screen, OutputSink sink, const TerminalStrings* terminal,
                           bool ascii)
    : screen_(screen), sink_(std::move(sink)), terminal_(terminal), ascii_(ascii) {
  if (terminal_ != nullptr) {
    const int usable = terminal_->width - (terminal_->wrapsAtLastColumn ? 1 : 0);
    width_ = std::clamp(usable, 1, kScreenColumns);
  }
}

void LineRenderer::AppendGlyph(uint8_t ch, std::string* out) const {
  if (ascii_) {
    out->push_back(Cp437AsAscii(ch));
  } else {
    AppendCp437AsUtf8(ch, out);
  }
}

int LineRenderer::VisibleEnd(int row) const {
  for (int c = kScreenColumns; c >= 1; --c) {
    if (!IsBlankChar(screen_->Char(c, row))) return c;
    // On a terminal a coloured background is visible too.
    if (terminal_ != nullptr && (screen_->Attr(c, row) & 0x70) != 0) return c;
  }
  return 0;
}

std::string LineRenderer::PlainRow(int row) const {
  std::string out;
  // The blanks at the end of a wrapped row are inside the line.
  const int end = wrapped_[static_cast<size_t>(row)] ? kScreenColumns : VisibleEnd(row);
  for (int c = 1; c <= end; ++c) AppendGlyph(screen_->Char(c, row), &out);
  return out;
}

std::string LineRenderer::UpdateLine(int row) {
  std::string out;
  if (!partialOnTerminal_) {
    // A fresh line: whatever the terminal had there goes.
    out += terminal_->reset;
    out += terminal_->clearToEol;
    partialOnTerminal_ = true;
    lineEnd_ = 0;
    cursor_ = 1;
    currentAttr_ = kDefaultAttribute;
  }
  const int end = std::min(VisibleEnd(row), width_);
  if (end < lineEnd_) {
    // The row shows less than before: clear the rest of the line (all of
    // it where the cursor cannot be put there).
    const std::string& move = terminal_->toColumn[static_cast<size_t>(end + 1)];
    out += move.empty() ? "\r" : move;
    cursor_ = move.empty() ? 1 : end + 1;
    lineEnd_ = move.empty() ? 0 : end;
    out += terminal_->reset;
    out += terminal_->clearToEol;
    currentAttr_ = kDefaultAttribute;
  }
  for (int c = 1; c <= end; ++c) {
    const uint8_t ch = screen_->Char(c, row);
    const uint8_t attr = screen_->Attr(c, row);
    const uint16_t cell = static_cast<uint16_t>(ch | attr << 8);
    if (c <= lineEnd_ && lineCells_[static_cast<size_t>(c)] == cell) continue;
    if (cursor_ != c) {
      const std::string& move = terminal_->toColumn[static_cast<size_t>(c)];
      if (move.empty()) {
        // No way to move right: the line is written again from its start.
        out += '\r';
        cursor_ = 1;
        lineEnd_ = 0;
        c = 0;
        continue;
      }
      out += move;
    }
    if (attr != currentAttr_) {
      out += terminal_->attribute[attr];
      currentAttr_ = attr;
    }
    AppendGlyph(ch, &out);
    lineCells_[static_cast<size_t>(c)] = cell;
    cursor_ = c + 1;
    lineEnd_ = std::max(lineEnd_, c);
  }
  return out;
}

void LineRenderer::ShowRowsThrough(int row) {
  row = std::min(row, kScreenRows);
  if (row <= shown_) return;
  std::string out;
  for (int r = shown_ + 1; r <= row; ++r) {
    if (terminal_ != nullptr) {
      out += UpdateLine(r);
      out += terminal_->reset;
      out += '\n';
      partialOnTerminal_ = false;
    } else {
      out += PlainRow(r);
      lineOpen_ = wrapped_[static_cast<size_t>(r)];
      if (!lineOpen_) out += '\n';
    }
  }
  shown_ = row;
  sink_(out);
}

void LineRenderer::RowCompleted(int row) { ShowRowsThrough(row); }

void LineRenderer::RowWrapped(int row) {
  if (terminal_ == nullptr && row >= 1 && row <= kScreenRows) {
    wrapped_[static_cast<size_t>(row)] = true;
  }
  ShowRowsThrough(row);
}

void LineRenderer::BeforeScroll(int top, int bottom) {
  ShowRowsThrough(top);
  // The shown rows of the window move up with it; the new bottom row is blank.
  if (shown_ >= top) shown_ = std::min(shown_, bottom) - 1;
  for (int r = top; r < bottom; ++r) {
    wrapped_[static_cast<size_t>(r)] = wrapped_[static_cast<size_t>(r) + 1];
  }
  wrapped_[static_cast<size_t>(bottom)] = false;
}

int LineRenderer::LastRowToShow() const {
  for (int r = kScreenRows; r > shown_; --r) {
    if (VisibleEnd(r) > 0) return r;
  }
  // A row drawn and then blanked still has its line on the terminal.
  return partialOnTerminal_ ? shown_ + 1 : shown_;
}

void LineRenderer::BeforeClear() {
  ShowRowsThrough(LastRowToShow());
  if (lineOpen_) sink_("\n");
  lineOpen_ = false;
  wrapped_.fill(false);
  shown_ = 0;
}

void LineRenderer::Changed(int /*column*/, int row) {
  // A progress text without its line end yet: show it on the terminal as
  // it grows, once every row above it is out.
  if (terminal_ == nullptr || row != shown_ + 1) return;
  if (VisibleEnd(row) == 0 && !partialOnTerminal_) return;
  const std::string out = UpdateLine(row);
  if (!out.empty()) sink_(out);
}

void LineRenderer::Finish() {
  ShowRowsThrough(LastRowToShow());
  if (lineOpen_) sink_("\n");
  lineOpen_ = false;
  if (terminal_ != nullptr) sink_(terminal_->reset);
}

}  // namespace platform
