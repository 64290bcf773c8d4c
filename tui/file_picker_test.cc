#include "tui/file_picker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir.h"
#include "testing/platform_test_util.h"
#include "tui/mouse.h"
#include "testing/tui_test_util.h"
#include "tui/video.h"

namespace tarvo {
namespace {

using testing_support::SetFileTime;
using testing_support::TempDir;

constexpr uint8_t kLook = '?';  // ignored by the picker: the grid is kept when it is read
constexpr uint8_t kFile = 0x07, kHighlight = 0x1F;

class LookingKeys : public platform::KeyQueue {
 public:
  explicit LookingKeys(const platform::Screen* screen) : screen_(screen) {}
  uint8_t ReadKey() override {
    const uint8_t key = KeyQueue::ReadKey();
    if (key == kLook) looks.push_back(*screen_);
    return key;
  }
  void Look() { PushKey(kLook); }
  void Extended(uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) PushExtended(scan);
  }
  std::vector<platform::Screen> looks;

 private:
  const platform::Screen* screen_;
};

// A picker run in a temporary directory of its own, on a screen whose
// every cell differs, so that a restore that misses one shows.
class FilePickerTest : public ::testing::Test {
 protected:
  FilePickerTest()
      : cwd_(dir_.path()),
        console_(&screen_),
        keys_(&screen_),
        video_(InitVideo()),
        mouse_(InitMouse(nullptr)),
        settings_(InitFilePicker(video_, mouse_)) {
    FillDistinct(screen_);
    console_.SetCursor(7, 3);
    screen_.SetCursorShape(0x0607);
    before_ = screen_;
    here_ = platform::CurrentDirectory() + "/";
  }

  void MakeFile(const std::string& name, size_t size = 100, int hour = 12, int minute = 0) {
    testing_support::WriteFileBytes(dir_.File(name), std::vector<uint8_t>(size, 'x'));
    SetFileTime(dir_.File(name), 2024, 6, 1, hour, minute);
  }
  void MakeFiles(const char* stem, int count) {
    for (int i = 1; i <= count; ++i) {
      MakeFile(stem + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".CFG");
    }
  }

  void Pick(const std::string& pattern = "*.CFG") {
    const PickedFile picked = PickFile({console_, keys_, video_}, mouse_, settings_, pattern);
    result_ = picked.name;
    status_ = picked.status;
  }

  void ExpectScreenBack() {
    EXPECT_EQ(0, std::memcmp(screen_.Bytes(), before_.Bytes(), 4000));
    EXPECT_EQ(console_.CursorColumn(), 7);
    EXPECT_EQ(console_.CursorRow(), 3);
    EXPECT_EQ(screen_.CursorShape(), 0x0607);
  }

