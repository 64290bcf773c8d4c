#include "tui/field_editor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

std::string Ext(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

const std::string kLeft = Ext(platform::kScanLeft);
const std::string kRight = Ext(platform::kScanRight);
const std::string kHome = Ext(platform::kScanHome);
const std::string kEnd = Ext(platform::kScanEnd);
const std::string kIns = Ext(platform::kScanIns);
const std::string kDel = Ext(platform::kScanDel);
const std::string kCtrlLeft = Ext(platform::kScanCtrlLeft);
const std::string kCtrlRight = Ext(platform::kScanCtrlRight);
const std::string kCtrlEnd = Ext(platform::kScanCtrlEnd);
const std::string kBackspace = "\x08";
const std::string kCtrlP = "\x10";
const std::string kEsc = "\x1b";
const std::string kEnter = "\r";

std::string Times(int n, const std::string& key) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key;
  return out;
}

// Hands out the keys given; when the first part is used up, the screen and
// the cursor are taken as they are at that moment, then the second part
// follows. Reads beyond both answer Esc and are counted.
class ScriptedKeys : public platform::KeySource {
 public:
  ScriptedKeys(platform::Console& console, std::string keys, std::string then)
      : console_(console), keys_(std::move(keys)), then_(std::move(then)) {}

  bool KeyPressed() override { return true; }
  uint8_t ReadKey() override {
    if (at_ == keys_.size() && !taken_) {
      taken_ = true;
      seen = console_.screen();
      cursorColumn = console_.CursorColumn();
      cursorRow = console_.CursorRow();
      cursorShape = console_.screen().CursorShape();
    }
    if (at_ < keys_.size()) return static_cast<uint8_t>(keys_[at_++]);
    if (thenAt_ < then_.size()) return static_cast<uint8_t>(then_[thenAt_++]);
    ++readsPastEnd;
    return platform::kKeyEsc;
  }

  platform::Screen seen;
  int cursorColumn = 0, cursorRow = 0;
  uint16_t cursorShape = 0;
  int readsPastEnd = 0;

 private:
  platform::Console& console_;
  std::string keys_, then_;
  size_t at_ = 0, thenAt_ = 0;
  bool taken_ = false;
};

const VideoState kVideo;  // a colour adapter

// The setup screens' field colours: 15 on 1 while editing, 3 on 0 after.
EditorOptions FieldColours() {
  EditorOptions options;
  options.editForeground = 15;
  options.editBackground = 1;
  options.normalForeground = 3;
  options.normalBackground = 0;
  return options;
}

struct EditRun {
  std::string text;    // after the edit
  std::string during;  // the field's columns once the keys were typed
  int cursor = 0;      // the cursor's column in the field then, from 1
  std::string after;   // the field's columns after the edit
  platform::Screen before, seen, final;
  int readsPastEnd = 0;
};

// Edits text in a field whose first column is (col, row) on a screen of
// distinct cells; the field is width columns wide.
EditRun Edit(const EditorOptions& options, std::string text, uint8_t maxLen,
             const std::string& keys, int width = 0, int col = 10, int row = 5,
             const std::string& then = kEnter) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  EditRun run;
  run.before = screen;
  console.SetCursor(col, row);
  ScriptedKeys script(console, keys, then);
  EditField({console, script, kVideo}, options, text, maxLen);
  if (width == 0) width = options.viewWidth != 0 ? options.viewWidth : maxLen;
  const int last = std::min(col + width - 1, platform::kScreenColumns);
  run.text = text;
  run.seen = script.seen;
  run.final = screen;
  run.during = RowText(script.seen, row, col, last);
  run.cursor = script.cursorColumn - col + 1;
  run.after = RowText(screen, row, col, last);
  run.readsPastEnd = script.readsPastEnd;
  return run;
}

