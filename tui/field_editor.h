// The one-line field editor every typed value goes through: it edits a
// string in place at the console cursor, in text, number or address
// fields, scrolling when the field is wider than its columns, with colour
// codes inserted through Ctrl+P.
#ifndef TARVO_TUI_FIELD_EDITOR_H_
#define TARVO_TUI_FIELD_EDITOR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/video.h"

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

// Edits text at the console cursor, which marks the field's first column.
// Esc restores the value at entry (or empties it with escClears), Enter
// accepts; a number outside the range goes back to the value at entry.
// Afterwards the cursor and the text attribute are as they were at entry
// and the cursor is hidden. Nothing is drawn outside the field's columns,
// however long the text. video gives the cursor's shapes.
void EditField(platform::Console& console, platform::KeySource& keys, const VideoState& video,
               const EditorOptions& options, std::string& text, uint8_t maxLen);

// The "Color" window of Ctrl+P: three digits typed over "070". Returns
// them, or the empty string after Esc. The console window and cursor are
// as they were afterwards.
std::string ReadColorSequence(platform::Console& console, platform::KeySource& keys,
                              const VideoState& video);

// The decimal value of text, or of its part before the first character
// that is not part of a number; 0 for an empty text.
int32_t TextToLong(std::string_view text);

}  // namespace tarvo

#endif  // TARVO_TUI_FIELD_EDITOR_H_
