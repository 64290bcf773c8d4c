/*
 * Applies one key at a time to a line of text with a 1-based cursor. Apply sorts the keys: cursor
 * and deletion keys act directly, while printable characters and pastes go through Type, which
 * asks Accepts first. Typing and deleting report their position to Changed, and the view collects
 * the lowest one through TakeChangedFrom. Enter and Esc both end in Finish, which applies the
 * closing rules and pulls the cursor back into the text. A colour code takes two calls: Apply
 * answers kColorCode, then the caller passes the sequence to InsertColorCode.
 */
#include "tui/field_model.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "platform/dir.h"

namespace tarvo {

namespace {

constexpr uint8_t kCtrlP = 0x10;
const std::string kCodeMark = "%";

bool IsWordDelimiter(char c) { return c == ' ' || c == '.' || platform::IsSeparator(c); }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Only a reference to options is kept, so the caller's object must outlive the model. entryText_
// copies text_, so text_ must stay declared before it.
FieldModel::FieldModel(const EditorOptions& options, std::string text, uint8_t maxLen)
    : options_(options),
      text_(std::move(text)),
      entryText_(text_),
      maxLen_(maxLen),
      insertMode_(options.insertMode) {}

int FieldModel::TakeChangedFrom() { return std::exchange(changedFrom_, 0); }

void FieldModel::Changed(int from) {
  // 0 means nothing is pending, so it cannot go through min; changes at 4 and then 2 report 2.
  changedFrom_ = changedFrom_ == 0 ? from : std::min(changedFrom_, from);
}

FieldModel::Outcome FieldModel::Apply(const platform::Key& key) {
  backspaced_ = false;
  switch (key.kind) {
    case platform::Key::Kind::kPaste:
      // A paste is typed, character by character, by the field's rules;
      // nothing in it is a key.
      for (char c : key.pasted) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be dropped
        // without the cast.
        if (static_cast<uint8_t>(c) >= 0x20) Type(c);
      }
      return Outcome::kEditing;
    case platform::Key::Kind::kExtended:
      if (key.scanCode == platform::kScanF1) return Outcome::kHelp;
      ApplyExtended(key.scanCode);
      return Outcome::kEditing;
    case platform::Key::Kind::kChar:
      break;
  }
  switch (key.ch) {
    case platform::kKeyBackspace:
      if (pos_ > 1) {
        --pos_;
        text_.erase(static_cast<size_t>(pos_ - 1), 1);
        Changed(pos_);
        backspaced_ = true;
      }
      return Outcome::kEditing;
    case kCtrlP:
      return Outcome::kColorCode;
    case platform::kKeyEsc:
      // Neither this nor Finish calls Changed, so TakeChangedFrom does not report text replaced
      // here.
      text_ = options_.escClears ? std::string() : entryText_;
      Finish(true);
      return Outcome::kEscaped;
    case platform::kKeyEnter:
      Finish(false);
      return Outcome::kAccepted;
    default:
      if (key.ch >= 0x20) Type(static_cast<char>(key.ch));
      return Outcome::kEditing;
  }
}

void FieldModel::ApplyExtended(uint8_t scanCode) {
  switch (scanCode) {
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
      break;
    case platform::kScanDel:
      if (pos_ <= length()) {
        text_.erase(static_cast<size_t>(pos_ - 1), 1);
        Changed(pos_);
      }
      break;
    case platform::kScanCtrlLeft:
      MoveWordLeft();
      break;
    case platform::kScanCtrlRight:
      MoveWordRight();
      break;
    case platform::kScanCtrlEnd:
      if (pos_ <= length()) {
        // Blanks the rest instead of cutting it, so the length stays: "abcd" at 3 becomes "ab" and
        // two blanks.
        std::fill(text_.begin() + (pos_ - 1), text_.end(), ' ');
        Changed(pos_);
      }
      break;
    default:
      break;
  }
}

bool FieldModel::Accepts(char c) const {
  if (options_.numericOnly) {
    if (c == '-') return pos_ == 1 && options_.minValue < 0;
    return c >= '0' && c <= '9';
  }
  // In ASCII this range is ".", "/", the digits and ":".
  if (options_.addressChars) return c >= '.' && c <= ':';
  return true;
}

void FieldModel::Type(char c) {
  if (pos_ > maxLen_) return;
  // Only a character the field takes makes room; a refused one leaves the
  // text as it was.
  if (!Accepts(c)) return;
  if (options_.upperCase && !options_.numericOnly && !options_.addressChars) {
    c = UpperAscii(c);
  }
  // With maxLen 5, "X" typed at 2 in "abcde" gives "aXbcd". Text already longer than maxLen keeps
  // its length, one character out for one in.
  if (insertMode_ && pos_ != maxLen_) {
    if (length() >= maxLen_) text_.pop_back();  // the last character is pushed out
    text_.insert(static_cast<size_t>(pos_ - 1), 1, c);
  } else if (pos_ <= length()) {
    text_[static_cast<size_t>(pos_ - 1)] = c;
  } else {
    text_.push_back(c);
  }
  Changed(pos_);
  ++pos_;
}

void FieldModel::InsertColorCode(std::string_view sequence) {
  if (sequence.empty() || pos_ == maxLen_) return;
  const std::string code = kCodeMark + std::string(sequence) + kCodeMark;
  // The code may take the text past maxLen, never past a string's capacity.
  if (text_.size() + code.size() > kMaxString) return;
  text_.insert(static_cast<size_t>(pos_ - 1), code);
  Changed(pos_);
  pos_ += static_cast<int>(code.size());
}

void FieldModel::MoveWordLeft() {
  if (pos_ <= 1) return;
  // Starting one to the left keeps a cursor already on a word start from staying there. From the
  // end of "ab cd" it goes 6, 4, 1.
  int i = pos_ - 1;
  while (i > 1 && !(!IsWordDelimiter(text_[i - 1]) && IsWordDelimiter(text_[i - 2]))) --i;
  pos_ = i;
}

void FieldModel::MoveWordRight() {
  if (pos_ > length()) return;
  // Starts at 2 or more, so text_[i - 2] exists; with no further word it stops one past the text.
  int i = pos_ + 1;
  while (i <= length() && !(!IsWordDelimiter(text_[i - 1]) && IsWordDelimiter(text_[i - 2]))) ++i;
  pos_ = i;
}

void FieldModel::Finish(bool escaped) {
  if (!escaped && options_.appendSeparator) AddTrailingSeparator(text_);
  if (options_.numericOnly && !(options_.minValue == -1 && options_.maxValue == -1)) {
    // An empty text counts as 0. The entry text is put back even if it is out of range itself.
    if (TextToLong(text_) < options_.minValue) text_ = entryText_;
    if (TextToLong(text_) > options_.maxValue) text_ = entryText_;
  }
  pos_ = std::min(pos_, length() + 1);
}

int32_t TextToLong(std::string_view text) {
  // The longest beginning the number conversion takes is the part before
  // the first character that does not belong to the number.
  for (size_t n = text.size(); n > 0; --n) {
    int32_t value = 0;
    // The two-argument overload converts; dropping characters from the end makes "12x" give 12.
    if (TextToLong(std::string(text.substr(0, n)), &value)) return value;
  }
  return 0;
}

}  // namespace tarvo
