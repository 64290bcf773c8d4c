// The built tarvocfg in a real terminal: tmux panes of their own.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "platform/tmux_session.h"

namespace {

using testing_support::PaneRow;
using testing_support::TmuxSession;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Program() { return testing_support::BinDir() + "/tarvocfg"; }

// The pane shows two lines, the terminal settings are noted, tarvocfg runs
// (its process id in tarvocfg.pid), and its exit code is shown after it.
// before: shell commands run first; term: the terminal type tarvocfg is
// told, when not tmux's own.
std::string Script(const std::string& before = "", const std::string& term = "") {
  const std::string run = term.empty() ? "exec \"$0\"" : "exec env TERM=" + term + " \"$0\"";
  return before +
         "printf 'earlier line one\\nearlier line two\\n'\n"
         "stty -g > stty.before\n"
         "sh -c 'echo $$ > tarvocfg.pid; " + run + "' '" + Program() + "'\n"
         "echo \"tarvocfg exit $?\"\n"
         "stty -g > stty.after\n"
         "exec sleep 3600\n";
}

std::string FirstScreen() {
  const std::string shade = "░";
  const std::string row79 = Repeat(shade, 79);
  std::vector<std::string> rows;
  rows.push_back("┌" + Repeat("─", 76) + "┐" + shade);
  rows.push_back("│ Tarvocfg 1.00 - Tarvo Nodelist Change Report Generator Setup" +
                 std::string(15, ' ') + "│" + shade);
  rows.push_back("│ Copyright (c) the Tarvo developers. Free software." + std::string(25, ' ') +
                 "│" + shade);
  rows.push_back("└" + Repeat("─", 76) + "┘" + shade);
  for (int r = 5; r <= 9; ++r) rows.push_back(row79);
  const std::string side = Repeat(shade, 25);
  rows.push_back(side + "╒═╡ Tarvo Main Menu ╞" + Repeat("═", 7) + "╕" + side);
  rows.push_back(side + "│" + std::string(27, ' ') + "│" + side);
  rows.push_back(side + "│ Create New Config File    │" + side);
  rows.push_back(side + "│ Edit Existing Config File │" + side);
  rows.push_back(side + "│ About Tarvo               │" + side);
  rows.push_back(side + "│" + std::string(27, ' ') + "│" + side);
  rows.push_back(side + "╘" + Repeat("═", 27) + "╛" + side);
  for (int r = 17; r <= 24; ++r) rows.push_back(row79);
  rows.push_back("Esc=Exit Create a new Configuration File and Save to a new filename");
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

bool HasHelp(const std::string& pane, const std::string& help) {
  return PaneRow(pane, 25) == "Esc=Exit " + help;
}

// Waits for the program's end and checks the terminal came back as it was.
void ExpectEndedWith(TmuxSession& tmux, int exitCode, int rows = 25) {
  std::string pane;
  ASSERT_TRUE(tmux.WaitForText("tarvocfg exit", &pane)) << pane;
  EXPECT_EQ(pane, "earlier line one\nearlier line two\ntarvocfg exit " +
                      std::to_string(exitCode) + "\n" + std::string(rows - 3, '\n'));
  ASSERT_TRUE(tmux.WaitFor(
      [&](const std::string&) {
        return !testing_support::ReadFileText(tmux.dir().File("stty.after")).empty();
      },
      nullptr));
  EXPECT_EQ(testing_support::ReadFileText(tmux.dir().File("stty.after")),
            testing_support::ReadFileText(tmux.dir().File("stty.before")));
}

const char kAboutHelp[] = "Show the version and copyright information of Tarvo";
const char kCreateHelp[] = "Create a new Configuration File and Save to a new filename";

TEST(TarvocfgTerminalTest, FirstScreenMenuAboutAndEsc) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane))
      << pane;

  // Colours: the panel white on cyan, the title yellow on blue, the
  // highlight white on blue, shadows dark grey.
  const std::string colours = tmux.Capture(true);
  EXPECT_NE(PaneRow(colours, 2).find("\x1b[97mTarvocfg 1.00"), std::string::npos) << colours;
  EXPECT_NE(PaneRow(colours, 2).find("\x1b[46m"), std::string::npos);
  EXPECT_NE(PaneRow(colours, 10).find("\x1b[93m\x1b[44m Tarvo Main Menu "), std::string::npos)
      << PaneRow(colours, 10);
  EXPECT_NE(PaneRow(colours, 12).find("\x1b[97m\x1b[44mCreate New Config File"),
            std::string::npos)
      << PaneRow(colours, 12);
  EXPECT_NE(PaneRow(colours, 17).find("\x1b[90m"), std::string::npos);

  // Up from the first item wraps to the last, Down from the last to the first.
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kAboutHelp); }, &pane))
      << pane;
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kCreateHelp); }, &pane))
      << pane;
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kAboutHelp); }, &pane));

  // The About box; the Enter and Down typed behind the key that closes it
  // go with it: the box does not open again and the selection stays.
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Press any key to continue...", &pane)) << pane;
  EXPECT_EQ(PaneRow(pane, 8), Repeat("░", 4) + "╒═╡ About Tarvo ╞" + Repeat("═", 54) + "╕" +
                                  Repeat("░", 3));
  EXPECT_EQ(PaneRow(pane, 10), Repeat("░", 4) + "│              Tarvo - Nodelist Change Report "
                                                "Generator                │" + Repeat("░", 3));
  EXPECT_NE(PaneRow(pane, 11).find("│                            Version 1.00"),
            std::string::npos);
  EXPECT_NE(PaneRow(pane, 12).find("Copyright (c) the Tarvo developers. Free software."),
            std::string::npos);
  tmux.SendKeys({"x", "Enter", "Down"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kAboutHelp); }, &pane))
      << pane;
  EXPECT_EQ(pane.find("About Tarvo ╞"), std::string::npos);

  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0);
}

