#include "tui/menu.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

using platform::kScanDown;
using platform::kScanUp;

const std::vector<MenuItem> kItems = {
    {"First ", "help one"}, {"Second", "help two"}, {"Third ", "help three"}};
const WindowRect kInterior = {27, 11, 53, 15};

// The selected item, read from the highlight bar (15 on 1).
int Highlighted(const platform::Screen& screen, int count) {
  int found = 0;
  for (int i = 1; i <= count; ++i) {
    if (screen.Attr(28, 11 + i) == 0x1F) found = found == 0 ? i : -1;
  }
  return found;
}

TEST(MenuTest, UpAndDownWrapAroundAndEnterActsOnTheSelection) {
  struct Case {
    std::vector<uint8_t> scans;
    int selected;
  } cases[] = {
      {{}, 1},
      {{kScanDown}, 2},
      {{kScanUp}, 3},
      {{kScanDown, kScanDown, kScanDown}, 1},
      {{kScanUp, kScanUp, kScanDown}, 3},
      {{platform::kScanLeft, platform::kScanRight}, 1},
      {{kScanDown, platform::kScanHome}, 1},
      {{kScanDown, platform::kScanPgUp}, 1},
      {{platform::kScanEnd}, 3},
      {{platform::kScanPgDn}, 3},
  };
  for (const Case& c : cases) {
    platform::Screen screen;
    platform::Console console(&screen);
    platform::KeyQueue keys;
    for (uint8_t scan : c.scans) keys.PushExtended(scan);
    keys.Push("x \t\r");
    std::vector<int> acted;
    platform::Screen atAction;
    MenuHooks hooks;
    hooks.action = [&](int item) {
      acted.push_back(item);
      atAction = screen;
      console.Window(1, 1, 80, 25);  // what an action may leave behind
    };
    VerticalMenu(console, keys, kItems, kInterior, hooks);
    EXPECT_EQ(acted, std::vector<int>{c.selected});
    EXPECT_EQ(Highlighted(atAction, 3), c.selected);
    EXPECT_EQ(Highlighted(screen, 3), c.selected);  // still after the action
    EXPECT_EQ(keys.readsPastEnd(), 1);              // ended by Esc
  }

  // A paste is no key: neither its Enter, its Esc nor its arrow act.
  platform::Screen screen;
  platform::Console console(&screen);
  platform::KeyQueue keys;
  keys.PushTerminalBytes("\x1b[200~x\r\n\x1b\x1b[B\x1b[B\r\x1b[201~\x1b[B\r");
  std::vector<int> acted;
  MenuHooks hooks;
  hooks.action = [&](int item) { acted.push_back(item); };
  VerticalMenu(console, keys, kItems, kInterior, hooks);
  EXPECT_EQ(acted, std::vector<int>{2});
  EXPECT_EQ(keys.readsPastEnd(), 1);
}

TEST(MenuTest, LabelsHighlightAndHelpLine) {
  platform::Screen screen;
  platform::Console console(&screen);
  platform::KeyQueue keys;
  keys.PushExtended(kScanDown);
  keys.PushKey(platform::kKeyEsc);
  VerticalMenu(console, keys, kItems, kInterior, {});
  EXPECT_EQ(RowText(screen, 12, 27, 34), " First  ");
  EXPECT_EQ(RowText(screen, 13, 28, 33), "Second");
  const std::map<uint8_t, char> legend = {{0x07, 'g'}, {0x1F, 'h'}, {0x0E, 'y'}};
  EXPECT_EQ(RowAttrs(screen, 12, 28, 33, legend), "gggggg");
  EXPECT_EQ(RowAttrs(screen, 13, 28, 33, legend), "hhhhhh");
  EXPECT_EQ(RowText(screen, 25, 1, 20), "Esc=Exit help two   ");
  EXPECT_EQ(RowAttrs(screen, 25, 1, 20, legend), "yyygggggg" "yyyyyyyy" "yyy");
  EXPECT_EQ(console.WindowLeft(), 27);
  EXPECT_EQ(console.WindowBottom(), 15);
}

TEST(MenuTest, OneItemStaysSelectedAndSkippedItemsArePassedOver) {
  {
    platform::Screen screen;
    platform::Console console(&screen);
    platform::KeyQueue keys;
    keys.PushExtended(kScanUp);
    keys.PushExtended(kScanDown);
    keys.Push("\r\x1b");
    std::vector<int> acted;
    MenuHooks hooks;
    hooks.action = [&](int item) { acted.push_back(item); };
    VerticalMenu(console, keys, {{"Only", "the one"}}, kInterior, hooks);
    EXPECT_EQ(acted, std::vector<int>{1});
    EXPECT_EQ(Highlighted(screen, 1), 1);
  }
  {
    platform::Screen screen;
    platform::Console console(&screen);
    platform::KeyQueue keys;
    keys.PushExtended(kScanDown);  // 1 -> 3
    keys.Push("\r");
    keys.PushExtended(kScanUp);  // 3 -> 1
    keys.Push("\r\x1b");
    std::vector<int> acted;
    MenuHooks hooks;
    hooks.action = [&](int item) { acted.push_back(item); };
    hooks.skip = [](int item) { return item == 2; };
    hooks.labelForeground = [](int item) -> uint8_t { return item == 2 ? 8 : 7; };
    VerticalMenu(console, keys, kItems, kInterior, hooks);
    EXPECT_EQ(acted, (std::vector<int>{3, 1}));
    EXPECT_EQ(screen.Attr(28, 13), 0x08);
  }
}

