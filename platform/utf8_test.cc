#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Utf8Test, CharactersNonCharactersAndCutShortSequences) {
  const struct {
    std::string in;
    size_t used;
    uint32_t cp;
  } cases[] = {
      {"A", 1, 0x41},
      {"\xC3\xBC!", 2, 0xFC},                 // u with diaeresis, then more
      {"\xE2\x80\x93", 3, 0x2013},            // en dash
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xC0\xAF", 1, kNotACharacter},        // overlong lead
      {"\xE0\x80\xAF", 3, kNotACharacter},    // overlong, whole
      {"\xED\xA0\x80", 3, kNotACharacter},    // a surrogate
      {"\xF4\x90\x80\x80", 4, kNotACharacter},  // past 10FFFFh
      {"\x80", 1, kNotACharacter},            // a continuation alone
      {"\xC3" "A", 1, kNotACharacter},        // a missing continuation
      {"\xE2\x80", 0, kNotACharacter},        // cut short: may go on
      {"\xF0", 0, kNotACharacter},
  };
  for (const auto& c : cases) {
    uint32_t cp = 0;
    EXPECT_EQ(c.used, DecodeUtf8(c.in, &cp)) << c.in;
    EXPECT_EQ(c.cp, cp) << c.in;
  }
}

}  // namespace
}  // namespace platform
