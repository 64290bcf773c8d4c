#include "setup/setup_session.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir.h"
#include "testing/platform_test_util.h"
#include "setup/main_menu.h"
#include "testing/setup_test_util.h"
#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

const std::string kShade = "░";

std::string Shades(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kShade;
  return out;
}

bool AboutIsOpen(const platform::Screen& screen) {
  return RowText(screen, 8, 5, 21) == "╒═╡ About Tarvo ╞";
}

TEST(SetupSessionTest, FirstScreenShowsShadeTitlePanelMenuAndHelpLine) {
  platform::Screen screen;
  platform::Console console(&screen);
  RecordingKeys keys(&screen);
  keys.PushKey(platform::kKeyEsc);
  RunSetupSession(console, keys);
  ASSERT_EQ(keys.seen.size(), 1u);
  const platform::Screen& first = keys.seen[0];

  EXPECT_EQ(RowText(first, 1), "┌" + [] {
    std::string s;
    for (int i = 0; i < 76; ++i) s += "─";
    return s;
  }() + "┐" + kShade + " ");
  EXPECT_EQ(RowText(first, 2, 1, 66),
            "│ Tarvocfg 1.00 - Tarvo Nodelist Change Report Generator Setup    ");
  EXPECT_EQ(RowText(first, 3, 3, 52), "Copyright (c) the Tarvo developers. Free software.");
  EXPECT_EQ(RowText(first, 6), Shades(79) + " ");
  EXPECT_EQ(RowText(first, 24), Shades(79) + " ");
  EXPECT_EQ(RowText(first, 10, 20, 60),
            Shades(6) + "╒═╡ Tarvo Main Menu ╞═══════╕" + Shades(6));
  EXPECT_EQ(RowText(first, 12, 26, 55), "│ Create New Config File    │" + kShade);
  EXPECT_EQ(RowText(first, 13, 28, 52), "Edit Existing Config File");
  EXPECT_EQ(RowText(first, 14, 28, 52), "About Tarvo              ");
  EXPECT_EQ(RowText(first, 25, 1, 68),
            "Esc=Exit Create a new Configuration File and Save to a new filename ");

  const std::map<uint8_t, char> legend = {{0x07, 'g'}, {0x08, 's'}, {0x30, 'c'}, {0x3B, 'b'},
                                          {0x3F, 'w'}, {0x03, 'f'}, {0x1E, 't'}, {0x1F, 'h'},
                                          {0x0E, 'y'}};
  EXPECT_EQ(RowAttrs(first, 2, 1, 80, legend),
            "cc" + std::string(60, 'w') + std::string(15, 'c') + "bsg");
  EXPECT_EQ(RowAttrs(first, 5, 1, 80, legend), "g" + std::string(78, 's') + "g");
  EXPECT_EQ(RowAttrs(first, 10, 25, 56, legend),
            "gfff" + std::string(17, 't') + std::string(9, 'f') + "gg");
  EXPECT_EQ(RowAttrs(first, 12, 26, 56, legend),
            "ff" + std::string(25, 'h') + "ffsg");
  EXPECT_EQ(RowAttrs(first, 17, 26, 56, legend), "g" + std::string(29, 's') + "g");
  EXPECT_EQ(RowAttrs(first, 25, 1, 10, legend), "yyygggggg" "y");
  EXPECT_TRUE(first.CursorHidden());
}

TEST(SetupSessionTest, TheScreenAndCursorFoundAtStartComeBackAtTheEnd) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  const platform::Screen before = screen;
  console.GotoXY(17, 10);
  RecordingKeys keys(&screen);
  keys.PushExtended(platform::kScanUp);
  keys.Push("\r");  // the About box
  keys.Push("q");
  RunSetupSession(console, keys);  // the queue's end is the Esc that leaves
  EXPECT_EQ(keys.readsPastEnd(), 1);
  EXPECT_EQ(0, std::memcmp(screen.Bytes(), before.Bytes(), 4000));
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 10);
  EXPECT_EQ(console.TextAttr(), 0x07);
  EXPECT_FALSE(screen.CursorHidden());
}

TEST(SetupSessionTest, AfterAnActionTheMenuIsActiveAgainOnTheSameItem) {
  testing_support::TempDir empty;
  testing_support::ScopedCurrentDir in(empty.path());
  for (int item : {1, 2, 3}) {
    platform::Screen screen;
    platform::Console console(&screen);
    RecordingKeys keys(&screen);
    for (int i = 1; i < item; ++i) keys.PushExtended(platform::kScanDown);
    keys.Push("\r");
    if (item == 1) keys.Push("\x1b");  // leaves Edit Config, nothing changed
    // Closes the picker's "No files found" or the About box.
    if (item >= 2) keys.Push(" ");
    keys.Push("\x1b");
    RunSetupSession(console, keys);
    const platform::Screen& after = keys.seen.back();
    SCOPED_TRACE(item);
    const std::map<uint8_t, char> legend = {{0x03, 'f'}, {0x1E, 't'}, {0x1F, 'h'}};
    EXPECT_EQ(RowAttrs(after, 10, 26, 54, legend),
              "fff" + std::string(17, 't') + std::string(9, 'f'));
    EXPECT_EQ(RowAttrs(after, 13, 26, 26, legend), "f");
    EXPECT_EQ(RowAttrs(after, 16, 26, 54, legend), std::string(29, 'f'));
    EXPECT_EQ(RowAttrs(after, 11 + item, 28, 52, legend), std::string(25, 'h'));
    // The About box takes the keys typed ahead of it, the Esc as well.
    EXPECT_EQ(keys.readsPastEnd(), item == 3 ? 1 : 0);
  }
}

