// Colour codes inside texts: "%" + three digits + "%". The first two
// digits are the foreground (16-31 the colours 0-15 blinking, 32 or more
// light grey), the third the background (8 and 9 black). A code takes no
// room when written with WriteWithColorCodes; elsewhere it is five
// ordinary characters.
#ifndef TARVO_TUI_COLOR_CODES_H_
#define TARVO_TUI_COLOR_CODES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace tarvo {

// True when text holds a complete code at pos; *attr is its attribute.
bool ColorCodeAt(std::string_view text, size_t pos, uint8_t* attr);
// The length less 5 for each code, codes counted from the left.
int VisibleLength(std::string_view text);
// Fitted to n visible characters: padded with spaces or cut, whole codes
// kept up to the n-th visible character.
std::string PadVisible(std::string_view text, int n);
// The pieces of text as WriteWithColorCodes writes them, in order: each
// run of ordinary text with the attribute in force for it, starting from
// attr and changed by each code. Returns the attribute in force at the end.
uint8_t ForEachColorRun(std::string_view text, uint8_t attr,
                        const std::function<void(std::string_view run, uint8_t attr)>& write);
// Writes through the console at the cursor, each code setting the text
// attribute for what follows; the last code's attribute stays set.
void WriteWithColorCodes(platform::Console& console, std::string_view text);

}  // namespace tarvo

#endif  // TARVO_TUI_COLOR_CODES_H_
