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

TEST(GetKeyTest, ScanCodeTable) {
  int folded = 0, shifted = 0;
  for (int scan = 0; scan <= 0xFF; ++scan) {
    uint8_t code = 0;
    if (!ExtendedKeyCode(static_cast<uint8_t>(scan), &code)) continue;
    if (code == scan + 0x80) ++folded;
    if (code == scan + 6) ++shifted;
  }
  // 0Fh, 10h-19h, 1Eh-26h, 2Ch-32h, 3Bh-44h, 47h-49h, 4Bh, 4Dh, 4Fh-7Fh;
  // 80h-8Ch.
  EXPECT_EQ(folded, 1 + 10 + 9 + 7 + 10 + 3 + 1 + 1 + 49);
  EXPECT_EQ(shifted, 13);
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
  EXPECT_EQ(pgDn.kind, UserInput::Kind::kExtended);
  EXPECT_EQ(pgDn.code, platform::kScanPgDn);
  // Without a mouse only the keys are read.
  mouse.Press(platform::kMouseLeft);
  const UserInput a = ReadInput(keys, nullptr);
  EXPECT_EQ(a.kind, UserInput::Kind::kKey);
  EXPECT_EQ(a.code, 'a');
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