// Every cell but the field's columns is as it was.
void ExpectOnlyFieldWritten(const platform::Screen& before, const platform::Screen& after,
                            int col, int row, int width, const std::string& label) {
  for (int r = 1; r <= platform::kScreenRows; ++r) {
    for (int c = 1; c <= platform::kScreenColumns; ++c) {
      if (r == row && c >= col && c < col + width) continue;
      ASSERT_TRUE(before.Char(c, r) == after.Char(c, r) && before.Attr(c, r) == after.Attr(c, r))
          << label << ": cell " << c << "," << r;
    }
  }
}

struct Case {
  const char* name;
  std::function<void(EditorOptions&)> options;  // beyond the field colours
  std::string entry;
  uint8_t maxLen;
  std::string keys;
  std::string during;  // the field once the keys were typed
  int cursor;          // pos - first + 1
  std::string text;    // the result after Enter
  std::string after;   // the field as redrawn
  std::string then = kEnter;  // the key that ends the edit
};

void RunCases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    EditorOptions options = FieldColours();
    if (c.options) c.options(options);
    const EditRun run = Edit(options, c.entry, c.maxLen, c.keys, 0, 10, 5, c.then);
    EXPECT_EQ(run.during, c.during) << c.name;
    EXPECT_EQ(run.cursor, c.cursor) << c.name;
    EXPECT_EQ(run.text, c.text) << c.name;
    EXPECT_EQ(run.after, c.after) << c.name;
    EXPECT_EQ(run.readsPastEnd, 0) << c.name;
    const int width = options.viewWidth != 0 ? options.viewWidth : c.maxLen;
    ExpectOnlyFieldWritten(run.before, run.seen, 10, 5, width, c.name);
    ExpectOnlyFieldWritten(run.before, run.final, 10, 5, width, c.name);
  }
}

TEST(FieldEditorTest, TextFieldKeys) {
  auto overwrite = [](EditorOptions& o) { o.insertMode = false; };
  auto upper = [](EditorOptions& o) { o.upperCase = true; };
  auto clears = [](EditorOptions& o) { o.escClears = true; };
  const Case cases[] = {
      {"insert into a full text pushes the last character out", nullptr, "ABCDE", 5, "X",
       "XABCD", 2, "XABCD", "XABCD"},
      {"insert into maxLen - 1 characters grows to maxLen", nullptr, "ABCD", 5, "X", "XABCD", 2,
       "XABCD", "XABCD"},
      {"insert at pos maxLen replaces the last character", nullptr, "ABCDE", 5,
       kEnd + kLeft + "XY", "ABCDX", 6, "ABCDX", "ABCDX"},
      {"overwrite at maxLen, then nothing more is taken", overwrite, "ABCDE", 5,
       kEnd + kLeft + "XYZ", "ABCDX", 6, "ABCDX", "ABCDX"},
      {"overwrite past the end appends", overwrite, "AB", 5, kEnd + "cd", "ABcd░", 5, "ABcd",
       "ABcd "},
      {"Ins switches to overwrite for this edit", nullptr, "ABCDE", 5, kIns + "XY", "XYCDE", 3,
       "XYCDE", "XYCDE"},
      {"upperCase converts typed letters only", upper, "ab", 6, kEnd + "c-d", "abC-D░", 6,
       "abC-D", "abC-D "},
      {"typing into an empty field", nullptr, "", 6, "abc", "abc░░░", 4, "abc", "abc   "},
      {"Left stops at 1, Right at length + 1", nullptr, "ABC", 6,
       Times(3, kRight) + kRight + "x" + Times(6, kLeft) + "y", "yABCx░", 2, "yABCx",
       "yABCx "},
      {"Home and End", nullptr, "ABC", 6, kEnd + "1" + kHome + "2", "2ABC1░", 2, "2ABC1",
       "2ABC1 "},
      {"Del at pos and past the end", nullptr, "ABCDE", 6, kRight + kDel + kEnd + kDel,
       "ACDE░░", 5, "ACDE", "ACDE  "},
      {"Backspace deletes before the cursor, not at pos 1", nullptr, "ABCDE", 6,
       kEnd + kBackspace + kHome + kBackspace, "ABCD░░", 1, "ABCD", "ABCD  "},
      {"Ctrl+End blanks the rest and keeps the length", nullptr, "ABCDE", 6,
       Times(2, kRight) + kCtrlEnd + kEnd + "!", "AB   !", 7, "AB   !", "AB   !"},
      {"control characters and other extended keys are ignored", nullptr, "AB", 6,
       std::string("\x01\x1f\t", 3) + Ext(platform::kScanUp) + Ext(platform::kScanF1 + 1) +
           Ext(platform::kScanPgDn),
       "AB░░░░", 1, "AB", "AB    "},
      {"Esc restores the value at entry", nullptr, "ABC", 6, "XY", "XYABC░", 3, "ABC",
       "ABC   ", kEsc},
      {"Esc with escClears empties the field", clears, "ABC", 6, "XY", "XYABC░", 3, "",
       "      ", kEsc},
  };
  RunCases(cases, std::size(cases));
}

