// The one-line field editor every typed value goes through: it edits a
// string in place at the console cursor, in text, number or address
// fields, scrolling when the field is wider than its columns, with colour
// codes inserted through Ctrl+P. The keys change a FieldModel
// (field_model.h); the editor draws it.
#ifndef TARVO_TUI_FIELD_EDITOR_H_
#define TARVO_TUI_FIELD_EDITOR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/field_model.h"
#include "tui/screen_context.h"

namespace tarvo {

// Edits text at the console cursor, which marks the field's first column.
// Esc restores the value at entry (or empties it with escClears), Enter
// accepts; a number outside the range goes back to the value at entry.
// Afterwards the cursor and the text attribute are as they were at entry
// and the cursor is hidden. Nothing is drawn outside the field's columns,
// however long the text. The video state gives the cursor's shapes.
void EditField(const ScreenContext& screen, const EditorOptions& options, std::string& text,
               uint8_t maxLen);

// The "Color" window of Ctrl+P: three digits typed over "070". Returns
// them, or the empty string after Esc. The console window and cursor are
// as they were afterwards.
std::string ReadColorSequence(const ScreenContext& screen);

}  // namespace tarvo

#endif  // TARVO_TUI_FIELD_EDITOR_H_
