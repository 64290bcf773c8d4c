// The two small dialogs: a message shown for a while, and a Yes/No
// question.
#ifndef TARVO_TUI_DIALOGS_H_
#define TARVO_TUI_DIALOGS_H_

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/key_source.h"

namespace tarvo {

// Shows text in light red in a window centred on row 13 for the given
// time (through the clock's pause); no key is awaited. The display is
// brought up to date before the pause.
void ShowMessage(platform::Console& console, platform::KeySource& keys, const std::string& text,
                 uint32_t milliseconds);
// The question in a window centred on row 13 with room for the answer.
bool AskYesNo(platform::Console& console, platform::KeySource& keys, const std::string& question);
// Writes "Yes" at the cursor and waits for Enter or Y (true), Esc or N
// (false, shown as "No"); every other byte is ignored, an extended key's
// two bytes included.
bool ReadYesNo(platform::Console& console, platform::KeySource& keys);

}  // namespace tarvo

#endif  // TARVO_TUI_DIALOGS_H_