  TempDir dir_;
  testing_support::ScopedCurrentDir cwd_;
  platform::Screen screen_;
  platform::Console console_;
  LookingKeys keys_;
  VideoState video_;
  MouseState mouse_;
  PickerSettings settings_;
  platform::Screen before_;
  std::string here_;
  std::string result_ = "left over";
  uint16_t status_ = 77;
};

// The highlighted entry's text, blanks trimmed, in the list area of the
// window at row 5 (the compact view's columns cover the detailed one's);
// empty when none.
std::string Highlighted(const platform::Screen& s, bool compact = false) {
  for (int row = 6; row <= 13; ++row) {
    int from = 0, to = 0;
    for (int col = compact ? 5 : 14; col <= (compact ? 74 : 66); ++col) {
      if (s.Attr(col, row) != kHighlight) continue;
      if (from == 0) from = col;
      to = col;
    }
    if (from == 0) continue;
    std::string text = RowText(s, row, from, to);
    const size_t a = text.find_first_not_of(' ');
    const size_t b = text.find_last_not_of(' ');
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
  }
  return "";
}

TEST_F(FilePickerTest, DetailedViewListsTheFilesInDirectoryOrder) {
  MakeFile("NET250.CFG", 1076);
  SetFileTime(dir_.File("NET250.CFG"), 1996, 3, 5, 13, 7);
  MakeFile("NET251.CFG", 20, 12, 30);
  MakeFile("NET252.CFG", 0, 0, 5);
  ASSERT_EQ(truncate(dir_.File("NET252.CFG").c_str(), 123456789), 0);  // sparse
  SetFileTime(dir_.File("NET252.CFG"), 2024, 6, 1, 0, 5);
  ASSERT_EQ(chmod(dir_.File("NET251.CFG").c_str(), 0444), 0);
  MakeFile("NOTES.TXT");
  keys_.Look();
  keys_.PushKey(platform::kKeyEnter);
  Pick();

  ASSERT_EQ(keys_.looks.size(), 1u);
  const platform::Screen& s = keys_.looks[0];
  // The window: columns 13-67, rows 5-14, its shadow beside and below.
  const std::string title = here_ + "*.CFG";
  EXPECT_EQ(RowText(s, 5, 13, 19 + static_cast<int>(title.size())),
            "╒═╡ " + title + " ╞═");
  EXPECT_EQ(RowText(s, 5, 67, 67), "╕");
  EXPECT_EQ(RowText(s, 6, 14, 66), " NET250.CFG      1076    Mar 05,1996     1:07p     A ");
  EXPECT_EQ(RowText(s, 7, 14, 66), " NET251.CFG        20    Jun 01,2024    12:30a  R  A ");
  // A size of nine digits takes a blank from the gap behind it; the line
  // keeps its width.
  EXPECT_EQ(RowText(s, 8, 14, 66), " NET252.CFG  123456789   Jun 01,2024     0:05a     A ");
  EXPECT_EQ(RowText(s, 9, 13, 67), "│" + std::string(53, ' ') + "│");
  EXPECT_EQ(RowText(s, 14, 13, 15), "╘══");
  const std::map<uint8_t, char> legend = {{kFile, 'f'}, {kHighlight, 'h'}, {0x03, 'w'}};
  EXPECT_EQ(RowAttrs(s, 6, 13, 67, legend), "w" + std::string(53, 'h') + "w");
  EXPECT_EQ(RowAttrs(s, 7, 13, 67, legend), "w" + std::string(53, 'f') + "w");
  EXPECT_EQ(s.Attr(68, 10), 0x08);
  EXPECT_TRUE(s.CursorHidden());

  EXPECT_EQ(result_, here_ + "NET250.CFG");
  EXPECT_EQ(status_, kPickChosen);
  ExpectScreenBack();
}

TEST_F(FilePickerTest, WholeNamesOfAnyCaseAndNoHiddenFilesOrDirectories) {
  MakeFile("net250.cfg");
  MakeFile("network250-backup.cfg");
  MakeFile("Net251.Cfg");
  MakeFile(".hidden.cfg");
  ASSERT_EQ(mkdir(dir_.File("dir.cfg").c_str(), 0755), 0);
  MakeFile("net250.cfg.txt");
  keys_.Look();
  keys_.PushKey(' ');
  keys_.Look();
  keys_.Extended(platform::kScanRight, 2);
  keys_.PushKey(platform::kKeyEnter);
  Pick();

  ASSERT_EQ(keys_.looks.size(), 2u);
  // The platform's search hands them out in byte order.
  EXPECT_EQ(RowText(keys_.looks[0], 6, 15, 26), "Net251.Cfg  ");
  EXPECT_EQ(RowText(keys_.looks[0], 7, 15, 26), "net250.cfg  ");
  EXPECT_EQ(RowText(keys_.looks[0], 8, 15, 26), "network250-»");
  EXPECT_EQ(RowText(keys_.looks[0], 8, 27, 34), "     100");
  EXPECT_EQ(RowText(keys_.looks[0], 9, 15, 26), std::string(12, ' '));
  // Compact: five names a line in a window of columns 4-75.
  EXPECT_EQ(RowText(keys_.looks[1], 6, 4, 46),
            "│ Net251.Cfg    net250.cfg    network250-» ");
  EXPECT_EQ(result_, here_ + "network250-backup.cfg");
}

TEST_F(FilePickerTest, SpaceKeepsTheCurrentEntryOnThePageAndHighlighted) {
  MakeFiles("F", 12);
  keys_.Extended(platform::kScanDown, 10);
  keys_.Look();
  keys_.PushKey(' ');
  keys_.Look();
  keys_.PushKey(' ');
  keys_.Look();
  keys_.PushKey(platform::kKeyEnter);
  Pick();

  ASSERT_EQ(keys_.looks.size(), 3u);
  EXPECT_EQ(RowText(keys_.looks[0], 6, 15, 21), "F04.CFG");
  EXPECT_EQ(Highlighted(keys_.looks[0]).substr(0, 7), "F11.CFG");

  const platform::Screen& compact = keys_.looks[1];
  EXPECT_EQ(RowText(compact, 5, 4, 6), "╒═╡");
  EXPECT_EQ(RowText(compact, 5, 75, 75), "╕");
  EXPECT_EQ(RowText(compact, 7, 5, 74),
            " F06.CFG       F07.CFG       F08.CFG       F09.CFG       F10.CFG      ");
  EXPECT_EQ(RowText(compact, 8, 5, 32), " F11.CFG       F12.CFG      ");
  EXPECT_EQ(compact.Attr(5, 8), kHighlight);
  EXPECT_EQ(compact.Attr(18, 8), kHighlight);
  EXPECT_EQ(compact.Attr(19, 8), kFile);
  EXPECT_EQ(Highlighted(compact, true), "F11.CFG");
  // Only one window's worth of the screen was changed: beside it, the
  // cells from before.
  EXPECT_EQ(RowText(compact, 6, 1, 3), RowText(before_, 6, 1, 3));

  // Back to the detailed view: the pages from the top, so 9-12.
  EXPECT_EQ(RowText(keys_.looks[2], 6, 15, 21), "F09.CFG");
  EXPECT_EQ(RowText(keys_.looks[2], 10, 14, 66), std::string(53, ' '));
  EXPECT_EQ(Highlighted(keys_.looks[2]).substr(0, 7), "F11.CFG");
  EXPECT_EQ(result_, here_ + "F11.CFG");
}

TEST_F(FilePickerTest, WindowPlacementOnA25RowScreen) {
  MakeFiles("P", 2);
  struct Case {
    int pickerTop, pickerRows, top, bottom;
  } cases[] = {{9, 0, 9, 18}, {24, 0, 5, 14}, {20, 0, 16, 25}, {0, 3, 5, 9}, {0, 24, 5, 14},
               {2, 23, 1, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pickerTop " << c.pickerTop << " rows " << c.pickerRows);
    settings_.pickerTop = c.pickerTop;
    settings_.pickerRows = c.pickerRows;
    keys_.looks.clear();
    keys_.Look();
    keys_.PushKey(platform::kKeyEsc);
    Pick();
    ASSERT_EQ(keys_.looks.size(), 1u);
    const platform::Screen& s = keys_.looks[0];
    EXPECT_EQ(RowText(s, c.top, 13, 13), "╒");
    EXPECT_EQ(RowText(s, c.bottom, 13, 13), "╘");
    EXPECT_EQ(RowText(s, c.top + 1, 15, 21), "P01.CFG");
    if (c.top > 1) {
      EXPECT_EQ(RowText(s, c.top - 1, 13, 13), RowText(before_, c.top - 1, 13, 13));
    }
    EXPECT_EQ(status_, kPickCancelled);
    EXPECT_EQ(result_, "");
    ExpectScreenBack();
  }
}

TEST_F(FilePickerTest, LongPathInTheTitleKeepsItsEndBehindATriangle) {
  const std::string sub = dir_.File("a-directory-with-a-name-long-enough-to-push-the-title");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  testing_support::WriteFileText(sub + "/NET250.CFG", "x");
  testing_support::ScopedCurrentDir in(sub);
  keys_.Look();
  keys_.PushKey(platform::kKeyEnter);
  Pick();
  ASSERT_EQ(keys_.looks.size(), 1u);
  const std::string text = platform::CurrentDirectory() + "/*.CFG";
  ASSERT_GT(text.size(), 48u);
  // The title block holds 48 characters between "╡ " and " ╞".
  EXPECT_EQ(RowText(keys_.looks[0], 5, 13, 67),
            "╒═╡ ◄" + text.substr(text.size() - 47) + " ╞╕");
  EXPECT_EQ(result_, platform::CurrentDirectory() + "/NET250.CFG");
}

TEST_F(FilePickerTest, PatternsWithADirectory) {
  ASSERT_EQ(mkdir(dir_.File("cfg").c_str(), 0755), 0);
  testing_support::WriteFileText(dir_.File("cfg/NET250.CFG"), "x");
  testing_support::WriteFileText(dir_.File("cfg/README"), "x");
  struct Case {
    const char* pattern;
    const char* title;
    const char* result;  // the first entry, chosen
  } cases[] = {{"cfg/*.CFG", "cfg/*.CFG", "cfg/NET250.CFG"},
               {"cfg/", "cfg/*.*", "cfg/NET250.CFG"},
               {"CFG\\README", "CFG\\README", "CFG\\README"},
               {"*.*", nullptr, "cfg"}};  // directories stay out: nothing here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    keys_.looks.clear();
    keys_.Look();
    keys_.PushKey(platform::kKeyEnter);
    Pick(c.pattern);
    ASSERT_EQ(keys_.looks.size(), 1u);
    if (c.title == nullptr) {
      EXPECT_EQ(status_, kPickNoFiles);
      EXPECT_EQ(result_, "");
      continue;
    }
    EXPECT_EQ(RowText(keys_.looks[0], 5, 17, 16 + static_cast<int>(strlen(c.title))), c.title);
    EXPECT_EQ(result_, c.result);
    EXPECT_EQ(status_, kPickChosen);
  }
}

// Keys over 20 files, eight rows a page: the first entry on the page and
// the highlighted one after each sequence (0 in first: no look).
TEST_F(FilePickerTest, KeysMoveOverThreePages) {
  MakeFiles("N", 20);
  using platform::KeyQueue;
  struct Case {
    const char* what;
    std::vector<uint8_t> scans;  // extended keys; ' ' for Space
    int rows;
    const char* first;
    const char* current;
  } cases[] = {
      {"PgDn", {0x51}, 8, "N09", "N09"},
      {"PgDn twice ends on the last page", {0x51, 0x51}, 8, "N13", "N17"},
      {"PgDn on the last page", {0x51, 0x51, 0x51}, 8, "N13", "N20"},
      {"PgUp back", {0x51, 0x51, 0x51, 0x49}, 8, "N05", "N12"},
      {"PgUp at the top", {0x49}, 8, "N01", "N01"},
      {"Down then PgDn", {0x50, 0x50, 0x50, 0x51}, 8, "N09", "N12"},
      {"Ctrl+End", {0x75}, 8, "N13", "N20"},
      {"Ctrl+End, Ctrl+Home", {0x75, 0x77}, 8, "N01", "N01"},
      {"End, Home", {0x4F, 0x47}, 8, "N01", "N01"},
      {"Down past the page scrolls one row", {0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50},
       8, "N02", "N09"},
      {"Up at the top, Left at the top", {0x48, 0x4B}, 8, "N01", "N01"},
      {"Down and Right stop at the end", {0x75, 0x50, 0x4D}, 8, "N13", "N20"},
      {"Up scrolls back", {0x51, 0x48}, 8, "N08", "N08"},
      // Compact, two rows of five: a page of ten.
      {"compact Right", {' ', 0x4D, 0x4D, 0x4D, 0x4D, 0x4D, 0x4D}, 2, "N01", "N07"},
      {"compact Down scrolls a row", {' ', 0x50, 0x50}, 2, "N06", "N11"},
      {"compact Ctrl+End shows two full rows", {' ', 0x75}, 2, "N11", "N20"},
      {"compact End stops at the row's end", {' ', 0x4D, 0x4D, 0x4F}, 2, "N01", "N05"},
      {"compact Home", {' ', 0x4D, 0x4D, 0x50, 0x47}, 2, "N01", "N06"},
      {"compact Left back over a row", {' ', 0x50, 0x50, 0x48, 0x4B}, 2, "N01", "N05"},
      {"compact PgDn", {' ', 0x4D, 0x51}, 2, "N11", "N12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.pickerRows = c.rows;
    keys_.looks.clear();
    for (uint8_t scan : c.scans) {
      if (scan == ' ') {
        keys_.PushKey(' ');
      } else {
        keys_.PushExtended(scan);
      }
    }
    keys_.Look();
    keys_.PushKey(platform::kKeyEnter);
    Pick();
    ASSERT_EQ(keys_.looks.size(), 1u);
    const platform::Screen& s = keys_.looks[0];
    const bool compact = c.scans[0] == ' ';
    EXPECT_EQ(RowText(s, 6, compact ? 6 : 15, compact ? 8 : 17), c.first);
    EXPECT_EQ(Highlighted(s, compact).substr(0, 3), c.current);
    EXPECT_EQ(result_, here_ + c.current + ".CFG");
  }
}

// Reports queued before the picker opened (in before), then those that
// arrive while it runs (in after): the picker's first look at the mouse
// finds before's and nothing else.
class ArrivingMouse : public platform::MouseSource {
 public:
  bool MouseReports() override { return true; }
  bool ReadMouse(platform::MouseEvent* event) override {
    if (before.ReadMouse(event)) return true;
    if (!open_) {
      open_ = true;
      return false;
    }
    return after.ReadMouse(event);
  }
  bool WaitForInput() override { return open_ && after.WaitForInput(); }
  // For the next picker: after's reports come once it is open.
  void Reopen() { open_ = false; }

  platform::MouseQueue before, after;

 private:
  bool open_ = false;
};

TEST_F(FilePickerTest, TheMousePointsChoosesAndCancels) {
  MakeFiles("M", 12);
  ArrivingMouse mouse;
  mouse_ = InitMouse(&mouse);
  ASSERT_TRUE(mouse_.mousePresent);
  settings_ = InitFilePicker(video_, mouse_);
  // Compact: five names a row in columns 5-74 from row 6 (window 4-75,
  // 5-14), each 14 columns wide.
  settings_.startDetailed = false;
  // Clicked in the menu before: none of it counts.
  mouse.before.Move(40, 7);
  mouse.before.Press(platform::kMouseLeft);
  mouse.before.Release(platform::kMouseLeft);
  auto click = [&](int column, int row, uint8_t button = platform::kMouseLeft) {
    mouse.after.Move(column, row);
    mouse.after.Press(button);
    mouse.after.Release(button);
  };
  click(40, 20);  // below the window
  click(4, 7);    // on its frame
  mouse.after.Move(20, 6);  // motion alone
  click(40, 7);   // selects M08 (row 2, third name)
  mouse.after.Wheel(-1);  // a row up: M03
  click(60, 8);   // right of M12, the last: nothing there
  click(40, 6);   // M03, selected already: chosen
  keys_.PushKey(platform::kKeyEsc);  // never read
  Pick();
  EXPECT_EQ(result_, here_ + "M03.CFG");
  EXPECT_EQ(status_, kPickChosen);
  EXPECT_EQ(keys_.pending(), 1u);
  ExpectScreenBack();

  // The wheel down, a right click outside (nothing) and inside (cancel).
  mouse.Reopen();
  mouse.after.Wheel(1);
  mouse.after.Wheel(1);
  mouse.after.Wheel(1);  // no third row: stays on M11
  click(10, 8);   // M11 as the wheel left it: chosen
  Pick();
  EXPECT_EQ(result_, here_ + "M11.CFG");
  mouse.Reopen();
  click(40, 20, platform::kMouseRight);
  click(40, 10, platform::kMouseRight);
  Pick();
  EXPECT_EQ(result_, "");
  EXPECT_EQ(status_, kPickCancelled);
  EXPECT_EQ(keys_.pending(), 1u);
  ExpectScreenBack();

  // Detailed (window 13-67): an entry is its whole row, to the attributes.
  settings_.startDetailed = true;
  mouse.Reopen();
  click(66, 8);
  click(14, 8);
  Pick();
  EXPECT_EQ(result_, here_ + "M03.CFG");
}

TEST_F(FilePickerTest, EscapeAndViewToggleCanBeTurnedOff) {
  MakeFiles("E", 3);
  settings_.allowEscape = false;
  settings_.allowViewToggle = false;
  keys_.PushKey(platform::kKeyEsc);
  keys_.PushKey(' ');
  keys_.PushExtended(platform::kScanDown);
  keys_.Look();
  keys_.PushKey(platform::kKeyEnter);
  Pick();
  ASSERT_EQ(keys_.looks.size(), 1u);
  EXPECT_EQ(RowText(keys_.looks[0], 5, 13, 13), "╒");  // still detailed
  EXPECT_EQ(result_, here_ + "E02.CFG");
}

TEST_F(FilePickerTest, NoFilesSaysSoAndWaitsForOneKey) {
  MakeFile("NOTES.TXT");
  settings_.pickerTop = 9;
  keys_.Look();
  keys_.PushKey('x');
  Pick();
  ASSERT_EQ(keys_.looks.size(), 1u);
  const platform::Screen& s = keys_.looks[0];
  EXPECT_EQ(RowText(s, 10, 13, 46), "│No files found.... press any key ");
  EXPECT_EQ(s.Attr(14, 10), 0x13);
  EXPECT_EQ(s.Attr(45, 10), 0x13);
  EXPECT_EQ(s.Attr(46, 10), 0x03);
  EXPECT_EQ(status_, kPickNoFiles);
  EXPECT_EQ(result_, "");
  EXPECT_EQ(keys_.pending(), 1u);
  ExpectScreenBack();
}

TEST_F(FilePickerTest, AnUnreadableCurrentDirectoryEndsAtOnce) {
  const std::string gone = dir_.File("gone");
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  testing_support::ScopedCurrentDir in(gone);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  keys_.PushKey(platform::kKeyEnter);
  Pick();
  EXPECT_EQ(status_, kPickNoDirectory);
  EXPECT_EQ(result_, "");
  EXPECT_EQ(keys_.pending(), 1u);
  ExpectScreenBack();
}

}  // namespace
}  // namespace tarvo
