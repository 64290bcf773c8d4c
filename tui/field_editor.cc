#include "tui/field_editor.h"

#include <algorithm>

#include "common/text.h"
#include "tui/attributes.h"
#include "tui/color_codes.h"
#include "tui/key_help.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {

namespace {

constexpr char kFill = static_cast<char>(0xB0);  // light shade: an empty column

// The cells of one field: absolute screen columns col .. col + width - 1 of
// row, and nothing is ever written outside them. first is the text position
// (from 1) in the left-most column, which moves when the field scrolls.
class FieldView {
 public:
  FieldView(platform::Console& console, const VideoState& video, const EditorOptions& options,
            int maxLen)
      : console_(console),
        video_(video),
        options_(options),
        maxLen_(maxLen),
        col_(console.CursorColumn()),
        row_(console.CursorRow()),
        width_(options.viewWidth != 0 ? options.viewWidth : maxLen),
        scrolling_(options.viewWidth != 0 && options.viewWidth < maxLen) {}

  int col() const { return col_; }
  int row() const { return row_; }
  // The cursor shown, its shape and the edit colours: at the start and
  // again after a window of the edit (Ctrl+P's) closed.
  void Resume(const FieldModel& model);
  // Brings the cells up to date with the model and puts the cursor on its
  // position.
  void Show(FieldModel& model);
  // The value as it stands when the edit ends, in the normal colours.
  void DrawFinal(const std::string& text);

 private:
  // Writes s from field column offset (0-based), cut to the field's columns.
  void Put(int offset, std::string_view s, uint8_t attr);
  // Rewrites the cells from text position from to the right edge, the
  // fill character past the end of the text.
  void DrawFrom(const std::string& text, int from);
  void SetEditCursor(bool insertMode);