// Items on rows 12-14, columns 27-53. A click selects the row under it,
// a second click on the selected row acts; a click beside the rows, on
// the frame or outside, and motion, do nothing; the wheel moves the bar
// and stops at the ends; Home and End pass over a skipped item. Each run
// ends with what acts (reports after an action are dropped).
TEST(MenuTest, ClicksActOnTheRowUnderThePointer) {
  platform::Screen screen;
  platform::Console console(&screen);
  platform::MouseQueue mouse;
  MouseState state = InitMouse(&mouse);
  auto click = [&](int column, int row) {
    mouse.Move(column, row);
    mouse.Press(platform::kMouseLeft);
    mouse.Release(platform::kMouseLeft);
  };
  platform::KeyQueue keys;
  std::vector<int> acted;
  MenuHooks hooks;
  hooks.action = [&](int item) { acted.push_back(item); };
  auto run = [&] {
    keys.PushKey(platform::kKeyEsc);
    VerticalMenu(console, keys, kItems, kInterior, hooks, &state);
    EXPECT_EQ(mouse.pending(), 0u);
    EXPECT_EQ(keys.readsPastEnd(), 0);
  };
  click(40, 14);  // Third: selected
  click(53, 14);  // Third again, at the interior's right edge: acts
  run();
  for (int i = 0; i < 3; ++i) mouse.Wheel(1);  // to Third, and no further
  click(40, 14);
  run();
  click(40, 11);  // the row above the items
  click(54, 12);  // the frame beside First
  click(26, 13);  // the frame left of Second
  click(40, 20);  // below the window
  mouse.Move(30, 13);  // motion over Second
  mouse.Wheel(-1);     // above the first: stays
  click(27, 12);       // First, at the left edge: acts
  run();
  keys.PushExtended(platform::kScanEnd);  // Third
  keys.Push("\r");
  keys.PushExtended(platform::kScanHome);  // First
  keys.Push("\r");
  run();
  EXPECT_EQ(acted, (std::vector<int>{3, 3, 1, 3, 1}));

  // Only the second item is there: clicks on the others, Home and End land
  // on it.
  hooks.skip = [](int item) { return item != 2; };
  acted.clear();
  click(30, 12);
  keys.PushExtended(platform::kScanHome);
  keys.Push("\r");
  keys.PushExtended(platform::kScanPgDn);
  keys.Push("\r");
  run();
  EXPECT_EQ(acted, (std::vector<int>{2, 2}));
}

// A click made while an action ran (its message read no mouse) is not
// taken by the menu afterwards.
TEST(MenuTest, ClicksDuringAnActionAreDropped) {
  platform::Screen screen;
  platform::Console console(&screen);
  platform::MouseQueue mouse;
  MouseState state = InitMouse(&mouse);
  platform::KeyQueue keys;
  keys.Push("\r\x1b");
  std::vector<int> acted;
  MenuHooks hooks;
  hooks.action = [&](int item) {
    acted.push_back(item);
    mouse.Move(30, 12);  // on First, selected: would act again
    mouse.Press(platform::kMouseLeft);
    mouse.Release(platform::kMouseLeft);
  };
  VerticalMenu(console, keys, kItems, kInterior, hooks, &state);
  EXPECT_EQ(acted, std::vector<int>{1});
  EXPECT_EQ(mouse.pending(), 0u);
}

// F1 opens a window of the keys over the menu; only Esc closes it, and
// the screen is as it was afterwards.
TEST(MenuTest, F1ShowsTheKeysUntilEsc) {
  platform::Screen screen;
  platform::Console console(&screen);
  platform::KeyQueue keys;
  platform::Screen shown, before;
  keys.PushExtended(platform::kScanF1);
  keys.Push("\rq");
  keys.PushExtended(kScanDown);
  keys.PushKey(platform::kKeyEsc);  // closes the window
  keys.Push("\r");                 // the menu again: acts on First
  keys.PushKey(platform::kKeyEsc);
  std::vector<int> acted;
  MenuHooks hooks;
  hooks.action = [&](int item) { acted.push_back(item); };
  // The keys run out only at the end; the window is caught on its way.
  struct Watching : platform::KeySource {
    platform::KeyQueue& inner;
    platform::Screen& screen;
    platform::Screen& shown;
    platform::Screen& before;
    int reads = 0;
    Watching(platform::KeyQueue& k, platform::Screen& s, platform::Screen& w, platform::Screen& b)
        : inner(k), screen(s), shown(w), before(b) {}
    bool KeyPressed() override { return inner.KeyPressed(); }
    uint8_t ReadKey() override {
      if (reads == 0) before = screen;
      if (reads == 2) shown = screen;  // after F1's two bytes
      ++reads;
      return inner.ReadKey();
    }
  } watching(keys, screen, shown, before);
  VerticalMenu(console, watching, kItems, kInterior, hooks);
  EXPECT_EQ(acted, std::vector<int>{1});
  std::string text;
  for (int row = 1; row <= 25; ++row) text += RowText(shown, row) + "\n";
  EXPECT_NE(text.find("Keys"), std::string::npos) << text;
  EXPECT_NE(text.find("Home, PgUp    the first row"), std::string::npos) << text;
  EXPECT_NE(text.find("Esc closes this window"), std::string::npos) << text;
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.Bytes(), 4000));
}

}  // namespace
}  // namespace tarvo
