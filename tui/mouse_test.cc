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

// The pointer: motion alone gives nothing; a button going down alone gives
// its code once, with the cell it went down in; the wheel is Up and Down.
TEST(GetKeyTest, ClicksNameTheirCellAndTheWheelIsUpAndDown) {
  platform::MouseQueue mouse;
  MouseState state = InitMouse(&mouse);
  ASSERT_TRUE(state.mousePresent);
  mouse.Move(40, 13);
  mouse.Move(10, 3);
  mouse.Press(platform::kMouseLeft);
  // Held while the hand shakes a little, then let go.
  for (int i = 0; i < 50; ++i) mouse.Move(10 + i % 2, 3);
  mouse.Release(platform::kMouseLeft);
  mouse.Move(70, 24);
  mouse.Press(platform::kMouseRight);
  mouse.Release(platform::kMouseRight);
  // Both at once give nothing, nor does the one left down when the other
  // goes up.
  mouse.Press(platform::kMouseLeft | platform::kMouseRight);
  mouse.Release(platform::kMouseRight);
  mouse.Release(platform::kMouseLeft);
  mouse.Wheel(-1);
  mouse.Wheel(1);
  platform::KeyQueue keys;
  keys.PushKey(0x85);  // a typed character with the left button's code
  EXPECT_EQ(GetKey(keys, state), 0x85);
  EXPECT_TRUE(state.click.valid);
  EXPECT_EQ(state.click.column, 10);
  EXPECT_EQ(state.click.row, 3);
  EXPECT_EQ(GetKey(keys, state), 0x84);
  EXPECT_EQ(state.click.column, 70);
  EXPECT_EQ(state.click.row, 24);
  EXPECT_EQ(GetKey(keys, state), kCodeUp);
  EXPECT_FALSE(state.click.valid);
  EXPECT_EQ(GetKey(keys, state), kCodeDown);
  EXPECT_EQ(GetKey(keys, state), 0x85);
  EXPECT_FALSE(state.click.valid);  // not the mouse's
  EXPECT_EQ(mouse.pending(), 0u);
  EXPECT_EQ(keys.readsPastEnd(), 0);
}

TEST(ReadInputTest, KeysExtendedKeysAndTheMouseAsTheyCame) {
  platform::MouseQueue mouse;
  MouseState state = InitMouse(&mouse);
  mouse.Move(5, 6);
  mouse.Press(platform::kMouseLeft);
  mouse.Release(platform::kMouseLeft);
  platform::KeyQueue keys;
  keys.PushExtended(platform::kScanPgDn);
  keys.PushKey('a');
  const UserInput click = ReadInput(keys, &state);
  EXPECT_EQ(click.kind, UserInput::Kind::kClick);
  EXPECT_EQ(click.column, 5);
  EXPECT_EQ(click.row, 6);
  const UserInput pgDn = ReadInput(keys, &state);
  EXPECT_EQ(pgDn.kind, UserInput::Kind::kKey);
  EXPECT_TRUE(pgDn.key.IsExtended(platform::kScanPgDn));
  // Without a mouse only the keys are read.
  mouse.Press(platform::kMouseLeft);
  const UserInput a = ReadInput(keys, nullptr);
  EXPECT_EQ(a.kind, UserInput::Kind::kKey);
  EXPECT_TRUE(a.key.IsChar('a'));
  EXPECT_EQ(mouse.pending(), 1u);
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
