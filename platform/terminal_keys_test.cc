#include "platform/terminal_keys.h"

#include <string>

#include <curses.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(TerminalKeysTest, KeysBecomeDosBytesAndScanCodes) {
  ExtendedKeyCodes extended;
  extended.ctrlLeft = 600;
  extended.ctrlRight = 601;
  extended.ctrlHome = 602;
  extended.ctrlEnd = 603;
  struct Case {
    uint32_t key;
    bool functionKey;
    std::string bytes;
  } cases[] = {
      {KEY_UP, true, Ext(0x48)},    {KEY_DOWN, true, Ext(0x50)},  {KEY_LEFT, true, Ext(0x4B)},
      {KEY_RIGHT, true, Ext(0x4D)}, {KEY_HOME, true, Ext(0x47)},  {KEY_END, true, Ext(0x4F)},
      {KEY_PPAGE, true, Ext(0x49)}, {KEY_NPAGE, true, Ext(0x51)}, {KEY_IC, true, Ext(0x52)},
      {KEY_DC, true, Ext(0x53)},    {600, true, Ext(0x73)},       {601, true, Ext(0x74)},
      {603, true, Ext(0x75)},       {602, true, Ext(0x77)},       {KEY_F(1), true, Ext(0x3B)},
      {KEY_F(10), true, Ext(0x44)}, {KEY_F(11), true, Ext(0x85)}, {KEY_F(12), true, Ext(0x86)},
      {KEY_BACKSPACE, true, "\x08"}, {KEY_ENTER, true, "\r"},
      {'\r', false, "\r"},          {0x1B, false, "\x1b"},        {0x10, false, "\x10"},
      {0x7F, false, "\x08"},        {'a', false, "a"},            {0x2591, false, "\xb0"},
      {0x00E4, false, "\x84"},      {0x2502, false, "\xb3"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(TranslateKey(c.key, c.functionKey, extended, &out)) << c.key;
    EXPECT_EQ(out, c.bytes) << c.key;
  }
  // Keys DOS has no code for are dropped.
  for (uint32_t key : {uint32_t{KEY_F(13)}, uint32_t{KEY_MOUSE}, uint32_t{KEY_BTAB}, 599u}) {
    std::string out;
    EXPECT_FALSE(TranslateKey(key, true, extended, &out)) << key;
    EXPECT_TRUE(out.empty());
  }
  for (uint32_t ch : {0x4E2Du, 0x263Au, 0x1F600u, 0u}) {
    std::string out;
    EXPECT_FALSE(TranslateKey(ch, false, extended, &out)) << ch;
  }
  // No extended names: nothing matches code 0.
  std::string out;
  EXPECT_FALSE(TranslateKey(0, true, ExtendedKeyCodes(), &out));
}

}  // namespace
}  // namespace platform
