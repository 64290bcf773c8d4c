#include "tui/menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tui/tui_test_util.h"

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
      {{platform::kScanLeft, platform::kScanF1, platform::kScanPgDn}, 1},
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

}  // namespace
}  // namespace tarvo
