#include "tui/field_editor.h"

#include <algorithm>

#include "common/text.h"
#include "platform/dir.h"
#include "tui/attributes.h"
#include "tui/color_codes.h"
#include "tui/key_help.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {

namespace {

constexpr char kFill = static_cast<char>(0xB0);  // light shade: an empty column
constexpr uint8_t kCtrlP = 0x10;
const std::string kCodeMark = "%";

bool IsWordDelimiter(char c) { return c == ' ' || c == '.' || platform::IsSeparator(c); }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One call of EditField. Positions in the text (pos, first) count from 1;
// the field's cells are absolute screen columns col .. col + width - 1 of
// row, and nothing is ever written outside them.
class FieldEdit {
 public:
  FieldEdit(platform::Console& console, platform::KeySource& keys, const VideoState& video,
            const EditorOptions& options, std::string& text, uint8_t maxLen)
      : console_(console),
        keys_(keys),
        video_(video),
        options_(options),
        text_(text),
        entryText_(text),
        maxLen_(maxLen),
        col_(console.CursorColumn()),
        row_(console.CursorRow()),
        width_(options.viewWidth != 0 ? options.viewWidth : maxLen),
        scrolling_(options.viewWidth != 0 && options.viewWidth < maxLen),
        insertMode_(options.insertMode) {}

  void Run();

 private:
  // Writes s from field column offset (0-based), cut to the field's columns.
  void Put(int offset, std::string_view s, uint8_t attr);
  // Rewrites the view from text position from to its right edge, the
  // fill character past the end of the text.
  void DrawFrom(int from);
  // Brings the view up to date with pos and puts the cursor on it.
  void UpdateView();
  // The cursor's shape for the insert mode in force.
  void SetEditCursor();
  void TypeChar(char c);
  bool Accepts(char c) const;
  void InsertColorCode();
  void MoveWordLeft();
  void MoveWordRight();
  void Finish(bool escaped);

  int length() const { return static_cast<int>(text_.size()); }

