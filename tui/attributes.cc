#include "tui/attributes.h"

namespace tarvo {

void SetTextColor(platform::Console& console, uint8_t color) {
  uint8_t attr = static_cast<uint8_t>((console.TextAttr() & 0x70) | (color & 0x0F));
  if ((color & 0xF0) != 0) attr = static_cast<uint8_t>(attr | 0x80);
  console.SetTextAttr(attr);
}

void SetTextBackground(platform::Console& console, uint8_t color) {
  console.SetTextAttr(
      static_cast<uint8_t>((console.TextAttr() & 0x8F) | ((color & 0x07) << 4)));
}

void SetColors(platform::Console& console, uint8_t foreground, uint8_t background) {
  SetTextColor(console, foreground);
  SetTextBackground(console, background);
}

}  // namespace tarvo