  platform::Console& console_;
  const VideoState& video_;
  const EditorOptions& options_;
  const int maxLen_;
  const int col_, row_;
  const int width_;
  const bool scrolling_;
  int first_ = 1;
  bool shownInsertMode_ = false;
};

void FieldView::SetEditCursor(bool insertMode) {
  shownInsertMode_ = insertMode;
  if (insertMode) {
    InsertCursor(console_, video_);
  } else {
    OverwriteCursor(console_, video_);
  }
}

void FieldView::Resume(const FieldModel& model) {
  ShowCursor(console_, true);
  SetEditCursor(model.insertMode());
  SetColors(console_, options_.editForeground, options_.editBackground);
}

void FieldView::Put(int offset, std::string_view s, uint8_t attr) {
  const int column = col_ + offset;
  if (offset < 0 || column < 1) return;
  const int room = std::min(width_ - offset, platform::kScreenColumns - column + 1);
  if (room <= 0) return;
  WriteAt(console_.screen(), column, row_, attr,
          s.substr(0, std::min(static_cast<size_t>(room), s.size())));
}

void FieldView::DrawFrom(const std::string& text, int from) {
  from = std::max(from, first_);  // the cells left of the view are not there
  const int last = first_ + width_ - 1;  // text position of the right-most column
  if (from > last) return;
  const int length = static_cast<int>(text.size());
  std::string cells;
  for (int p = from; p <= last; ++p) cells.push_back(p <= length ? text[p - 1] : kFill);
  Put(from - first_, cells, console_.TextAttr());
}

void FieldView::Show(FieldModel& model) {
  const std::string& text = model.text();
  const int pos = model.pos();
  if (model.insertMode() != shownInsertMode_) SetEditCursor(model.insertMode());
  if (const int from = model.TakeChangedFrom(); from != 0) DrawFrom(text, from);
  // After a Backspace on the second visible column the view steps back, so
  // that what is being deleted stays in sight; never before the first
  // character.
  if (model.backspaced() && scrolling_ && pos - first_ == 1 && pos > 2) {
    first_ = std::max(1, first_ - 2);
    DrawFrom(text, first_);
  }
  if (scrolling_) {
    if (pos < first_) {
      first_ = pos;
      DrawFrom(text, first_);
    } else if (pos >= first_ + width_ - 1) {
      first_ = pos - width_ + 1;
      DrawFrom(text, first_);
    }
  }
  // A text longer than the field leaves the cursor just past its columns.
  console_.SetCursor(col_ + std::min(pos - first_, width_), row_);
}

void FieldView::DrawFinal(const std::string& text) {
  SetColors(console_, options_.normalForeground, options_.normalBackground);
  const uint8_t normal = console_.TextAttr();
  Put(0, std::string(static_cast<size_t>(std::max(width_, 0)), ' '), normal);
  if (options_.showColorCodes) {
    int offset = 0;
    ForEachColorRun(PadVisible(text, width_), normal,
                    [this, &offset](std::string_view run, uint8_t attr) {
                      Put(offset, run, attr);
                      offset += static_cast<int>(run.size());
                    });
  } else if (scrolling_) {
    Put(0, std::string_view(text).substr(0, static_cast<size_t>(width_)), normal);
  } else {
    Put(0, PadVisible(text, maxLen_), normal);
  }
}

// One call of EditField: keys go to the model, the windows they ask for
// are opened here, and the view is brought up to date before each read.
void RunFieldEdit(const ScreenContext& screen, const EditorOptions& options, std::string& text,
                  uint8_t maxLen) {
  platform::Console& console = screen.console;
  const uint8_t entryAttr = console.TextAttr();
  FieldModel model(options, text, maxLen);
  FieldView view(console, screen.video, options, maxLen);
  view.Resume(model);
  for (;;) {
    view.Show(model);
    const FieldModel::Outcome outcome = model.Apply(screen.keys.NextKey());
    if (outcome == FieldModel::Outcome::kAccepted || outcome == FieldModel::Outcome::kEscaped) break;
    if (outcome == FieldModel::Outcome::kHelp) {
      ShowKeyHelp(console, screen.keys, nullptr, FieldKeyHelp());
    } else if (outcome == FieldModel::Outcome::kColorCode) {
      const std::string sequence = ReadColorSequence(screen);
      view.Resume(model);
      model.InsertColorCode(sequence);
    }
  }
  text = model.text();
  view.DrawFinal(text);
  console.SetCursor(view.col(), view.row());
  console.SetTextAttr(entryAttr);
  ShowCursor(console, false);
}

}  // namespace

void EditField(const ScreenContext& screen, const EditorOptions& options, std::string& text,
               uint8_t maxLen) {
  RunFieldEdit(screen, options, text, maxLen);
}

std::string ReadColorSequence(const ScreenContext& screen) {
  platform::Console& console = screen.console;
  const int windowLeft = console.WindowLeft(), windowTop = console.WindowTop();
  const int windowRight = console.WindowRight(), windowBottom = console.WindowBottom();
  const int cursorColumn = console.CursorColumn(), cursorRow = console.CursorRow();
  // The dialog's own field: three colour digits typed over the default.
  EditorOptions options;
  options.insertMode = false;
  options.escClears = true;
  options.editForeground = 15;
  options.editBackground = 1;
  options.normalForeground = 3;
  options.normalBackground = 0;
  options.numericOnly = true;

  SetColors(console, 3, 0);
  RegionBuffer buffer;
  OpenWindow(console, buffer, {.left = 28, .top = 11, .right = 52, .bottom = 15, .title = "Color"});
  console.GotoXY(2, 2);
  console.Write("Enter Sequence:");
  console.GotoXY(2, 3);
  SetColors(console, 9, 0);
  console.Write(">");
  std::string text = "070";
  EditField(screen, options, text, 3);
  CloseWindow(console, buffer);

  console.Window(windowLeft, windowTop, windowRight, windowBottom);
  console.SetCursor(cursorColumn, cursorRow);
  return text;
}

}  // namespace tarvo