  platform::Console& console_;
  platform::KeySource& keys_;
  const VideoState& video_;
  const EditorOptions& options_;
  std::string& text_;
  const std::string entryText_;
  const int maxLen_;
  const int col_, row_;
  const int width_;
  const bool scrolling_;
  bool insertMode_;  // Ins toggles it for this edit only
  int pos_ = 1;
  int first_ = 1;
};

void FieldEdit::SetEditCursor() {
  if (insertMode_) {
    InsertCursor(console_, video_);
  } else {
    OverwriteCursor(console_, video_);
  }
}

void FieldEdit::Put(int offset, std::string_view s, uint8_t attr) {
  const int column = col_ + offset;
  if (offset < 0 || column < 1) return;
  const int room = std::min(width_ - offset, platform::kScreenColumns - column + 1);
  if (room <= 0) return;
  WriteAt(console_.screen(), column, row_, attr,
          s.substr(0, std::min(static_cast<size_t>(room), s.size())));
}

void FieldEdit::DrawFrom(int from) {
  const int last = first_ + width_ - 1;  // text position of the right-most column
  if (from > last) return;
  std::string cells;
  for (int p = from; p <= last; ++p) cells.push_back(p <= length() ? text_[p - 1] : kFill);
  Put(from - first_, cells, console_.TextAttr());
}

void FieldEdit::UpdateView() {
  if (scrolling_) {
    if (pos_ < first_) {
      first_ = pos_;
      DrawFrom(first_);
    } else if (pos_ >= first_ + width_ - 1) {
      first_ = pos_ - width_ + 1;
      DrawFrom(first_);
    }
  }
  // A text longer than the field leaves the cursor just past its columns.
  console_.SetCursor(col_ + std::min(pos_ - first_, width_), row_);
}

bool FieldEdit::Accepts(char c) const {
  if (options_.numericOnly) {
    if (c == '-') return pos_ == 1 && options_.minValue < 0;
    return c >= '0' && c <= '9';
  }
  if (options_.addressChars) return c >= '.' && c <= ':';
  return true;
}

void FieldEdit::TypeChar(char c) {
  if (pos_ > maxLen_) return;
  // Only a character the field takes makes room; a refused one leaves the
  // text as it was.
  if (!Accepts(c)) return;
  if (options_.upperCase && !options_.numericOnly && !options_.addressChars) {
    c = UpperAscii(c);
  }
  if (insertMode_ && pos_ != maxLen_) {
    if (length() >= maxLen_) text_.pop_back();  // the last character is pushed out
    text_.insert(static_cast<size_t>(pos_ - 1), 1, c);
  } else if (pos_ <= length()) {
    text_[static_cast<size_t>(pos_ - 1)] = c;
  } else {
    text_.push_back(c);
  }
  DrawFrom(pos_);
  ++pos_;
}

void FieldEdit::InsertColorCode() {
  const std::string sequence = ReadColorSequence(console_, keys_, video_);
  ShowCursor(console_, true);
  SetEditCursor();
  SetColors(console_, options_.editForeground, options_.editBackground);
  if (sequence.empty() || pos_ == maxLen_) return;
  const std::string code = kCodeMark + sequence + kCodeMark;
  // The code may take the text past maxLen, never past a string's capacity.
  if (text_.size() + code.size() > kMaxString) return;
  text_.insert(static_cast<size_t>(pos_ - 1), code);
  DrawFrom(pos_);
  pos_ += static_cast<int>(code.size());
}

void FieldEdit::MoveWordLeft() {
  if (pos_ <= 1) return;
  int i = pos_ - 1;
  while (i > 1 && !(!IsWordDelimiter(text_[i - 1]) && IsWordDelimiter(text_[i - 2]))) --i;
  pos_ = i;
}

void FieldEdit::MoveWordRight() {
  if (pos_ > length()) return;
  int i = pos_ + 1;
  while (i <= length() && !(!IsWordDelimiter(text_[i - 1]) && IsWordDelimiter(text_[i - 2]))) ++i;
  pos_ = i;
}

void FieldEdit::Run() {
  const uint8_t entryAttr = console_.TextAttr();

  ShowCursor(console_, true);
  SetEditCursor();
  SetColors(console_, options_.editForeground, options_.editBackground);
  DrawFrom(1);

  bool escaped = false;
  for (bool done = false; !done;) {
    UpdateView();
    const uint8_t key = keys_.ReadKey();
    if (key == 0) {
      switch (keys_.ReadKey()) {
        case platform::kScanLeft:
          if (pos_ > 1) --pos_;
          break;
        case platform::kScanRight:
          if (pos_ <= length()) ++pos_;
          break;
        case platform::kScanHome:
          pos_ = 1;
          break;
        case platform::kScanEnd:
          pos_ = length() + 1;
          break;
        case platform::kScanIns:
          insertMode_ = !insertMode_;
          SetEditCursor();
          break;
        case platform::kScanDel:
          if (pos_ <= length()) {
            text_.erase(static_cast<size_t>(pos_ - 1), 1);
            DrawFrom(pos_);
          }
          break;
        case platform::kScanCtrlLeft:
          MoveWordLeft();
          break;
        case platform::kScanCtrlRight:
          MoveWordRight();
          break;
        case platform::kScanF1:
          ShowKeyHelp(console_, keys_, nullptr, FieldKeyHelp());
          break;
        case platform::kScanCtrlEnd:
          if (pos_ <= length()) {
            std::fill(text_.begin() + (pos_ - 1), text_.end(), ' ');
            DrawFrom(pos_);
          }
          break;
        case platform::kScanPaste:
          // A paste is typed, character by character, by the field's rules;
          // nothing in it is a key.
          for (char c : keys_.TakePaste()) {
            if (static_cast<uint8_t>(c) < 0x20) continue;
            TypeChar(c);
            UpdateView();
          }
          break;
        default:
          break;
      }
      continue;
    }
    switch (key) {
      case platform::kKeyBackspace:
        if (pos_ > 1) {
          --pos_;
          text_.erase(static_cast<size_t>(pos_ - 1), 1);
          DrawFrom(pos_);
          // On the second visible column the view steps back, so that what
          // is being deleted stays in sight; never before the first character.
          if (scrolling_ && pos_ - first_ == 1 && pos_ > 2) {
            first_ = std::max(1, first_ - 2);
            DrawFrom(first_);
          }
        }
        break;
      case kCtrlP:
        InsertColorCode();
        break;
      case platform::kKeyEsc:
        text_ = options_.escClears ? std::string() : entryText_;
        escaped = true;
        done = true;
        break;
      case platform::kKeyEnter:
        done = true;
        break;
      default:
        if (key >= 0x20) TypeChar(static_cast<char>(key));
        break;
    }
  }

  Finish(escaped);
  console_.SetCursor(col_, row_);
  console_.SetTextAttr(entryAttr);
  ShowCursor(console_, false);
}

void FieldEdit::Finish(bool escaped) {
  if (!escaped && options_.appendSeparator) AddTrailingSeparator(text_);
  if (options_.numericOnly && !(options_.minValue == -1 && options_.maxValue == -1)) {
    if (TextToLong(text_) < options_.minValue) text_ = entryText_;
    if (TextToLong(text_) > options_.maxValue) text_ = entryText_;
  }

  SetColors(console_, options_.normalForeground, options_.normalBackground);
  const uint8_t normal = console_.TextAttr();
  Put(0, std::string(static_cast<size_t>(std::max(width_, 0)), ' '), normal);
  if (options_.showColorCodes) {
    int offset = 0;
    ForEachColorRun(PadVisible(text_, width_), normal,
                    [this, &offset](std::string_view run, uint8_t attr) {
                      Put(offset, run, attr);
                      offset += static_cast<int>(run.size());
                    });
  } else if (scrolling_) {
    Put(0, std::string_view(text_).substr(0, static_cast<size_t>(width_)), normal);
  } else {
    Put(0, PadVisible(text_, maxLen_), normal);
  }
}

}  // namespace

void EditField(platform::Console& console, platform::KeySource& keys, const VideoState& video,
               const EditorOptions& options, std::string& text, uint8_t maxLen) {
  FieldEdit(console, keys, video, options, text, maxLen).Run();
}

std::string ReadColorSequence(platform::Console& console, platform::KeySource& keys,
                              const VideoState& video) {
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
  EditField(console, keys, video, options, text, 3);
  CloseWindow(console, buffer);

  console.Window(windowLeft, windowTop, windowRight, windowBottom);
  console.SetCursor(cursorColumn, cursorRow);
  return text;
}

int32_t TextToLong(std::string_view text) {
  // The longest beginning the number conversion takes is the part before
  // the first character that does not belong to the number.
  for (size_t n = text.size(); n > 0; --n) {
    int32_t value = 0;
    if (TextToLong(std::string(text.substr(0, n)), &value)) return value;
  }
  return 0;
}

}  // namespace tarvo