TEST(SetupSessionTest, EditExistingOpensTheChosenFileAndComesBackToTheMenu) {
  testing_support::TempDir dir;
  testing_support::ScopedCurrentDir in(dir.path());
  for (const char* name : {"NET250.CFG", "net251.cfg", "NOTES.TXT"}) {
    testing_support::WriteFileBytes(dir.File(name), std::vector<uint8_t>(1076, 0));
  }
  const std::string here = platform::CurrentDirectory() + "/";
  platform::Screen screen;
  platform::Console console(&screen);
  RecordingKeys keys(&screen);
  keys.PushExtended(platform::kScanDown);
  keys.Push("\r");
  keys.Push("\x1b");  // Esc in the picker: nothing chosen
  keys.Push("\r");
  keys.PushExtended(platform::kScanDown);
  keys.Push("\r");     // the second file
  keys.Push("\x1b");  // Edit Config left unchanged
  keys.Push("\x1b");
  RunSetupSession(console, keys);
  EXPECT_EQ(keys.readsPastEnd(), 0);

  // The picker's window on rows 9-18; the editor on the chosen file; the
  // menu back afterwards, item 2 on.
  const platform::Screen& picker = keys.seen[3];
  EXPECT_EQ(RowText(picker, 9, 13, 16), "╒═╡ ");
  EXPECT_EQ(RowText(picker, 10, 15, 24), "NET250.CFG");
  EXPECT_EQ(RowText(picker, 11, 15, 24), "net251.cfg");
  EXPECT_EQ(RowText(picker, 18, 13, 13), "╘");
  const platform::Screen& editor = keys.seen[keys.seen.size() - 2];
  const std::string title = "Edit Config (" + here + "net251.cfg)";
  EXPECT_EQ(RowText(editor, 9, 10, 15 + static_cast<int>(title.size())), "╒═╡ " + title + " ╞");
  const platform::Screen& menu = keys.seen.back();
  EXPECT_EQ(RowText(menu, 13, 28, 52), "Edit Existing Config File");
  EXPECT_EQ(menu.Attr(28, 13), 0x1F);
  EXPECT_EQ(RowText(menu, 18, 13, 13), "░");
}

TEST(SetupSessionTest, AboutBoxTakesTypedAheadKeysWithIt) {
  platform::Screen screen;
  platform::Console console(&screen);
  RecordingKeys keys(&screen);
  keys.PushExtended(platform::kScanUp);
  keys.Push("\r");
  keys.Push("x\r\r");  // x closes the box; the two Enters typed ahead go with it
  keys.PushExtended(platform::kScanDown);
  RunSetupSession(console, keys);
  // Three reads for Up and Enter, five in the box (x and the keys behind
  // it), then the menu's read past the queue's end.
  EXPECT_EQ(keys.readsPastEnd(), 1);
  ASSERT_EQ(keys.seen.size(), 9u);
  for (size_t i = 3; i < 8; ++i) EXPECT_TRUE(AboutIsOpen(keys.seen[i])) << i;
  const platform::Screen& about = keys.seen[3];
  ASSERT_TRUE(AboutIsOpen(about));
  EXPECT_EQ(RowText(about, 10, 20, 59), "Tarvo - Nodelist Change Report Generator");
  EXPECT_EQ(RowText(about, 11, 34, 45), "Version 1.00");
  EXPECT_EQ(RowText(about, 12, 17, 66), "Copyright (c) the Tarvo developers. Free software.");
  EXPECT_EQ(about.Attr(20, 10), 0x0E);
  EXPECT_EQ(about.Attr(17, 12), 0x0B);
  EXPECT_EQ(RowText(about, 25, 1, 29), "Press any key to continue... ");
  EXPECT_EQ(about.Attr(77, 21), 0x08);  // the About box's own shadow
  const platform::Screen& back = keys.seen.back();
  EXPECT_FALSE(AboutIsOpen(back));
  EXPECT_EQ(back.Attr(28, 14), 0x1F);  // About Tarvo still selected: Down was not acted on
  EXPECT_EQ(RowText(back, 25, 1, 30), "Esc=Exit Show the version and ");
}

// A paste is no key: the menu does not act on its Enter, the About box
// does not close for it.
TEST(SetupSessionTest, APasteNeitherActsInTheMenuNorClosesTheAboutBox) {
  platform::Screen screen;
  platform::Console console(&screen);
  RecordingKeys keys(&screen);
  keys.PushPaste("\r");
  keys.PushExtended(platform::kScanUp);
  keys.Push("\r");
  keys.PushPaste("x\r");
  keys.Push("q");
  RunSetupSession(console, keys);
  EXPECT_EQ(keys.readsPastEnd(), 1);
  ASSERT_EQ(keys.seen.size(), 9u);
  for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(AboutIsOpen(keys.seen[i])) << i;
  for (size_t i = 5; i < 8; ++i) EXPECT_TRUE(AboutIsOpen(keys.seen[i])) << i;
  EXPECT_FALSE(AboutIsOpen(keys.seen[8]));
}

}  // namespace
}  // namespace tarvo
