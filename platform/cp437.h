// Code page 437 glyphs as UTF-8, for showing grid characters on a terminal
// or in a transcript.
#ifndef TARVO_PLATFORM_CP437_H_
#define TARVO_PLATFORM_CP437_H_

#include <cstdint>
#include <string>

namespace platform {

// The Unicode code point of the glyph the PC shows for ch (NUL as a blank).
uint16_t Cp437CodePoint(uint8_t ch);
// The code page 437 byte showing code point cp (80h-FFh only; ASCII is
// itself); 0 when none does.
uint8_t Cp437FromCodePoint(uint32_t cp);
// Appends the UTF-8 form of ch's glyph to out.
void AppendCp437AsUtf8(uint8_t ch, std::string* out);
// Appends the UTF-8 form of a code point of the Basic Multilingual Plane
// (every glyph of code page 437 is one).
void AppendUtf8(uint16_t codePoint, std::string* out);
// The ASCII stand-in of ch's glyph, for a terminal or log that is not
// UTF-8: lines and corners as - = | +, shades and blocks as #, any other
// glyph outside ASCII as ?.
char Cp437AsAscii(uint8_t ch);

}  // namespace platform

#endif  // TARVO_PLATFORM_CP437_H_
