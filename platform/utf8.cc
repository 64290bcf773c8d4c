/*
 * Decodes one character per call: the lead byte fixes the length, the first payload bits and the
 * least value that length may carry, then each continuation byte shifts in six more bits.
 */
#include "platform/utf8.h"

namespace platform {

size_t DecodeUtf8(std::string_view in, uint32_t* cp) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t value = 0, least = 0;
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    *cp = kNotACharacter;
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == in.size()) {
      *cp = kNotACharacter;
      return 0;
    }
    if ((byte(i) & 0xC0) != 0x80) {
      *cp = kNotACharacter;
      return 1;
    }
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  // The range is judged only once the sequence is complete: E0 80 AF gives 2Fh, below 800h, so all
  // three bytes are used up.
  const bool none = value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
  *cp = none ? kNotACharacter : value;
  return length;
}

}  // namespace platform
