// UTF-8, read strictly: the one decoder of the keys the terminal sends and
// of the text the locale gives.
#ifndef TARVO_PLATFORM_UTF8_H_
#define TARVO_PLATFORM_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// What stands for bytes that are no character.
constexpr uint32_t kNotACharacter = 0x110000;

// The character at the start of in (not empty): answers how many bytes it
// takes and its code point in *cp, or kNotACharacter in *cp when the bytes
// are none (overlong, a surrogate, past 10FFFFh: the whole sequence; a byte
// that leads no character or a missing continuation: that byte alone).
// Answers 0 when in ends inside a character that may still go on.
size_t DecodeUtf8(std::string_view in, uint32_t* cp);

}  // namespace platform

#endif  // TARVO_PLATFORM_UTF8_H_