TEST(TarvocfgTerminalTest, BiggerTerminalHasTheGridAtTheTopLeft) {
  TmuxSession tmux(100, 30, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen() + "\n\n\n\n\n"; },
                           &pane))
      << pane;
  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0, 30);
}

TEST(TarvocfgTerminalTest, TooSmallTerminalIsRefusedWithNothingDrawn) {
  TmuxSession tmux(79, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitForText("tarvocfg exit", &pane)) << pane;
  EXPECT_EQ(pane,
            "earlier line one\nearlier line two\n"
            "tarvocfg: needs a terminal of at least 80 x 25 (this one is 79 x 25)\n"
            "tarvocfg exit 1\n" +
                std::string(21, '\n'));
}

TEST(TarvocfgTerminalTest, WithoutATerminalItSaysWhatItNeeds) {
  const testing_support::RunResult r = testing_support::RunProgram(Program(), {}, ".");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tarvocfg: needs a terminal of at least 80 x 25 (standard input is not a terminal)\n");
}

TEST(TarvocfgTerminalTest, CtrlCAndSignalsEndItWithTheTerminalRestored) {
  struct Case {
    const char* how;
    int exitCode;
  } cases[] = {{"C-c", 130}, {"TERM", 143}, {"HUP", 129}, {"INT", 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TmuxSession tmux(80, 25, Script());
    ASSERT_TRUE(tmux.started());
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane))
        << pane;
    if (std::string(c.how) == "C-c") {
      tmux.SendKeys({"C-c"});
    } else {
      const std::string pid = testing_support::ReadFileText(tmux.dir().File("tarvocfg.pid"));
      // The shell's own kill: no procps needed.
      testing_support::RunProgram(
          "sh", {"-c", std::string("kill -") + c.how + " " + pid.substr(0, pid.find('\n'))}, ".");
    }
    ExpectEndedWith(tmux, c.exitCode);
  }
}

