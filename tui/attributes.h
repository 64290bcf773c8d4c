// The console's current text attribute: foreground in bits 0-3,
// background in bits 4-6, blink in bit 7.
#ifndef TARVO_TUI_ATTRIBUTES_H_
#define TARVO_TUI_ATTRIBUTES_H_

#include <cstdint>

#include "platform/console.h"

namespace tarvo {

constexpr uint8_t kShadowAttribute = 8;  // dark grey on black

// Keeps the background; color above 15 also sets blink.
void SetTextColor(platform::Console& console, uint8_t color);
// Keeps foreground and blink.
void SetTextBackground(platform::Console& console, uint8_t color);
void SetColors(platform::Console& console, uint8_t foreground, uint8_t background);

}  // namespace tarvo

#endif  // TARVO_TUI_ATTRIBUTES_H_
