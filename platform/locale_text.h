// Text outside the grid (the command line, standard output, text files a
// user writes) is in the character set of the user's locale; inside, and
// in the configuration's strings, characters are code page 437 bytes.
// These convert between the two.
#ifndef TARVO_PLATFORM_LOCALE_TEXT_H_
#define TARVO_PLATFORM_LOCALE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class LocaleCharset : uint8_t {
  kBytes,  // the C locale: a byte is a character and passes unchanged
  kUtf8,
  kOther,  // another set, converted by the C library in the process's locale
};

// Takes the character-type locale from the environment and answers its
// character set (kBytes where the locale is C or POSIX, or unknown).
LocaleCharset UserLocaleCharset();

// Code page 437 bytes as the locale writes them. ASCII and the control
// characters (00h-1Fh, 7Fh) stay as they are; a character the locale
// cannot write becomes '?'.
std::string Cp437ToLocale(std::string_view cp437, LocaleCharset charset);

// What LocaleToCp437 refused.
struct LocaleRefusal {
  bool notACharacter = false;  // bytes that are no character of the set
  std::string written;         // the character (or the bad bytes) as in the text
  uint32_t codePoint = 0;      // a character without a code page 437 form
};
// One line of it for a message: "the character 'X' (U+2013) has no code
// page 437 form", "byte E9h is no character of the locale's character set".
std::string RefusalText(const LocaleRefusal& refusal);

// Text in the locale's set as code page 437 bytes. False, with what was
// refused, at the first bytes that are no character of the set or a
// character that code page 437 does not have.
bool LocaleToCp437(std::string_view text, LocaleCharset charset, std::string* cp437,
                   LocaleRefusal* refusal);

}  // namespace platform

#endif  // TARVO_PLATFORM_LOCALE_TEXT_H_