TEST(TarvocfgTerminalTest, ShrunkTerminalShowsANoticeAndKeepsTheKeysForLater) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane));
  tmux.Resize(70, 20);
  ASSERT_TRUE(tmux.WaitForText("too small", &pane)) << pane;
  EXPECT_EQ(PaneRow(pane, 1), "The terminal is too small: 80 x 25 needed, 70 x 20 now.");
  tmux.SendKeys({"Down"});
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& p) { return HasHelp(p, "Edit an existing configuration file"); },
      &pane))
      << pane;
  EXPECT_EQ(PaneRow(pane, 10), PaneRow(FirstScreen(), 10));
  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0);
}

// Not a check but a figure: what one Down costs on the wire.
TEST(TarvocfgTerminalTest, OneDownSendsOnlyWhatChanged) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane));
  const std::string log = tmux.dir().File("down.out");
  tmux.Tmux({"pipe-pane", "-o", "-t", "0", "cat > '" + log + "'"});
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& p) { return HasHelp(p, "Edit an existing configuration file"); },
      &pane));
  // The pipe may lag behind the pane: wait until the bytes stop coming.
  size_t bytes = 0;
  tmux.WaitFor(
      [&](const std::string&) {
        const size_t now = testing_support::ReadFileBytes(log).size();
        const bool settled = now > 0 && now == bytes;
        bytes = now;
        return settled;
      },
      nullptr, false, 5000);
  std::cout << "bytes sent for one Down: " << bytes << "\n";
  EXPECT_GT(bytes, 0u);
  EXPECT_LT(bytes, 400u);  // a whole screen would be several thousand
  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0);
}

// Main menu item 2 over three configuration files, one of them dated.
const char kThreeConfigFiles[] =
    "for n in NET250 NET251 NET252; do head -c 1076 /dev/zero > $n.CFG; done\n"
    "head -c 10 /dev/zero > NOTES.TXT\n"
    "touch -t 199603051307 NET250.CFG\n";
const char kEditHelp[] = "Edit an existing configuration file";

// Bytes as the terminal itself would send them, straight into the pane.
void SendBytes(TmuxSession& tmux, const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
  for (unsigned char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  tmux.Tmux(args);
}

// Mouse reports: code 0 left press, 2 right press, 3 release (X10 form),
// 35 motion with no button; cells from 1.
std::string X10Report(int code, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
         static_cast<char>(32 + row);
}
std::string SgrReport(int code, int column, int row, bool release = false) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (release ? "m" : "M");
}

// The name on the picker's highlight bar (white on blue), or empty.
std::string HighlightedName(const std::string& colours) {
  const std::string bar = "\x1b[97m\x1b[44m ";
  const size_t at = colours.find(bar);
  if (at == std::string::npos) return "";
  return colours.substr(at + bar.size(), 10);
}

bool WaitForHighlight(TmuxSession& tmux, const std::string& name, std::string* pane) {
  return tmux.WaitFor([&](const std::string& p) { return HighlightedName(p) == name; }, pane,
                      true);
}

// The menu is back as it was, the second item chosen.
bool MenuIsBack(const std::string& pane) {
  for (int row = 1; row <= 24; ++row) {
    if (PaneRow(pane, row) != PaneRow(FirstScreen(), row)) return false;
  }
  return HasHelp(pane, kEditHelp);
}

