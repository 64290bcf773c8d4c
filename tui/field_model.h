// What a field being typed holds and how keys change it: the text, the
// cursor and the field's rules, with no console behind them. The field
// editor (field_editor.h) reads the keys, hands them to a FieldModel and
// draws what it holds.
#ifndef TARVO_TUI_FIELD_MODEL_H_
#define TARVO_TUI_FIELD_MODEL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/key_source.h"

namespace tarvo {

// The options of one field: the caller gives each EditField its own, so
// nothing one field sets reaches the next.
struct EditorOptions {
  uint8_t editForeground = 0;  // while the field is edited
  uint8_t editBackground = 0;
  uint8_t normalForeground = 0;  // the redraw when the edit ends
  uint8_t normalBackground = 0;
  bool upperCase = false;     // typed letters of a text field in upper case
  bool numericOnly = false;   // digits, and "-" first when minValue < 0
  bool addressChars = false;  // "." to ":" only; numericOnly wins
  // Columns of the field; 0 means maxLen. Fewer than maxLen scrolls.
  uint8_t viewWidth = 0;
  // Where the edit starts; Ins toggles it for that edit only.
  bool insertMode = true;
  // An accepted, non-empty value gets a separator unless it ends in one:
  // "\" when it is written with "\" and no "/", else "/".
  bool appendSeparator = false;
  bool showColorCodes = false;  // the final redraw interprets colour codes
  bool escClears = false;       // Esc empties instead of restoring
  // The range of a numericOnly field; both -1 is none.
  int32_t minValue = -1;
  int32_t maxValue = -1;
};

// The text of one edit and its cursor. Positions count from 1; the cursor
// stays from 1 to one past the text. Typed text stays within maxLen; only a
// colour code may take it further, never past a string's 255 characters.
class FieldModel {
 public:
  enum class Outcome : uint8_t {
    kEditing,    // the key was taken (or had no meaning here)
    kAccepted,   // Enter: text() is the value, the field's rules applied
    kEscaped,    // Esc: text() is the value at entry (empty with escClears)
    kHelp,       // F1: the caller shows the field's keys
    kColorCode,  // Ctrl+P: the caller asks for a sequence (InsertColorCode)
  };

  FieldModel(const EditorOptions& options, std::string text, uint8_t maxLen);

  Outcome Apply(const platform::Key& key);
  // The sequence the Color window gave (empty after its Esc) goes in at the
  // cursor between "%" marks.
  void InsertColorCode(std::string_view sequence);

  const std::string& text() const { return text_; }
  const std::string& entryText() const { return entryText_; }
  int pos() const { return pos_; }
  int length() const { return static_cast<int>(text_.size()); }
  int maxLen() const { return maxLen_; }
  bool insertMode() const { return insertMode_; }

  // For the view: the first text position whose character changed since
  // the last call (0 for none), and whether the last key was a Backspace
  // that deleted.
  int TakeChangedFrom();
  bool backspaced() const { return backspaced_; }

 private:
  void ApplyExtended(uint8_t scanCode);
  void Type(char c);
  bool Accepts(char c) const;
  void MoveWordLeft();
  void MoveWordRight();
  void Changed(int from);
  void Finish(bool escaped);

  const EditorOptions& options_;
  std::string text_;
  const std::string entryText_;
  const int maxLen_;
  bool insertMode_;  // Ins toggles it for this edit only
  int pos_ = 1;
  int changedFrom_ = 1;  // the view has drawn nothing yet
  bool backspaced_ = false;
};

// The decimal value of text, or of its part before the first character
// that is not part of a number; 0 for an empty text.
int32_t TextToLong(std::string_view text);

}  // namespace tarvo

#endif  // TARVO_TUI_FIELD_MODEL_H_
