#include "tui/dialogs.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

TEST(DialogsTest, QuestionOf25CharactersSpansColumns25To56) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  const platform::Screen before = screen;
  platform::KeyQueue keys;
  // The answer is read while the window is open: look at it then.
  struct Peek : platform::KeySource {
    platform::Screen* screen;
    platform::Screen seen;
    bool KeyPressed() override { return true; }
    uint8_t ReadKey() override {
      seen = *screen;
      return 'n';
    }
  } peek;
  peek.screen = &screen;
  const std::string question = "Save changes to the file?";
  ASSERT_EQ(question.size(), 25u);
  EXPECT_FALSE(AskYesNo(console, peek, question));
  EXPECT_EQ(RowText(peek.seen, 12, 24, 57),
            RowText(before, 12, 24, 24) + "╒══════════════════════════════╕" +
                RowText(before, 12, 57, 57));
  EXPECT_EQ(RowText(peek.seen, 13, 25, 56), "│ " + question + "Yes │");
  EXPECT_EQ(RowText(peek.seen, 14, 25, 56), "╘══════════════════════════════╛");
  EXPECT_EQ(peek.seen.Attr(27, 13), 0x0C);
  EXPECT_EQ(peek.seen.Attr(52, 13), 0x0B);
  EXPECT_EQ(peek.seen.Attr(57, 13), 0x08);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.Bytes(), 4000));
}

TEST(DialogsTest, ReadYesNoIgnoresEverythingButEnterEscYAndN) {
  struct Case {
    std::string keys;
    bool answer;
    const char* shown;
    size_t left;  // keys not read
  } cases[] = {
      {"\r", true, "Yes", 0},
      {"y", true, "Yes", 0},
      {"Y", true, "Yes", 0},
      {"\x1b", false, "No ", 0},
      {"n", false, "No ", 0},
      {std::string("\0;\0H\0P\0K\0M", 10) + "abxz1 \x08" + "Nq", false, "No ", 1},
      {std::string("\0;", 2) + "qy\r", true, "Yes", 1},
  };
  for (const Case& c : cases) {
    platform::Screen screen;
    platform::Console console(&screen);
    platform::KeyQueue keys;
    keys.Push(c.keys);
    console.GotoXY(5, 3);
    EXPECT_EQ(ReadYesNo(console, keys), c.answer);
    EXPECT_EQ(RowText(screen, 3, 5, 7), c.shown);
    EXPECT_EQ(keys.pending(), c.left);
    EXPECT_EQ(keys.readsPastEnd(), 0);
  }

  // A paste answers nothing, whatever it holds.
  platform::Screen screen;
  platform::Console console(&screen);
  platform::KeyQueue keys;
  keys.PushTerminalBytes("\x1b[200~y\r\nY\x1b[201~n");
  EXPECT_FALSE(ReadYesNo(console, keys));
  EXPECT_EQ(keys.readsPastEnd(), 0);
}

uint32_t delayed = 0;
platform::Screen* watched = nullptr;
platform::Screen duringDelay;

TEST(DialogsTest, MessageStaysForItsTimeThroughTheClockAndAwaitsNoKey) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  const platform::Screen before = screen;
  platform::KeyQueue keys;
  keys.Push("x");
  watched = &screen;
  platform::SetDelayForTesting([](uint32_t ms) {
    delayed += ms;
    duringDelay = *watched;
  });
  ShowMessage(console, keys, "Saved!", 1500);  // h = 3: columns 34-46
  platform::SetDelayForTesting(nullptr);
  EXPECT_EQ(delayed, 1500u);
  EXPECT_EQ(keys.refreshes(), 1);  // shown before the pause
  EXPECT_EQ(keys.pending(), 1u);
  EXPECT_EQ(RowText(duringDelay, 12, 34, 46), "╒═══════════╕");
  EXPECT_EQ(RowText(duringDelay, 13, 34, 46), "│ Saved!    │");
  EXPECT_EQ(duringDelay.Attr(36, 13), 0x0C);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.Bytes(), 4000));
}

}  // namespace
}  // namespace tarvo