// F1 shows the keys of a field over the screen; nothing typed while it is
// open reaches the value, Esc closes it and the edit goes on, the screen
// and the cursor as they were.
TEST(FieldEditorTest, F1ShowsTheKeysUntilEsc) {
  const EditRun run = Edit(FieldColours(), "abc", 10, kRight + Ext(platform::kScanF1) + "x",
                           0, 10, 5, "\r" + kEsc + "d" + kEnter);
  std::string shown;
  for (int row = 1; row <= platform::kScreenRows; ++row) shown += RowText(run.seen, row) + "\n";
  EXPECT_NE(shown.find("Ctrl+P        a colour code"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Esc closes this window"), std::string::npos) << shown;
  EXPECT_EQ(run.text, "adbc");
  EXPECT_EQ(run.readsPastEnd, 0);
  ExpectOnlyFieldWritten(run.before, run.final, 10, 5, 10, "after F1");
}

TEST(FieldEditorTest, WordMovesStopAfterSpacesDotsAndSeparators) {
  const Case cases[] = {
      {"Ctrl+Right from 1 goes to the N", nullptr, "C:\\NODE LIST", 12, kCtrlRight,
       "C:\\NODE LIST", 4, "C:\\NODE LIST", "C:\\NODE LIST"},
      {"Ctrl+Left from the end goes to the L", nullptr, "C:\\NODE LIST", 12, kEnd + kCtrlLeft,
       "C:\\NODE LIST", 9, "C:\\NODE LIST", "C:\\NODE LIST"},
      {"Ctrl+Right past the last word goes to the end", nullptr, "C:\\NODE LIST", 12,
       Times(3, kCtrlRight), "C:\\NODE LIST", 13, "C:\\NODE LIST", "C:\\NODE LIST"},
      {"Ctrl+Left stops at 1", nullptr, "C:\\NODE LIST", 12, kEnd + Times(4, kCtrlLeft),
       "C:\\NODE LIST", 1, "C:\\NODE LIST", "C:\\NODE LIST"},
      {"'/' and '.' delimit words too", nullptr, "/FIDO/NODELIST.123", 18,
       kCtrlRight + kCtrlRight + kCtrlRight + "x", "/FIDO/NODELIST.x12", 17,
       "/FIDO/NODELIST.x12", "/FIDO/NODELIST.x12"},
  };
  RunCases(cases, std::size(cases));
}

TEST(FieldEditorTest, NumberAndAddressFields) {
  auto range = [](EditorOptions& o) {
    o.numericOnly = true;
    o.minValue = 1;
    o.maxValue = 32767;
  };
  auto signedRange = [](EditorOptions& o) {
    o.numericOnly = true;
    o.minValue = -10;
    o.maxValue = 10;
  };
  auto digits = [](EditorOptions& o) { o.numericOnly = true; };
  auto address = [](EditorOptions& o) { o.addressChars = true; };
  auto both = [](EditorOptions& o) {
    o.numericOnly = true;
    o.addressChars = true;
  };
  const std::string clear = Times(3, kDel);
  const Case cases[] = {
      {"0 is below the range", range, "250", 5, clear + "0", "0░░░░", 2, "250", "250  "},
      {"40000 is above the range", range, "250", 5, clear + "40000", "40000", 6, "250",
       "250  "},
      {"empty counts as 0", range, "250", 5, clear, "░░░░░", 1, "250", "250  "},
      {"a letter cannot be typed, even in insert mode", range, "250", 5, "A" + kEnd + "b",
       "250░░", 4, "250", "250  "},
      {"a number in the range is kept", range, "250", 5, clear + "32767", "32767", 6, "32767",
       "32767"},
      {"the bounds are part of the range", range, "250", 5, clear + "1", "1░░░░", 2, "1",
       "1    "},
      {"no range: any digits", digits, "", 5, "007", "007░░", 4, "007", "007  "},
      {"- only first and only with a negative minimum", signedRange, "", 5, "-7-", "-7░░░", 3,
       "-7", "-7   "},
      {"- replaces the first character in overwrite mode", [&](EditorOptions& o) {
         signedRange(o);
         o.insertMode = false;
       },
       "7", 5, "-", "-░░░░", 2, "-", "-    "},
      {"- is refused with a minimum of 0 or more", range, "", 5, "-5", "5░░░░", 2, "5",
       "5    "},
      {"address characters", address, "", 12, "2:250/1x.0 @;", "2:250/1.0░░░", 10, "2:250/1.0",
       "2:250/1.0   "},
      {"numericOnly wins over addressChars", both, "", 8, "2:250/1", "22501░░░", 6, "22501",
       "22501   "},
  };
  RunCases(cases, std::size(cases));
}

TEST(FieldEditorTest, ScrollingFieldFollowsTheCursor) {
  auto view5 = [](EditorOptions& o) { o.viewWidth = 5; };
  const Case cases[] = {
      {"typed past the view, pos stays on the last column", view5, "", 20, "ABCDEFGH", "EFGH░",
       5, "ABCDEFGH", "ABCDE"},
      {"Backspace walks back, stepping the view back by two", view5, "", 20,
       "ABCDEFGH" + Times(3, kBackspace), "CDE░░", 4, "ABCDE", "ABCDE"},
      {"and on to the start", view5, "", 20, "ABCDEFGH" + Times(5, kBackspace), "ABC░░", 4,
       "ABC", "ABC  "},
      {"Home shows the start", view5, "", 20, "ABCDEFGH" + Times(3, kBackspace) + kHome,
       "ABCDE", 1, "ABCDE", "ABCDE"},
      {"End shows the end", view5, "ABCDEFGHIJ", 20, kEnd, "GHIJ░", 5, "ABCDEFGHIJ", "ABCDE"},
      {"Left past the view restarts it at pos", view5, "ABCDEFGHIJ", 20,
       kEnd + Times(6, kLeft), "EFGHI", 1, "ABCDEFGHIJ", "ABCDE"},
      {"the step back stops at the first character", view5, "ABCDEF", 20,
       kEnd + Times(5, kLeft) + Times(2, kRight) + kBackspace, "ABDEF", 3, "ABDEF", "ABDEF"},
      {"Del redraws the rest of the view", view5, "ABCDEFGHIJ", 20, kRight + kDel, "ACDEF", 2,
       "ACDEFGHIJ", "ACDEF"},
      {"a view as wide as maxLen does not scroll", [](EditorOptions& o) { o.viewWidth = 4; }, "AB",
       4, "CDE", "CDEA", 4, "CDEA", "CDEA"},
  };
  RunCases(cases, std::size(cases));
}

TEST(FieldEditorTest, AppendSeparatorOnAcceptedPaths) {
  auto separator = [](EditorOptions& o) { o.appendSeparator = true; };
  const Case cases[] = {
      {"without its separator", separator, "/FIDO/MAIL", 20, "", "/FIDO/MAIL░░░░░░░░░░", 1,
       "/FIDO/MAIL/", "/FIDO/MAIL/         "},
      {"with its separator", separator, "/FIDO/MAIL/", 20, "", "/FIDO/MAIL/░░░░░░░░░", 1,
       "/FIDO/MAIL/", "/FIDO/MAIL/         "},
      {"a backslash counts as there", separator, "C:\\MAIL\\", 20, "", "C:\\MAIL\\░░░░░░░░░░░░",
       1, "C:\\MAIL\\", "C:\\MAIL\\            "},
      {"a DOS path gets a backslash", separator, "C:\\MAIL", 20, "", "C:\\MAIL░░░░░░░░░░░░░",
       1, "C:\\MAIL\\", "C:\\MAIL\\            "},
      {"an empty path stays empty", separator, "", 6, "", "░░░░░░", 1, "", "      "},
      {"not after Esc", separator, "/FIDO", 6, kEnd + "X", "/FIDOX", 7, "/FIDO", "/FIDO ",
       kEsc},
  };
  RunCases(cases, std::size(cases));
}

TEST(FieldEditorTest, ColoursCursorAndPlaceAreThoseOfEntryAfterwards) {
  platform::Screen screen;
  platform::Console console(&screen);
  console.Window(5, 3, 60, 20);
  console.GotoXY(6, 2);  // (10, 4) on the screen
  console.SetTextAttr(0x4E);
  const EditorOptions options = FieldColours();
  ScriptedKeys script(console, "ab" + kIns, "c\r");
  std::string text = "xy";
  EditField({console, script, kVideo}, options, text, 6);
  EXPECT_EQ(text, "abcy");
  EXPECT_EQ(script.cursorColumn, 12);
  EXPECT_EQ(script.cursorRow, 4);
  EXPECT_EQ(script.cursorShape, 0x0607);  // overwrite after Ins
  EXPECT_EQ(RowAttrs(script.seen, 4, 9, 16, {{0x1F, 'e'}, {0x07, '.'}}), ".eeeeee.");
  EXPECT_EQ(RowAttrs(screen, 4, 9, 16, {{0x03, 'n'}, {0x07, '.'}}), ".nnnnnn.");
  EXPECT_EQ(console.CursorColumn(), 10);
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.WindowLeft(), 5);
  EXPECT_EQ(console.TextAttr(), 0x4E);
  EXPECT_TRUE(screen.CursorHidden());

  ScriptedKeys insert(console, "", "\r");
  EditField({console, insert, kVideo}, options, text, 6);
  EXPECT_EQ(insert.cursorShape, 0x0407);  // the insert cursor
}

TEST(FieldEditorTest, ShowColorCodesRedrawsTheCodesAsColours) {
  EditorOptions options = FieldColours();
  options.showColorCodes = true;
  const EditRun run = Edit(options, "NET %140%250", 20, "");
  EXPECT_EQ(run.during, "NET %140%250░░░░░░░░");
  EXPECT_EQ(run.after, "NET 250             ");
  EXPECT_EQ(RowAttrs(run.final, 5, 10, 29, {{0x03, 'n'}, {0x0E, 'y'}}),
            "nnnnyyyyyyyyyyyyyyyy");
  ExpectOnlyFieldWritten(run.before, run.final, 10, 5, 20, "codes");

  options.viewWidth = 5;  // a scrolling field shows its view's worth
  const EditRun scrolled = Edit(options, "NET %140%250", 20, "");
  EXPECT_EQ(scrolled.after, "NET 2");
  EXPECT_EQ(RowAttrs(scrolled.final, 5, 10, 14, {{0x03, 'n'}, {0x0E, 'y'}}), "nnnny");
}

TEST(FieldEditorTest, TextLongerThanTheFieldIsClippedToItsColumns) {
  // Codes inserted with Ctrl+P can make the text longer than maxLen.
  const std::string longText = "NET %140%250 NORTH";
  for (const bool codes : {false, true}) {
    EditorOptions options = FieldColours();
    options.showColorCodes = codes;
    const EditRun run = Edit(options, longText, 10, kEnd);
    EXPECT_EQ(run.during, "NET %140%2");
    EXPECT_EQ(run.cursor, 11);  // just past the field
    EXPECT_EQ(run.text, longText);
    EXPECT_EQ(run.after, codes ? "NET 250 NO" : "NET %140%2");
    ExpectOnlyFieldWritten(run.before, run.seen, 10, 5, 10, "long");
    ExpectOnlyFieldWritten(run.before, run.final, 10, 5, 10, "long");
  }
  // A field at the right edge of the screen does not run on into the next row.
  const EditRun edge = Edit(FieldColours(), longText, 10, "", 0, 75, 5);
  EXPECT_EQ(edge.during, "NET %1");
  EXPECT_EQ(edge.after, "NET %1");
  ExpectOnlyFieldWritten(edge.before, edge.final, 75, 5, 6, "edge");
}

TEST(FieldEditorTest, ColorDialogOfCtrlP) {
  // Taken while the dialog waits for its first key.
  EditRun open = Edit(FieldColours(), "NET 250", 20, kEnd + kLeft + kLeft + kLeft + kCtrlP, 0,
                      10, 5, kEnter + kEnter);
  EXPECT_EQ(RowText(open.seen, 11, 28, 53), "╒═╡ Color ╞═════════════╕" + RowText(open.before, 11, 53, 53));
  EXPECT_EQ(RowText(open.seen, 13, 29, 51), " Enter Sequence:       ");
  EXPECT_EQ(RowText(open.seen, 14, 29, 51), " >070                  ");
  EXPECT_EQ(RowAttrs(open.seen, 14, 30, 34, {{0x09, 'b'}, {0x1F, 'e'}, {0x03, 'c'}}), "beeec");
  EXPECT_EQ(RowAttrs(open.seen, 16, 29, 53, {{0x08, 's'}}), std::string(25, 's'));
  EXPECT_EQ(open.text, "NET %070%250");
  EXPECT_EQ(RowText(open.final, 11, 28, 53), RowText(open.before, 11, 28, 53));

  struct CtrlPCase {
    const char* name;
    std::string entry, keys, text;
  } cases[] = {
      {"Esc gives nothing", "NET 250", kEnd + kCtrlP + kEsc, "NET 250"},
      {"Enter gives 070, inserted before pos, pos past it", "NET 250",
       Times(4, kRight) + kCtrlP + kEnter + "!", "NET %070%!250"},
      {"typed digits overwrite 070", "", kCtrlP + "14" + kEnter, "%140%"},
      {"letters are refused in the dialog", "", kCtrlP + "1x4" + kEnter, "%140%"},
      {"nothing is inserted at pos maxLen", "ABCDEFGHIJKLMNOPQRS", kEnd + kCtrlP + kEnter,
       "ABCDEFGHIJKLMNOPQRS"},
  };
  for (const CtrlPCase& c : cases) {
    const EditRun run = Edit(FieldColours(), c.entry, 20, c.keys);
    EXPECT_EQ(run.text, c.text) << c.name;
    EXPECT_EQ(run.readsPastEnd, 0) << c.name;
    ExpectOnlyFieldWritten(run.before, run.final, 10, 5, 20, c.name);
  }

  // The dialog's own field takes none of the caller's range, separator or
  // case, and the caller's field keeps them.
  EditorOptions path = FieldColours();
  path.appendSeparator = true;
  path.upperCase = true;
  path.minValue = 100;
  path.maxValue = 200;
  path.viewWidth = 30;
  EXPECT_EQ(Edit(path, "/mail", 40, kEnd + kCtrlP + "9" + kEnter).text, "/mail%970%/");
}

// Keys from a queue, the screen kept as it was at the last read.
class WatchedQueue : public platform::KeyQueue {
 public:
  explicit WatchedQueue(const platform::Screen* screen) : screen_(screen) {}
  uint8_t ReadKey() override {
    seen = *screen_;
    return KeyQueue::ReadKey();
  }
  platform::Screen seen;

 private:
  const platform::Screen* screen_;
};

std::vector<uint8_t> GridBytes(const platform::Screen& screen) {
  const uint8_t* bytes = screen.Bytes();
  return std::vector<uint8_t>(bytes, bytes + platform::kScreenColumns * platform::kScreenRows * 2);
}

struct QueueRun {
  std::string text;
  platform::Screen atLastKey;  // the screen when the last key (Enter or Esc) was read
  int readsPastEnd = 0;
};

QueueRun EditFromQueue(const EditorOptions& options, std::string text, uint8_t maxLen,
                       const std::function<void(platform::KeyQueue&)>& push) {
  platform::Screen screen;
  platform::Console console(&screen);
  FillDistinct(screen);
  console.SetCursor(10, 5);
  WatchedQueue keys(&screen);
  push(keys);
  EditField({console, keys, kVideo}, options, text, maxLen);
  return {text, keys.seen, keys.readsPastEnd()};
}

// A paste is typed as the characters would be, by the field's rules, with
// its control characters and line ends left out: the same text and the
// same screen as typing them, and the edit goes on after it.
TEST(FieldEditorTest, APasteIsTypedAsItsCharacters) {
  struct PasteCase {
    const char* name;
    std::function<void(EditorOptions&)> options;
    std::string entry;
    uint8_t maxLen;
    std::string pasted;
    std::string typed;  // the same without what the field drops
    std::string text;
  } cases[] = {
      {"an upper-case path", [](EditorOptions& o) { o.upperCase = true; }, "", 40,
       "first\r\nc:\\fido\tnodelist\n", "firstc:\\fidonodelist", "FIRSTC:\\FIDONODELIST"},
      {"digits only", [](EditorOptions& o) { o.numericOnly = true; }, "", 5, "12a-3\r45678",
       "12a-345678", "12345"},
      {"address characters", [](EditorOptions& o) { o.addressChars = true; }, "", 19,
       "2:250/1 x.5", "2:250/1 x.5", "2:250/1.5"},
      {"a scrolling field", [](EditorOptions& o) { o.viewWidth = 10; }, "", 30,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"into a full field", [](EditorOptions&) {}, "ABCDE", 5, "xyz", "xyz", "xyzAB"},
      {"in overwrite mode", [](EditorOptions& o) { o.insertMode = false; }, "ABCDE", 5, "xy",
       "xy", "xyCDE"},
      {"nothing but line ends", [](EditorOptions&) {}, "AB", 5, "\r\n\r\n", "", "AB"},
  };
  for (const PasteCase& c : cases) {
    EditorOptions options = FieldColours();
    c.options(options);
    const QueueRun pasted =
        EditFromQueue(options, c.entry, c.maxLen, [&](platform::KeyQueue& keys) {
          keys.PushPaste(c.pasted);
          keys.Push(kEnter);
        });
    const QueueRun typed =
        EditFromQueue(options, c.entry, c.maxLen, [&](platform::KeyQueue& keys) {
          keys.Push(c.typed);
          keys.Push(kEnter);
        });
    EXPECT_EQ(pasted.text, c.text) << c.name;
    EXPECT_EQ(typed.text, c.text) << c.name;
    EXPECT_EQ(GridBytes(pasted.atLastKey), GridBytes(typed.atLastKey)) << c.name;
    EXPECT_EQ(pasted.readsPastEnd, 0) << c.name;
  }

  // The cursor is behind what was pasted; Esc still gives the old value back.
  EXPECT_EQ(EditFromQueue(FieldColours(), "AB", 10,
                          [](platform::KeyQueue& keys) {
                            keys.Push(kRight);
                            keys.PushPaste("xy");
                            keys.Push("z" + kEnter);
                          })
                .text,
            "AxyzB");
  EXPECT_EQ(EditFromQueue(FieldColours(), "AB", 10,
                          [](platform::KeyQueue& keys) {
                            keys.PushPaste("xy\r");
                            keys.Push(kEsc);
                          })
                .text,
            "AB");
}

TEST(FieldEditorTest, TextToLongTakesTheNumberAtTheStart) {
  struct NumberCase {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},          {"250", 250},         {"-45", -45},
      {"12a3", 12},     {"abc", 0},           {"-", 0},
      {"%070%", 0},     {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"99999999999", 999999999},  // the digit that would overflow ends it
      {"40000", 40000}, {"007", 7},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(TextToLong(std::string_view(c.text)), c.value) << c.text;
}

}  // namespace
}  // namespace tarvo
