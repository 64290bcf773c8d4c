// Keys of a curses terminal as DOS key bytes: an ordinary key is its code
// page 437 byte, an extended key a zero byte and its PC scan code.
#ifndef TARVO_PLATFORM_TERMINAL_KEYS_H_
#define TARVO_PLATFORM_TERMINAL_KEYS_H_

#include <cstdint>
#include <string>

namespace platform {

// Codes curses gives the terminal's Ctrl+arrow, Ctrl+Home and Ctrl+End
// keys (extended names kLFT5, kRIT5, kHOM5, kEND5); 0 when it has none.
struct ExtendedKeyCodes {
  int ctrlLeft = 0;
  int ctrlRight = 0;
  int ctrlHome = 0;
  int ctrlEnd = 0;
};

// Appends the bytes for one key from curses: a function key's code
// (functionKey true) or a character (a Unicode code point). Answers false,
// appending nothing, for a key DOS has no code for.
bool TranslateKey(uint32_t key, bool functionKey, const ExtendedKeyCodes& extended,
                  std::string* out);

// The code page 437 byte showing code point cp (80h-FFh only; ASCII is
// itself); 0 when none does.
uint8_t Cp437FromCodePoint(uint32_t cp);

}  // namespace platform

#endif  // TARVO_PLATFORM_TERMINAL_KEYS_H_
