#include "platform/locale_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LocaleTextTest, Cp437AndUtf8BothWays) {
  struct Case {
    const char* what;
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"ASCII", "NET250 /home/fido", "NET250 /home/fido"},
      {"the high half", "J\x81rgen \xE1 \xC9\xCD\xBB \xFF", "J\xC3\xBCrgen \xC3\x9F \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC2\xA0"},
      {"control characters stay controls", std::string("a\x01\x1B\x7F", 4) + std::string(1, '\0'),
       std::string("a\x01\x1B\x7F", 4) + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Cp437ToLocale(c.cp437, LocaleCharset::kUtf8), c.utf8);
    std::string back;
    LocaleRefusal refusal;
    ASSERT_TRUE(LocaleToCp437(c.utf8, LocaleCharset::kUtf8, &back, &refusal));
    EXPECT_EQ(back, c.cp437);
    // In the C locale bytes are characters.
    EXPECT_EQ(Cp437ToLocale(c.cp437, LocaleCharset::kBytes), c.cp437);
    ASSERT_TRUE(LocaleToCp437(c.cp437, LocaleCharset::kBytes, &back, &refusal));
    EXPECT_EQ(back, c.cp437);
  }
}

TEST(LocaleTextTest, EveryByteComesBackFromUtf8) {
  std::string all;
  for (int ch = 0; ch < 256; ++ch) all.push_back(static_cast<char>(ch));
  std::string back;
  LocaleRefusal refusal;
  ASSERT_TRUE(LocaleToCp437(Cp437ToLocale(all, LocaleCharset::kUtf8), LocaleCharset::kUtf8, &back,
                            &refusal))
      << RefusalText(refusal);
  EXPECT_EQ(back, all);
}

TEST(LocaleTextTest, WhatCodePage437CannotHoldIsRefusedAndNamed) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"an en dash", "Net \xE2\x80\x93 North", "the character '\xE2\x80\x93' (U+2013) has no code page 437 form"},
      {"a C1 control", "\xC2\x85", "the character '\xC2\x85' (U+0085) has no code page 437 form"},
      {"an emoji", "\xF0\x9F\x98\x80", "the character '\xF0\x9F\x98\x80' (U+1F600) has no code page 437 form"},
      {"Latin-1 in UTF-8", "J\xFCrgen", "byte FCh is no character of the locale's character set"},
      {"an overlong slash", "\xC0\xAF", "byte C0h is no character of the locale's character set"},
      {"a surrogate", "\xED\xA0\x80", "byte EDh is no character of the locale's character set"},
      {"cut short", "ab\xE2\x94", "byte E2h is no character of the locale's character set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    LocaleRefusal refusal;
    EXPECT_FALSE(LocaleToCp437(c.text, LocaleCharset::kUtf8, &out, &refusal));
    EXPECT_EQ(RefusalText(refusal), c.reason);
  }
}

}  // namespace
}  // namespace platform
