// Fuzz harness: a field being typed. The input is a flags byte, maxLen, the
// length of the text at entry and that text (cut to maxLen), then keys: a
// byte other than zero is that character; a zero and a byte is the
// extended key with that scan code, and after the scan code FFh (a paste)
// one more byte gives the length of the pasted text that follows. Ctrl+P
// takes the next byte as the colour sequence typed (its decimal digits; 0
// for Esc in the Color window).
//
// After every key the cursor stays from 1 to one past the text and the
// text within maxLen (255 once a colour code went in); Esc, at the input's
// end or wherever it comes, gives back the text at entry (empty with
// escClears, unless that is out of a number field's range); an accepted
// number lies in its range or is the value at entry. The same keys then
// drive the editor on a screen, which must change no cell outside the
// field's columns and come back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_source.h"
#include "platform/screen.h"
#include "tui/field_editor.h"
#include "tui/field_model.h"
#include "tui/video.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

struct Input {
  std::string_view bytes;
  size_t at = 0;
  bool more() const { return at < bytes.size(); }
  uint8_t Byte() { return more() ? static_cast<uint8_t>(bytes[at++]) : 0; }
};

tarvo::EditorOptions OptionsOf(uint8_t flags) {
  tarvo::EditorOptions options;
  options.upperCase = (flags & 0x01) != 0;
  options.numericOnly = (flags & 0x02) != 0;
  options.addressChars = (flags & 0x04) != 0;
  options.insertMode = (flags & 0x08) == 0;
  options.appendSeparator = (flags & 0x10) != 0;
  options.escClears = (flags & 0x20) != 0;
  if ((flags & 0x40) != 0) {
    options.minValue = -50;
    options.maxValue = 500;
  }
  options.viewWidth = (flags & 0x80) != 0 ? 7 : 0;
  options.showColorCodes = (flags & 0x81) == 0x81;
  return options;
}

bool HasRange(const tarvo::EditorOptions& options) {
  return options.numericOnly && !(options.minValue == -1 && options.maxValue == -1);
}

bool InRange(const tarvo::EditorOptions& options, const std::string& text) {
  const int32_t value = tarvo::TextToLong(text);
  return value >= options.minValue && value <= options.maxValue;
}

void CheckEscape(const tarvo::EditorOptions& options, const tarvo::FieldModel& model) {
  std::string expected = options.escClears ? std::string() : model.entryText();
  if (HasRange(options) && !InRange(options, expected)) expected = model.entryText();
  if (model.text() != expected) Fault("Esc does not give back the text at entry");
}

void CheckEditing(const tarvo::FieldModel& model, bool codeInserted) {
  if (model.pos() < 1 || model.pos() > model.length() + 1) Fault("the cursor left the text");
  const int limit = codeInserted ? 255 : model.maxLen();
  if (model.length() > limit) Fault("the text grew past its maximum");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const tarvo::EditorOptions options = OptionsOf(in.Byte());
  const uint8_t maxLen = in.Byte();
  const size_t entryLength = std::min<size_t>(in.Byte(), maxLen);
  const std::string entry(in.bytes.substr(std::min(in.at, size), entryLength));
  in.at += entry.size();
  const size_t keysAt = in.at;

  tarvo::FieldModel model(options, entry, maxLen);
  bool codeInserted = false;
  bool ended = false;
  while (in.more() && !ended) {
    platform::Key key = platform::Key::Char(in.Byte());
    if (key.ch == 0) {
      key = platform::Key::Extended(in.Byte());
      if (key.scanCode == platform::kScanPaste) {
        const size_t length = in.Byte();
        key = platform::Key::Paste(std::string(in.bytes.substr(std::min(in.at, size), length)));
        in.at += key.pasted.size();
      }
    }
    // An Esc from here must give back the text at entry, whatever went before.
    tarvo::FieldModel escaped = model;
    if (escaped.Apply(platform::Key::Char(platform::kKeyEsc)) !=
        tarvo::FieldModel::Outcome::kEscaped) {
      Fault("Esc does not end the edit");
    }
    CheckEscape(options, escaped);

    switch (model.Apply(key)) {
      case tarvo::FieldModel::Outcome::kEscaped:
        CheckEscape(options, model);
        ended = true;
        break;
      case tarvo::FieldModel::Outcome::kAccepted:
        if (HasRange(options) && !InRange(options, model.text()) &&
            model.text() != model.entryText()) {
          Fault("an accepted number out of its range");
        }
        ended = true;
        break;
      case tarvo::FieldModel::Outcome::kColorCode: {
        const uint8_t digits = in.Byte();
        const size_t before = model.text().size();
        model.InsertColorCode(digits == 0 ? std::string() : std::to_string(digits));
        codeInserted = codeInserted || model.text().size() != before;
        CheckEditing(model, codeInserted);
        break;
      }
      case tarvo::FieldModel::Outcome::kEditing:
      case tarvo::FieldModel::Outcome::kHelp:
        CheckEditing(model, codeInserted);
        break;
    }
  }

  // The editor on a screen: the field at column 70 of row 20, so that a
  // wide field meets the screen's edge. The queue answers Esc past its end,
  // which closes the Color window and the help and ends the edit.
  platform::Screen screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      screen.SetCell(column, row, static_cast<uint8_t>('A' + (column + row) % 26), 0x07);
    }
  }
  const platform::Screen before = screen;
  platform::Console console(&screen);
  platform::KeyQueue keys;
  keys.Push(in.bytes.substr(std::min(keysAt, size)));
  console.GotoXY(70, 20);
  const tarvo::VideoState video;
  std::string text = entry;
  tarvo::EditField({console, keys, video}, options, text, maxLen);
  const int width = options.viewWidth != 0 ? options.viewWidth : maxLen;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      if (row == 20 && column >= 70 && column < 70 + width) continue;
      if (screen.Char(column, row) != before.Char(column, row) ||
          screen.Attr(column, row) != before.Attr(column, row)) {
        Fault("the editor wrote outside its field");
      }
    }
  }
  if (console.CursorColumn() != 70 || console.CursorRow() != 20) Fault("the cursor did not come back");
  return 0;
}