std::string TmuxFormat(TmuxSession& tmux, const std::string& format) {
  std::string out = tmux.Tmux({"display-message", "-p", "-t", "0", format}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(TarvocfgTerminalTest, EditExistingOpensThePickerForKeysAndMouse) {
  TmuxSession tmux(80, 25, Script(kThreeConfigFiles));
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane))
      << pane;
  // The mouse moved and clicked in the menu: the picker takes none of it.
  SendBytes(tmux, X10Report(35, 40, 20));
  SendBytes(tmux, X10Report(0, 40, 20));
  SendBytes(tmux, X10Report(3, 40, 20));
  SendBytes(tmux, X10Report(35, 40, 13));
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kEditHelp); }, &pane));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("NET252.CFG", &pane)) << pane;

  // The window on rows 9-18 over the title screen, the files in directory
  // order, the first highlighted; the cursor hidden, the mouse reported.
  const std::string shade = "░";
  const std::string title = tmux.dir().path() + "/*.CFG";
  EXPECT_EQ(PaneRow(pane, 9).substr(0, 12 * shade.size()), Repeat(shade, 12));
  EXPECT_NE(PaneRow(pane, 9).find("╒═╡ " + title + " ╞═"), std::string::npos) << pane;
  EXPECT_EQ(PaneRow(pane, 10),
            Repeat(shade, 12) + "│ NET250.CFG      1076    Mar 05,1996     1:07p     A │" +
                Repeat(shade, 12));
  EXPECT_NE(PaneRow(pane, 11).find("│ NET251.CFG      1076    "), std::string::npos);
  EXPECT_NE(PaneRow(pane, 12).find("│ NET252.CFG      1076    "), std::string::npos);
  EXPECT_EQ(PaneRow(pane, 13), Repeat(shade, 12) + "│" + std::string(53, ' ') + "│" +
                                   Repeat(shade, 12));
  EXPECT_EQ(PaneRow(pane, 18).substr(0, 13 * shade.size()), Repeat(shade, 12) + "╘");
  ASSERT_TRUE(WaitForHighlight(tmux, "NET250.CFG", &pane)) << pane;
  EXPECT_EQ(TmuxFormat(tmux, "#{cursor_flag} #{mouse_any_flag}"), "0 1");

  // Keys, then the mouse: the pointer's first report only places the
  // centre; three rows down is a Down, one row up an Up.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(WaitForHighlight(tmux, "NET251.CFG", &pane)) << pane;
  SendBytes(tmux, X10Report(35, 40, 13));
  SendBytes(tmux, X10Report(35, 40, 15));
  SendBytes(tmux, X10Report(35, 40, 16));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET252.CFG", &pane)) << pane;
  SendBytes(tmux, X10Report(35, 40, 15));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET251.CFG", &pane)) << pane;

  // Esc: the menu as it was.
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor(MenuIsBack, &pane)) << pane;

  // Again; moved down with the mouse and chosen with a left click (held
  // across a report of its own): the picker closes, the menu is back.
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForHighlight(tmux, "NET250.CFG", &pane)) << pane;
  SendBytes(tmux, X10Report(35, 40, 18));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET251.CFG", &pane)) << pane;
  SendBytes(tmux, X10Report(0, 40, 18));
  SendBytes(tmux, X10Report(3, 40, 18));
  ASSERT_TRUE(tmux.WaitFor(MenuIsBack, &pane)) << pane;

  // Enter in the picker chooses too; the right button cancels.
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForHighlight(tmux, "NET250.CFG", &pane)) << pane;
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(MenuIsBack, &pane)) << pane;
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForHighlight(tmux, "NET250.CFG", &pane)) << pane;
  SendBytes(tmux, X10Report(2, 40, 18));
  SendBytes(tmux, X10Report(3, 40, 18));
  ASSERT_TRUE(tmux.WaitFor(MenuIsBack, &pane)) << pane;

  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0);
  // The cursor shown again below the lines from before; no mouse reports.
  EXPECT_EQ(TmuxFormat(tmux, "#{cursor_flag} #{cursor_x},#{cursor_y} #{mouse_any_flag} "
                             "#{mouse_standard_flag} #{alternate_on}"),
            "1 0,3 0 0 0");
}

TEST(TarvocfgTerminalTest, PickerReadsSgrMouseReports) {
  TmuxSession tmux(80, 25, Script(kThreeConfigFiles, "xterm-256color"));
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane))
      << pane;
  tmux.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(WaitForHighlight(tmux, "NET250.CFG", &pane)) << pane;
  EXPECT_EQ(TmuxFormat(tmux, "#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1");
  SendBytes(tmux, SgrReport(35, 10, 5));
  SendBytes(tmux, SgrReport(35, 10, 8));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET251.CFG", &pane)) << pane;
  SendBytes(tmux, SgrReport(0, 10, 8));
  SendBytes(tmux, SgrReport(0, 10, 8, true));
  ASSERT_TRUE(tmux.WaitFor(MenuIsBack, &pane)) << pane;
  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0);
  EXPECT_EQ(TmuxFormat(tmux, "#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
}

}  // namespace
