// The built tarvocfg in a real terminal: tmux panes of their own.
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
std::string Script() {
  return "printf 'earlier line one\\nearlier line two\\n'\n"
         "stty -g > stty.before\n"
         "sh -c 'echo $$ > tarvocfg.pid; exec \"$0\"' '" + Program() + "'\n"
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

}  // namespace
