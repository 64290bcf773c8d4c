#include "tui/mouse.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Codes until the keys run out (the queue then answers Esc).
std::vector<int> CodesUntilEsc(platform::KeyQueue& keys, MouseState& mouse) {
  std::vector<int> codes;
  for (int guard = 0; guard < 100; ++guard) {
    const uint8_t code = GetKey(keys, mouse);
    if (code == platform::kKeyEsc && keys.readsPastEnd() > 0) break;
    codes.push_back(code);
  }
  return codes;
}

TEST(GetKeyTest, WithoutAMouseKeysAreFoldedIntoOneByte) {
  EXPECT_FALSE(InitMouse(nullptr).mousePresent);
  platform::MouseQueue silent(false);
  silent.Move(40, 20);  // a terminal without reports: never read
  MouseState mouse = InitMouse(&silent);
  EXPECT_FALSE(mouse.mousePresent);

  platform::KeyQueue keys;
  keys.PushExtended(platform::kScanUp);
  keys.PushKey(platform::kKeyEnter);
  keys.PushExtended(platform::kScanF1);
  keys.PushExtended(0x8B);  // Alt+F11
  keys.PushExtended(0x01);  // no code: dropped
  keys.PushExtended(0x4A);  // neither
  keys.PushKey('x');
  keys.PushKey(0x9A);  // an ordinary character of the high half stays itself
  keys.PushExtended(platform::kScanCtrlEnd);
  keys.PushExtended(platform::kScanCtrlHome);
  keys.PushExtended(platform::kScanPgDn);
  keys.PushExtended(0x8C);
  keys.PushExtended(0x8D);  // past the table: dropped
  EXPECT_EQ(CodesUntilEsc(keys, mouse),
            (std::vector<int>{0xC8, 0x0D, 0xBB, 0x91, 'x', 0x9A, 0xF5, 0xF7, 0xD1, 0x92}));
  EXPECT_EQ(silent.pending(), 1u);
}

// The code of each extended key, by scan code, as the toolkit's callers
// read them (Home C7h, Up C8h, F1 BBh, Ctrl+End F5h, ...): 0 where an
// extended key gives none. Every scan code from 90h on gives none.
TEST(GetKeyTest, ScanCodeTable) {
  const uint8_t table[0x90] = {
      /* 00h */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8F,
      /* 10h */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0, 0, 0, 0, 0x9E, 0x9F,
      /* 20h */ 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0, 0, 0, 0, 0, 0xAC, 0xAD, 0xAE, 0xAF,
      /* 30h */ 0xB0, 0xB1, 0xB2, 0, 0, 0, 0, 0, 0, 0, 0, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
      /* 40h */ 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0, 0, 0xC7, 0xC8, 0xC9, 0, 0xCB, 0, 0xCD, 0, 0xCF,
      /* 50h */ 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
      /* 60h */ 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
      /* 70h */ 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
      /* 80h */ 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0, 0, 0,
  };
  for (int scan = 0; scan <= 0xFF; ++scan) {
    uint8_t code = 0;
    const bool known = ExtendedKeyCode(static_cast<uint8_t>(scan), &code);
    const uint8_t want = scan < 0x90 ? table[scan] : 0;
    EXPECT_EQ(known, want != 0) << std::hex << scan;
    EXPECT_EQ(code, known ? want : 0) << std::hex << scan;
  }
}

// The mouse: each case starts a fresh mouse that first reports the pointer
// at (40, 13); a key behind the reports shows that they gave nothing.
TEST(GetKeyTest, MotionCountsBeyondTheThresholdFromWhereTheCallBegan) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> moves;
    std::vector<int> codes;
  } cases[] = {
      {"two rows down", {{40, 14}, {40, 15}}, {'k'}},
      {"three rows down", {{40, 14}, {40, 15}, {40, 16}}, {0x81, 'k'}},
      {"one row up", {{40, 12}}, {0x80, 'k'}},
      {"two columns left", {{39, 13}, {38, 13}}, {'k'}},
      {"three columns left", {{37, 13}}, {0x82, 'k'}},
      {"four columns right", {{44, 13}}, {'k'}},
      {"five columns right", {{45, 13}}, {0x83, 'k'}},
      {"down wins over left", {{30, 20}}, {0x81, 'k'}},
      // Each code makes its position the centre: two steps, two codes.
      {"up twice", {{40, 12}, {40, 11}}, {0x80, 0x80, 'k'}},
      // Back where it came from is a movement too.
      {"up and back", {{40, 12}, {40, 13}, {40, 14}, {40, 15}}, {0x80, 0x81, 'k'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MouseQueue mouse;
    MouseState state = InitMouse(&mouse);
    ASSERT_TRUE(state.mousePresent);
    state.horizontalThreshold = 3;  // as the file picker's start-up sets it
    EXPECT_EQ(state.verticalThreshold, 1);
    mouse.Move(40, 13);
    for (const auto& [col, row] : c.moves) mouse.Move(col, row);
    platform::KeyQueue keys;
    keys.PushKey('k');
    EXPECT_EQ(CodesUntilEsc(keys, state), c.codes);
  }
}

TEST(GetKeyTest, AClickGivesOneCodeHoweverLongTheButtonIsHeld) {
  platform::MouseQueue mouse;
  MouseState state = InitMouse(&mouse);
  ASSERT_TRUE(state.mousePresent);
  state.horizontalThreshold = 3;
  mouse.Move(40, 13);
  mouse.Press(platform::kMouseLeft);
  // Held while the hand shakes a little, then let go.
  for (int i = 0; i < 50; ++i) mouse.Move(40 + i % 2, 13);
  mouse.Release(platform::kMouseLeft);
  mouse.Press(platform::kMouseRight);
  mouse.Release(platform::kMouseRight);
  // Both at once give nothing, nor does the one left down when the other
  // goes up.
  mouse.Press(platform::kMouseLeft | platform::kMouseRight);
  mouse.Release(platform::kMouseRight);
  mouse.Release(platform::kMouseLeft);
  platform::KeyQueue keys;
  keys.PushKey(platform::kKeyEnter);
  EXPECT_EQ(CodesUntilEsc(keys, state), (std::vector<int>{0x85, 0x84, 0x0D}));
  EXPECT_EQ(mouse.pending(), 0u);
}

TEST(GetKeyTest, MouseReportsComeBeforeAWaitingKey) {
  platform::MouseQueue mouse;
  MouseState state = InitMouse(&mouse);
  ASSERT_TRUE(state.mousePresent);
  mouse.Move(40, 13);
  mouse.Press(platform::kMouseLeft);
  platform::KeyQueue keys;
  keys.PushExtended(platform::kScanDown);
  EXPECT_EQ(GetKey(keys, state), 0x85);
  EXPECT_EQ(GetKey(keys, state), 0xD0);
  EXPECT_EQ(keys.readsPastEnd(), 0);
}

}  // namespace
}  // namespace tarvo
