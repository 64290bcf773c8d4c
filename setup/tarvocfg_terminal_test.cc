// The built tarvocfg in a real terminal: tmux panes of their own.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/replace_file_test_util.h"
#include "config/config_record.h"
#include "platform/clock.h"
#include "testing/platform_test_util.h"
#include "testing/tmux_test_util.h"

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
// (its process id in tarvocfg.pid) in directory work, started through
// prefix (a command and its options, or nothing), and its exit code is
// shown after it. before: shell commands run first; term: the terminal
// type tarvocfg is told, when not tmux's own.
std::string Script(const std::string& before = "", const std::string& term = "",
                   const std::string& work = ".", const std::string& prefix = "") {
  const std::string env = term.empty() ? "" : "env TERM=" + term + " ";
  return before +
         "printf 'earlier line one\\nearlier line two\\n'\n"
         "stty -g > stty.before\n"
         "sh -c 'echo $$ > tarvocfg.pid; cd \"$1\" && exec $2 " + env + "\"$0\"' '" +
         Program() + "' '" + work + "' '" + prefix + "'\n"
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

// Once the script has noted the terminal settings after the program, they
// are the ones from before it; false when the note never came.
bool TerminalSettingsRestored(TmuxSession& tmux) {
  if (!tmux.WaitFor(
          [&](const std::string&) {
            return !testing_support::ReadFileText(tmux.dir().File("stty.after")).empty();
          },
          nullptr)) {
    ADD_FAILURE() << "no terminal settings noted after the program";
    return false;
  }
  EXPECT_EQ(testing_support::ReadFileText(tmux.dir().File("stty.after")),
            testing_support::ReadFileText(tmux.dir().File("stty.before")));
  return true;
}

// Waits for the program's end and checks the terminal came back as it was.
void ExpectEndedWith(TmuxSession& tmux, int exitCode, int rows = 25) {
  std::string pane;
  ASSERT_TRUE(tmux.WaitForText("tarvocfg exit", &pane)) << pane;
  EXPECT_EQ(pane, "earlier line one\nearlier line two\ntarvocfg exit " +
                      std::to_string(exitCode) + "\n" + std::string(rows - 3, '\n'));
  ASSERT_TRUE(TerminalSettingsRestored(tmux));
}

bool WaitForMainMenu(TmuxSession& tmux) {
  std::string pane;
  if (tmux.WaitFor([](const std::string& p) { return p == FirstScreen(); }, &pane)) return true;
  ADD_FAILURE() << "waiting for the main menu; the pane:\n" << pane;
  return false;
}

// Esc at the main menu: the program ends, the terminal restored.
void Quit(TmuxSession& tmux) {
  tmux.SendKeys({"Escape"});
  ExpectEndedWith(tmux, 0);
}

const char kAboutHelp[] = "Show the version and copyright information of Tarvo";
const char kCreateHelp[] = "Create a new Configuration File and Save to a new filename";

TEST(TarvocfgTerminalTest, FirstScreenMenuAboutAndEsc) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(WaitForMainMenu(tmux));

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

  Quit(tmux);
}

// NO_COLOR: the same screen without a colour, the highlight in reverse
// video and the bright text bold.
TEST(TarvocfgTerminalTest, NoColorDrawsTheScreensWithoutColours) {
  TmuxSession tmux(80, 25, Script("export NO_COLOR=1\n"));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(WaitForMainMenu(tmux));
  const std::string colours = tmux.Capture(true);
  EXPECT_EQ(testing_support::ColourSettings(colours), std::vector<std::string>{}) << colours;
  EXPECT_NE(PaneRow(colours, 12).find("\x1b[1;7mCreate New Config File"), std::string::npos)
      << PaneRow(colours, 12);
  Quit(tmux);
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
    ASSERT_TRUE(WaitForMainMenu(tmux));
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
  ASSERT_TRUE(WaitForMainMenu(tmux));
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
  Quit(tmux);
}

// Not a check but a figure: what one Down costs on the wire.
TEST(TarvocfgTerminalTest, OneDownSendsOnlyWhatChanged) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(WaitForMainMenu(tmux));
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
  Quit(tmux);
}

// The configuration screens and the save.

using testing_support::ListDirectory;
using testing_support::ReadFileBytes;

std::vector<uint8_t> Bytes(const tarvo::ConfigRecord& record) {
  std::vector<uint8_t> bytes(tarvo::kConfigRecordSize);
  tarvo::EncodeConfigRecord(record, bytes.data());
  return bytes;
}

tarvo::ConfigRecord NewRecord() {
  tarvo::ConfigRecord record;
  tarvo::DecodeConfigRecord(std::vector<uint8_t>(tarvo::kConfigRecordSize, 0).data(), &record);
  return record;
}

// Sends keys, then waits until the pane shows text.
bool Send(TmuxSession& tmux, const std::vector<std::string>& keys, const std::string& text) {
  tmux.SendKeys(keys);
  std::string pane;
  if (tmux.WaitForText(text, &pane)) return true;
  ADD_FAILURE() << "waiting for '" << text << "'; the pane:\n" << pane;
  return false;
}

// From the main menu: a new configuration's Edit Config screen.
bool OpenNewConfiguration(TmuxSession& tmux) {
  return WaitForMainMenu(tmux) && Send(tmux, {"Enter"}, "Edit Config ╞");
}

bool QuitAtMainMenu(TmuxSession& tmux) {
  if (!WaitForMainMenu(tmux)) return false;
  Quit(tmux);
  return true;
}

// No to the question asked, back at the main menu, and out.
bool AnswerNoAndQuit(TmuxSession& tmux) {
  tmux.SendKeys({"n"});
  return QuitAtMainMenu(tmux);
}

// Edit Config left with the changes thrown away, and out.
bool DiscardChangesAndQuit(TmuxSession& tmux) {
  return Send(tmux, {"Escape"}, "Save Changes? Yes") && AnswerNoAndQuit(tmux);
}

// From the main menu: a new configuration whose zone is set to 2, then
// Edit Config left, so that "Save Changes? " is asked.
bool NewConfigurationWithZone2(TmuxSession& tmux) {
  return OpenNewConfiguration(tmux) &&
         Send(tmux, {"Down", "Enter", "2", "Enter"}, "Zone Number         : 2    ") &&
         Send(tmux, {"Escape"}, "Save Changes? Yes");
}

tarvo::ConfigRecord Zone2() {
  tarvo::ConfigRecord record = NewRecord();
  record.zoneNumber = "2";
  return record;
}

const std::string kEmptyNameWindow = "│ Filename  : " + Repeat("░", 8) + "     │";

// Yes to "Save Changes?", and a name typed in the empty-name window.
bool SaveUnderNewName(TmuxSession& tmux, const std::string& name) {
  if (!Send(tmux, {"Enter"}, kEmptyNameWindow)) return false;
  tmux.SendKeys({name, "Enter"});
  return true;
}

// Everything typed on the three screens, saved as net250; the file is the
// record the same values make, byte for byte, and the one tarvocfg --set
// writes; tarvo makes the same report from either.
TEST(TarvocfgTerminalTest, NewConfigurationTypedInFullIsWhatTarvoRuns) {
  testing_support::TempDir typed, scripted;
  for (const testing_support::TempDir* d : {&typed, &scripted}) {
    for (const char* edition : {"NODELIST.122", "NODELIST.351"}) {
      testing_support::CopyFile(testing_support::TestDataDir() + "/nodelists/fidonet/" + edition,
                                d->File(edition));
    }
    testing_support::SetFileTime(d->File("NODELIST.122"), 2014, 5, 2);
    testing_support::SetFileTime(d->File("NODELIST.351"), 2024, 12, 16);
    for (const char* text : {"TOP", "NEW", "DELETED", "DOWN", "CHANGED", "BOTTOM"}) {
      testing_support::WriteFileText(d->File(std::string(text) + ".TXT"),
                                     std::string("The ") + text + " text.\r\n");
    }
  }

  TmuxSession tmux(80, 25, Script("", "", typed.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(OpenNewConfiguration(tmux));
  ASSERT_TRUE(Send(tmux, {"Enter", "British ", "C-p"}, "Enter Sequence:"));
  ASSERT_TRUE(Send(tmux,
                   {"140", "Enter", "Net", "Enter", "Down", "Enter", "2", "Enter", "Down", "Enter",
                    "250", "Enter", "Down", "Enter", "nodelist", "Enter", "Down", "Enter"},
                   "Send Message?       : Yes"));
  std::string pane = tmux.Capture();
  EXPECT_EQ(PaneRow(pane, 11), Repeat("░", 9) + "│ Network Description : British Net" +
                                   std::string(25, ' ') + "│" + Repeat("░", 9));
  EXPECT_NE(PaneRow(pane, 14).find("Nodelist Path/File  : nodelist "), std::string::npos);
  // The colour code: "Net" in yellow.
  EXPECT_NE(PaneRow(tmux.Capture(true), 11).find("\x1b[93mNet"), std::string::npos)
      << PaneRow(tmux.Capture(true), 11);

  ASSERT_TRUE(Send(tmux, {"Down", "Enter"}, "Edit Message Base ╞"));
  ASSERT_TRUE(Send(tmux, {"Enter"}, "Message Format      : JAM"));
  ASSERT_TRUE(Send(tmux,
                   {"Down", "Enter", "mail/nlchange", "Enter", "Down", "Enter", "Down", "Enter",
                    "Tarvo", "Enter", "Down", "Enter", "All", "Enter", "Down", "Enter",
                    "Nodelist changes for 2:250", "Enter", "Down", "Enter", "British Net", "Enter",
                    "Down", "Enter", "2:250/0", "Enter", "Down", "Enter", "2:250/1", "Enter"},
                   "Destination Address : 2:250/1"));
  pane = tmux.Capture();
  EXPECT_NE(PaneRow(pane, 14).find("Message Base        : mail/nlchange "), std::string::npos);
  EXPECT_NE(PaneRow(pane, 15).find("Message Base Type   : Echomail"), std::string::npos);
  ASSERT_TRUE(Send(tmux, {"Escape"}, "Esc=Exit Message base definition"));
  ASSERT_TRUE(Send(tmux, {"Down", "Enter"}, "Edit Filenames ╞"));
  ASSERT_TRUE(Send(tmux,
                   {"Enter", "top.txt", "Enter", "Down", "Enter", "new.txt", "Enter", "Down",
                    "Enter", "deleted.txt", "Enter", "Down", "Enter", "down.txt", "Enter", "Down",
                    "Enter", "changed.txt", "Enter", "Down", "Enter", "bottom.txt", "Enter",
                    "Down", "Enter", "net250.rpt", "Enter"},
                   "Output File         : net250.rpt"));
  ASSERT_TRUE(Send(tmux, {"Escape"}, "Esc=Exit Define the path"));
  ASSERT_TRUE(Send(tmux, {"Escape"}, "Save Changes? Yes"));
  ASSERT_TRUE(SaveUnderNewName(tmux, "net250"));
  ASSERT_TRUE(QuitAtMainMenu(tmux));

  tarvo::ConfigRecord expected = NewRecord();
  expected.description = "British %140%Net";
  expected.zoneNumber = "2";
  expected.netNumber = "250";
  // Paths as typed; tarvo finds NODELIST.122 and TOP.TXT all the same.
  expected.nodelistPath = "nodelist";
  expected.sendMessage = 1;
  expected.messageFormat = 1;
  expected.messageBase = "mail/nlchange";
  expected.messageType = 1;
  expected.messageFrom = "Tarvo";
  expected.messageTo = "All";
  expected.messageSubject = "Nodelist changes for 2:250";
  expected.originLine = "British Net";
  expected.originAddress = {2, 250, 0, 0};
  expected.destinationAddress = {2, 250, 1, 0};
  expected.topFile = "top.txt";
  expected.newNodesFile = "new.txt";
  expected.deletedNodesFile = "deleted.txt";
  expected.downNodesFile = "down.txt";
  expected.changedNodesFile = "changed.txt";
  expected.bottomFile = "bottom.txt";
  expected.outputFile = "net250.rpt";
  const std::vector<uint8_t> saved = ReadFileBytes(typed.File("NET250.CFG"));
  EXPECT_EQ(saved.size(), 1076u);
  EXPECT_EQ(saved, Bytes(expected));

  const testing_support::RunResult set = testing_support::RunProgram(
      Program(),
      {"--set", "NET250.CFG", "description=British %140%Net", "zoneNumber=2", "netNumber=250",
       "nodelistPath=nodelist", "sendMessage=1", "messageFormat=1", "messageBase=mail/nlchange",
       "messageType=1", "messageFrom=Tarvo", "messageTo=All",
       "messageSubject=Nodelist changes for 2:250", "originLine=British Net",
       "originAddress=2:250/0", "destinationAddress=2:250/1", "topFile=top.txt",
       "newNodesFile=new.txt", "deletedNodesFile=deleted.txt", "downNodesFile=down.txt",
       "changedNodesFile=changed.txt", "bottomFile=bottom.txt", "outputFile=net250.rpt"},
      scripted.path());
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(ReadFileBytes(scripted.File("NET250.CFG")), saved);

  for (const testing_support::TempDir* d : {&typed, &scripted}) {
    const testing_support::RunResult run = testing_support::RunProgram(
        testing_support::BinDir() + "/tarvo", {"NET250.CFG"}, d->path());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Sending message ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(") ... Finished!"), std::string::npos) << run.out;
    EXPECT_FALSE(ReadFileBytes(d->File("mail/nlchange.jdt")).empty());
  }
  const std::string report = testing_support::ReadFileText(typed.File("net250.rpt"));
  EXPECT_NE(report.find("The TOP text."), std::string::npos) << report;
  EXPECT_NE(report.find("British %140%Net"), std::string::npos);
  EXPECT_EQ(report, testing_support::ReadFileText(scripted.File("net250.rpt")));
  // --show gives the paths back as they were typed.
  const testing_support::RunResult shown =
      testing_support::RunProgram(Program(), {"--show", "NET250.CFG"}, typed.path());
  EXPECT_NE(shown.out.find("\nnodelistPath=nodelist\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nmessageBase=mail/nlchange\n"), std::string::npos) << shown.out;
}

// Enter on the field under the bar, and its text taken away: End, then as
// many Backspaces as an address field holds.
void OpenFieldEmptied(TmuxSession& tmux) {
  tmux.SendKeys({"Enter", "End"});
  tmux.SendKeys(std::vector<std::string>(20, "BSpace"));
}

// An address field takes a whole address or keeps the one it had, and the
// help line says why until the next key.
TEST(TarvocfgTerminalTest, AnAddressFieldKeepsOnlyAWholeAddress) {
  testing_support::TempDir work;
  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(OpenNewConfiguration(tmux));
  ASSERT_TRUE(Send(tmux, {"Down", "Enter", "2", "Enter"}, "Zone Number         : 2    "));
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Down", "Enter"}, "Send Message?       : Yes"));
  ASSERT_TRUE(Send(tmux, {"Down", "Enter"}, "Edit Message Base ╞"));
  const std::string origin = "Origin Address      : ";
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter",
                          "2:250/5", "Enter"},
                   origin + "2:250/5 "));
  const std::string help = "Esc=Exit Origin Address that this message is from";
  for (const char* typed : {"2:250", "2:250/1.51337:3/999", "0:250/1", "2:70000/1"}) {
    SCOPED_TRACE(typed);
    OpenFieldEmptied(tmux);
    ASSERT_TRUE(Send(tmux, {typed, "Enter"},
                     std::string("Esc=Exit Not an address: ") + typed + " (zone:net/node[.point])"));
    std::string pane = tmux.Capture();
    EXPECT_NE(pane.find(origin + "2:250/5 "), std::string::npos) << pane;
    // The next key ends the notice.
    ASSERT_TRUE(Send(tmux, {"Up", "Down"}, help));
  }
  OpenFieldEmptied(tmux);
  ASSERT_TRUE(Send(tmux, {"2:250/1.5", "Enter"}, origin + "2:250/1.5 "));
  ASSERT_TRUE(Send(tmux, {"Down", "Enter", "2:250", "Enter"}, "Esc=Exit Not an address: 2:250 "));
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(Send(tmux, {"Escape"}, "Save Changes? Yes"));
  tmux.SendKeys({"y"});
  std::string named;
  ASSERT_TRUE(tmux.WaitForText("Filename  : ", &named)) << named;
  tmux.SendKeys({"addr", "Enter"});
  ASSERT_TRUE(QuitAtMainMenu(tmux));
  const testing_support::RunResult show =
      testing_support::RunProgram(Program(), {"--show", "ADDR.CFG"}, work.path());
  EXPECT_NE(show.out.find("originAddress=2:250/1.5\n"), std::string::npos) << show.out;
  // The refused destination kept what the new record held.
  EXPECT_NE(show.out.find("destinationAddress=0:0/0.0\n"), std::string::npos) << show.out;
}

TEST(TarvocfgTerminalTest, NothingChangedOrNoToSaveWritesNothing) {
  testing_support::TempDir work;
  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(WaitForMainMenu(tmux));
  // A refused zone is no change: Esc goes straight back to the menu.
  ASSERT_TRUE(Send(tmux, {"Enter"}, "Edit Config ╞"));
  ASSERT_TRUE(Send(tmux, {"Down", "Enter", "0", "Enter"}, "Esc=Exit Zone number"));
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForMainMenu(tmux));
  ASSERT_TRUE(NewConfigurationWithZone2(tmux));
  ASSERT_TRUE(AnswerNoAndQuit(tmux));
  EXPECT_TRUE(ListDirectory(work.path()).empty());
}

TEST(TarvocfgTerminalTest, NoToOverwriteBringsTheEmptyNameWindowBack) {
  testing_support::TempDir work;
  const std::vector<uint8_t> old(1076, 0x11);
  testing_support::WriteFileBytes(work.File("NET250.CFG"), old);
  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(NewConfigurationWithZone2(tmux));
  ASSERT_TRUE(Send(tmux, {"Enter"}, kEmptyNameWindow));
  ASSERT_TRUE(Send(tmux, {"net250", "Enter"}, "File exists.  Overwrite? Yes"));
  ASSERT_TRUE(Send(tmux, {"n"}, kEmptyNameWindow));
  tmux.SendKeys({"other", "Enter"});
  ASSERT_TRUE(QuitAtMainMenu(tmux));
  EXPECT_EQ(ReadFileBytes(work.File("NET250.CFG")), old);
  EXPECT_EQ(ReadFileBytes(work.File("OTHER.CFG")), Bytes(Zone2()));
}

// A directory the program may not write to: the old file stays as it was
// and the question comes again. (root writes anywhere, so a test run as
// root starts the program as nobody.)
TEST(TarvocfgTerminalTest, ASaveIntoAReadOnlyDirectoryFailsAndAsksAgain) {
  testing_support::TempDir work;
  const std::string ro = work.File("ro");
  ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
  const std::vector<uint8_t> old(1076, 0x22);
  testing_support::WriteFileBytes(ro + "/NET250.CFG", old);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  std::string prefix;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "run as root without setpriv";
    ASSERT_EQ(chmod(work.path().c_str(), 0755), 0);
    prefix = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  TmuxSession tmux(80, 25, Script("", "", ro, prefix));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(NewConfigurationWithZone2(tmux));
  ASSERT_TRUE(Send(tmux, {"Enter"}, kEmptyNameWindow));
  ASSERT_TRUE(Send(tmux, {"net250", "Enter"}, "File exists.  Overwrite? Yes"));
  ASSERT_TRUE(Send(tmux, {"y"}, "Error saving NET250.CFG"));
  ASSERT_TRUE(Send(tmux, {}, "Save Changes? Yes"));
  ASSERT_TRUE(AnswerNoAndQuit(tmux));
  EXPECT_EQ(ReadFileBytes(ro + "/NET250.CFG"), old);
  EXPECT_EQ(ListDirectory(ro), std::vector<std::string>{"NET250.CFG"});
  chmod(ro.c_str(), 0755);  // so that the directory can be removed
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

// A press of a button (0 left, 2 right) and its release, in the X10 form.
void X10Click(TmuxSession& tmux, int column, int row, int button = 0) {
  SendBytes(tmux, X10Report(button, column, row));
  SendBytes(tmux, X10Report(3, column, row));
}

// A left click, press and release, in the SGR form.
void Click(TmuxSession& tmux, int column, int row) {
  SendBytes(tmux, SgrReport(0, column, row));
  SendBytes(tmux, SgrReport(0, column, row, true));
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

bool WaitForMenuBack(TmuxSession& tmux) {
  std::string pane;
  if (tmux.WaitFor(MenuIsBack, &pane)) return true;
  ADD_FAILURE() << "waiting for the menu back; the pane:\n" << pane;
  return false;
}

// Esc in the picker or in the editor of a chosen file: the menu as it was.
bool EscBackToMenu(TmuxSession& tmux) {
  tmux.SendKeys({"Escape"});
  return WaitForMenuBack(tmux);
}

// The menu back after a file chosen in the picker, then Esc and the end.
bool QuitWhenMenuIsBack(TmuxSession& tmux) {
  if (!WaitForMenuBack(tmux)) return false;
  Quit(tmux);
  return true;
}

// The picker opened by keys, its first file highlighted.
bool OpenPickerWith(TmuxSession& tmux, const std::vector<std::string>& keys) {
  tmux.SendKeys(keys);
  std::string pane;
  if (WaitForHighlight(tmux, "NET250.CFG", &pane)) return true;
  ADD_FAILURE() << "waiting for the picker; the pane:\n" << pane;
  return false;
}

std::string TmuxFormat(TmuxSession& tmux, const std::string& format) {
  std::string out = tmux.Tmux({"display-message", "-p", "-t", "0", format}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The chosen file in the editor's title.
bool EditorIsOpenOn(TmuxSession& tmux, const std::string& name) {
  return Send(tmux, {}, "╡ Edit Config (" + tmux.dir().path() + "/" + name + ") ╞");
}

TEST(TarvocfgTerminalTest, EditExistingOpensThePickerForKeysAndMouse) {
  TmuxSession tmux(80, 25, Script(kThreeConfigFiles));
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(WaitForMainMenu(tmux));
  // The mouse moved and clicked outside the menu's window: nothing.
  SendBytes(tmux, X10Report(35, 40, 20));
  X10Click(tmux, 40, 20);
  SendBytes(tmux, X10Report(35, 40, 13));
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kEditHelp); }, &pane));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("NET252.CFG", &pane)) << pane;

  // The window on rows 9-18 over the title screen, the files in directory
  // order, the first highlighted; the cursor hidden, the mouse reported
  // (presses, releases and the wheel, not motion).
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
  EXPECT_EQ(TmuxFormat(tmux, "#{cursor_flag} #{mouse_standard_flag} #{mouse_all_flag}"), "0 1 0");

  // Keys, then the mouse: motion alone moves nothing, the wheel (up, X10
  // code 64) moves the bar.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(WaitForHighlight(tmux, "NET251.CFG", &pane)) << pane;
  SendBytes(tmux, X10Report(35, 40, 13));
  SendBytes(tmux, X10Report(35, 40, 16));
  SendBytes(tmux, X10Report(64, 40, 16));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET250.CFG", &pane)) << pane;

  // Esc: the menu as it was.
  ASSERT_TRUE(EscBackToMenu(tmux));

  // Again; a click on NET252's row selects it, one on the frame does
  // nothing, a second on NET252 opens it.
  ASSERT_TRUE(OpenPickerWith(tmux, {"Enter"}));
  X10Click(tmux, 50, 12);
  ASSERT_TRUE(WaitForHighlight(tmux, "NET252.CFG", &pane)) << pane;
  X10Click(tmux, 13, 11);
  X10Click(tmux, 20, 12);
  ASSERT_TRUE(EditorIsOpenOn(tmux, "NET252.CFG"));
  ASSERT_TRUE(EscBackToMenu(tmux));

  // Enter in the picker chooses too; the right button cancels.
  ASSERT_TRUE(OpenPickerWith(tmux, {"Enter"}));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(EditorIsOpenOn(tmux, "NET250.CFG"));
  ASSERT_TRUE(EscBackToMenu(tmux));
  ASSERT_TRUE(OpenPickerWith(tmux, {"Enter"}));
  X10Click(tmux, 40, 14, 2);
  ASSERT_TRUE(WaitForMenuBack(tmux));

  Quit(tmux);
  // The cursor shown again below the lines from before; no mouse reports.
  EXPECT_EQ(TmuxFormat(tmux, "#{cursor_flag} #{cursor_x},#{cursor_y} #{mouse_any_flag} "
                             "#{mouse_standard_flag} #{alternate_on}"),
            "1 0,3 0 0 0");
}

TEST(TarvocfgTerminalTest, PickerReadsSgrMouseReports) {
  TmuxSession tmux(80, 25, Script(kThreeConfigFiles, "xterm-256color"));
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(WaitForMainMenu(tmux));
  ASSERT_TRUE(OpenPickerWith(tmux, {"Down", "Enter"}));
  EXPECT_EQ(TmuxFormat(tmux, "#{mouse_standard_flag} #{mouse_sgr_flag}"), "1 1");
  SendBytes(tmux, SgrReport(35, 20, 12));  // motion
  Click(tmux, 20, 11);
  ASSERT_TRUE(WaitForHighlight(tmux, "NET251.CFG", &pane)) << pane;
  SendBytes(tmux, SgrReport(65, 20, 11));  // the wheel down
  ASSERT_TRUE(WaitForHighlight(tmux, "NET252.CFG", &pane)) << pane;
  Click(tmux, 20, 12);
  ASSERT_TRUE(EditorIsOpenOn(tmux, "NET252.CFG"));
  ASSERT_TRUE(EscBackToMenu(tmux));
  Quit(tmux);
  EXPECT_EQ(TmuxFormat(tmux, "#{mouse_standard_flag} #{mouse_sgr_flag}"), "0 0");
}

// Eight files: the sixth row of the picker is NET255.CFG. A click there
// selects it, the wheel moves away and back, a second click opens it.
TEST(TarvocfgTerminalTest, AClickOnTheSixthPickerRowOpensTheSixthFile) {
  TmuxSession tmux(80, 25,
                   Script("for n in 0 1 2 3 4 5 6 7; do head -c 1076 /dev/zero > NET25$n.CFG; "
                          "done\n"));
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(WaitForMainMenu(tmux));
  ASSERT_TRUE(OpenPickerWith(tmux, {"Down", "Enter"}));
  EXPECT_NE(PaneRow(tmux.Capture(), 15).find("│ NET255.CFG "), std::string::npos);
  Click(tmux, 30, 15);
  ASSERT_TRUE(WaitForHighlight(tmux, "NET255.CFG", &pane)) << pane;
  SendBytes(tmux, SgrReport(64, 30, 15));
  SendBytes(tmux, SgrReport(64, 30, 15));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET253.CFG", &pane)) << pane;
  SendBytes(tmux, SgrReport(65, 30, 15));
  SendBytes(tmux, SgrReport(65, 30, 15));
  ASSERT_TRUE(WaitForHighlight(tmux, "NET255.CFG", &pane)) << pane;
  Click(tmux, 60, 15);
  ASSERT_TRUE(EditorIsOpenOn(tmux, "NET255.CFG"));
  ASSERT_TRUE(EscBackToMenu(tmux));
  Quit(tmux);
}

// Home, End, PgUp and PgDn, F1 and its Esc, and clicks, in the main menu
// (items on rows 12-14) and on the Edit Config screen (rows 11-17).
TEST(TarvocfgTerminalTest, KeysAndClicksInTheMainMenuAndAScreen) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(WaitForMainMenu(tmux));
  auto help = [&](const std::string& text) {
    const bool shown =
        tmux.WaitFor([&](const std::string& p) { return HasHelp(p, text); }, &pane);
    if (!shown) ADD_FAILURE() << "waiting for help '" << text << "'; the pane:\n" << pane;
    return shown;
  };
  // End and PgDn put the bar on the last row, Home and PgUp on the first.
  auto toTheEnds = [&](const std::string& first, const std::string& last) {
    tmux.SendKeys({"End"});
    if (!help(last)) return false;
    tmux.SendKeys({"Home"});
    if (!help(first)) return false;
    tmux.SendKeys({"PageDown"});
    if (!help(last)) return false;
    tmux.SendKeys({"PageUp"});
    return help(first);
  };
  ASSERT_TRUE(toTheEnds(kCreateHelp, kAboutHelp));

  // F1: a window of the keys over the menu; keys other than Esc leave it
  // open, Esc gives the screen back as it was.
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(tmux.WaitForText("Esc closes this window", &pane)) << pane;
  EXPECT_NE(pane.find("╡ Keys ╞"), std::string::npos) << pane;
  EXPECT_NE(pane.find("│ Home, PgUp    the first row"), std::string::npos) << pane;
  tmux.SendKeys({"Down", "Enter"});
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForMainMenu(tmux));

  // Clicks: on "About" selects it, on the shade beside the window nothing,
  // on "Create" selects it, on "Create" again opens it.
  Click(tmux, 30, 14);
  ASSERT_TRUE(help(kAboutHelp));
  Click(tmux, 20, 12);
  Click(tmux, 40, 12);
  ASSERT_TRUE(help(kCreateHelp));
  Click(tmux, 40, 12);
  ASSERT_TRUE(Send(tmux, {}, "Edit Config ╞"));

  // The screen's list: End is File Definitions, Home the description,
  // PgDn and PgUp the same; the wheel and a click move, a second click on
  // Send Message? toggles it.
  const std::string descriptionHelp = "Description of this network placed on first line of file";
  const std::string filesHelp = "Define the path/name of the optional files";
  ASSERT_TRUE(toTheEnds(descriptionHelp, filesHelp));
  SendBytes(tmux, SgrReport(65, 30, 11));
  ASSERT_TRUE(help("Zone number this network is located in"));
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(tmux.WaitForText("Esc closes this window", &pane)) << pane;
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return p.find("Esc closes") == std::string::npos; }, &pane));
  Click(tmux, 30, 14);
  ASSERT_TRUE(help("path/name of your nodelists, without the extension"));
  Click(tmux, 30, 15);
  Click(tmux, 30, 15);
  ASSERT_TRUE(Send(tmux, {}, "Send Message?       : Yes"));
  ASSERT_TRUE(Send(tmux, {"Escape"}, "Save Changes? "));
  ASSERT_TRUE(AnswerNoAndQuit(tmux));
}

// The ü round trip: --set in the terminal's UTF-8, the screen, a path
// typed in lower case, the save and --show; an en dash refused with
// nothing written.
TEST(TarvocfgTerminalTest, OneEncodingFromSetThroughTheScreenToShow) {
  const std::string program = "'" + Program() + "'";
  TmuxSession tmux(
      80, 40,
      program + " --set U.CFG 'messageFrom=J\xC3\xBCrgen' sendMessage=1 messageFormat=1\n"
      "cp U.CFG U.BAK\n" +
      program + " --set U.CFG 'messageSubject=Net \xE2\x80\x93 changes'; echo \"dash exit $?\"\n"
      "cmp U.CFG U.BAK && echo 'nothing written'\n" +
      program + "\n" + program + " --show U.CFG\n"
      "exec sleep 3600\n");
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitForText("Tarvo Main Menu", &pane)) << pane;
  ASSERT_TRUE(Send(tmux, {"Down", "Enter"}, "U.CFG"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(EditorIsOpenOn(tmux, "U.CFG"));
  // The nodelist path typed in lower case stays so.
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Down", "Enter", "/home/fido/nodelist/tqwnet", "Enter"},
                   "Nodelist Path/File  : /home/fido/nodelist/tqwnet "));
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Enter"}, "Message From        : J\xC3\xBCrgen "));
  // Typed on the screen: ö into the name.
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Down", "Enter", "End", " \xC3\xB6", "Enter"},
                   "Message From        : J\xC3\xBCrgen \xC3\xB6 "));
  ASSERT_TRUE(Send(tmux, {"Escape", "Escape"}, "Save Changes? "));
  tmux.SendKeys({"y"});
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::string& p) {
        return HasHelp(p, kEditHelp) && p.find("Edit Config") == std::string::npos;
      },
      &pane))
      << pane;
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("sendMessage=1", &pane)) << pane;
  EXPECT_NE(pane.find("dash exit 1"), std::string::npos) << pane;
  EXPECT_NE(pane.find("tarvocfg: messageSubject: the character '\xE2\x80\x93' (U+2013) has no "
                      "code page 437 form"),
            std::string::npos)
      << pane;
  EXPECT_NE(pane.find("nothing written"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\nnodelistPath=/home/fido/nodelist/tqwnet\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\nmessageFrom=J\xC3\xBCrgen \xC3\xB6\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\nmessageSubject=\n"), std::string::npos) << pane;
  tarvo::ConfigRecord record;
  tarvo::DecodeConfigRecord(ReadFileBytes(tmux.dir().File("U.CFG")).data(), &record);
  EXPECT_EQ(record.messageFrom, "J\x81rgen \x94");
  EXPECT_EQ(record.nodelistPath, "/home/fido/nodelist/tqwnet");
}

// From the main menu: NET250.CFG of work chosen in the picker (its row
// there shows pickerRow), its net changed to 251, the editor left, and
// "Save Changes?" asked.
bool ChooseAndChangeTheNet(TmuxSession& tmux, const std::string& work,
                           const std::string& pickerRow) {
  return WaitForMainMenu(tmux) && Send(tmux, {"Down", "Enter"}, pickerRow) &&
         Send(tmux, {"Enter"}, "╡ Edit Config (" + work + "/NET250.CFG) ╞") &&
         Send(tmux, {"Down", "Down", "Enter", "End", "BSpace", "BSpace", "BSpace", "251", "Enter"},
              "Network Number      : 251") &&
         Send(tmux, {"Escape"}, "Save Changes? Yes");
}

// A file chosen in the picker, changed and saved: written back in place,
// its permission bits kept, no name asked.
TEST(TarvocfgTerminalTest, AChosenFileChangedIsWrittenBackInPlace) {
  testing_support::TempDir work;
  tarvo::ConfigRecord start = NewRecord();
  start.zoneNumber = "2";
  start.netNumber = "250";
  testing_support::WriteFileBytes(work.File("NET250.CFG"), Bytes(start));
  ASSERT_EQ(chmod(work.File("NET250.CFG").c_str(), 0640), 0);

  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(ChooseAndChangeTheNet(tmux, work.path(), "NET250.CFG      1076"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(QuitWhenMenuIsBack(tmux));

  tarvo::ConfigRecord expected = start;
  expected.netNumber = "251";
  EXPECT_EQ(ReadFileBytes(work.File("NET250.CFG")), Bytes(expected));
  EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"NET250.CFG"});
  struct stat st;
  ASSERT_EQ(stat(work.File("NET250.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The screens save through the routine the command line uses: a link of
// the user's own is written through to its file and stays a link, a file
// the user may not write is not saved ("Error saving", and the question
// comes again), and either keeps its kind, owner, group and mode.
TEST(TarvocfgTerminalTest, ASavedFileStaysTheKindOfFileItWas) {
  namespace rt = tarvo::replace_test;
  tarvo::ConfigRecord start = NewRecord();
  start.zoneNumber = "2";
  start.netNumber = "250";
  tarvo::ConfigRecord changed = start;
  changed.netNumber = "251";
  const std::vector<uint8_t> oldBytes = Bytes(start), newBytes = Bytes(changed);
  for (const rt::Case& c : rt::Cases()) {
    if (c.kind != rt::Kind::kLinkElsewhere && c.kind != rt::Kind::kReadOnly) continue;
    SCOPED_TRACE(c.name);
    testing_support::TempDir job;
    rt::Target target(job, c, "NET250.CFG", std::string(oldBytes.begin(), oldBytes.end()));
    if (!target.skipped().empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << target.skipped() << "\n";
      continue;
    }
    const std::string work = job.File("OUT");
    const std::string prefix = c.asNobody && geteuid() == 0
                                   ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups"
                                   : "";
    TmuxSession tmux(80, 25, Script("", "", work, prefix));
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(ChooseAndChangeTheNet(tmux, work, "NET250.CFG      1076"));
    tmux.SendKeys({"Enter"});
    std::string pane;
    const bool saved = tmux.WaitFor(
        [](const std::string& p) {
          return p.find("Error saving") != std::string::npos || MenuIsBack(p);
        },
        &pane) && pane.find("Error saving") == std::string::npos;
    if (!saved) {
      EXPECT_NE(pane.find("NET250.CFG", pane.find("Error saving ")), std::string::npos) << pane;
      ASSERT_TRUE(Send(tmux, {}, "Save Changes? Yes"));
      tmux.SendKeys({"n"});
      ASSERT_TRUE(tmux.WaitFor(MenuIsBack, &pane)) << pane;
    }
    Quit(tmux);
    target.Check(saved, std::string(newBytes.begin(), newBytes.end()));
  }
}

TEST(TarvocfgTerminalTest, AShortFileChosenIsNotEdited) {
  testing_support::TempDir work;
  const std::vector<uint8_t> shortFile(100, 0x33);
  testing_support::WriteFileBytes(work.File("BAD.CFG"), shortFile);
  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(WaitForMainMenu(tmux));
  ASSERT_TRUE(Send(tmux, {"Down", "Enter"}, "BAD.CFG          100"));
  tmux.SendKeys({"Enter"});
  std::string pane;
  ASSERT_TRUE(tmux.WaitForText("Not a configuration file: ", &pane));
  EXPECT_NE(pane.find("BAD.CFG"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Edit Config"), std::string::npos) << pane;
  ASSERT_TRUE(QuitWhenMenuIsBack(tmux));
  EXPECT_EQ(ReadFileBytes(work.File("BAD.CFG")), shortFile);
  EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"BAD.CFG"});
}

// Terminals as people set them.

// Raw input as terminals send it, one table, run under the TERM values
// people use with tmux. Each sequence is sent to the running program in
// the main menu (it goes on running, the bar where the key puts it) and
// in a field holding "AB CDE FG" with the cursor on the E (the text kept,
// "xy" typed behind the key landing where the key put the cursor).
struct RawKey {
  const char* name;
  std::string bytes;
  int menuMove;       // -1 Up, 1 Down, 0 nothing, kToFirst or kToLast
  const char* field;  // the field's text after the key and "xy"
};

const char kIgnored[] = "AB CDxyE FG";
constexpr int kToFirst = 10;  // Home and End go to the first and last item
constexpr int kToLast = 11;

const RawKey kRawKeys[] = {
    {"Home vt220", "\x1b[1~", kToFirst, "xyAB CDE FG"},
    {"Home rxvt", "\x1b[7~", kToFirst, "xyAB CDE FG"},
    {"Home xterm", "\x1b[H", kToFirst, "xyAB CDE FG"},
    {"Home application", "\x1bOH", kToFirst, "xyAB CDE FG"},
    {"End vt220", "\x1b[4~", kToLast, "AB CDE FGxy"},
    {"End rxvt", "\x1b[8~", kToLast, "AB CDE FGxy"},
    {"End xterm", "\x1b[F", kToLast, "AB CDE FGxy"},
    {"End application", "\x1bOF", kToLast, "AB CDE FGxy"},
    {"Left", "\x1b[D", 0, "AB CxyDE FG"},
    {"Left application", "\x1bOD", 0, "AB CxyDE FG"},
    {"Shift+Left", "\x1b[1;2D", 0, "AB CxyDE FG"},
    {"Right", "\x1b[C", 0, "AB CDExy FG"},
    {"Right application", "\x1bOC", 0, "AB CDExy FG"},
    {"Ctrl+Left", "\x1b[1;5D", 0, "AB xyCDE FG"},
    {"Ctrl+Right", "\x1b[1;5C", 0, "AB CDE xyFG"},
    {"Ins", "\x1b[2~", 0, "AB CDxyFG"},
    {"Del", "\x1b[3~", 0, "AB CDxy FG"},
    {"Shift+Del", "\x1b[3;2~", 0, "AB CDxy FG"},
    {"Ctrl+End", "\x1b[1;5F", 0, "AB CDxy    "},
    {"Backspace", "\x7f", 0, "AB CxyE FG"},
    {"Up", "\x1b[A", -1, kIgnored},
    {"Up application", "\x1bOA", -1, kIgnored},
    {"Shift+Up", "\x1b[1;2A", -1, kIgnored},
    {"Down", "\x1b[B", 1, kIgnored},
    {"Down application", "\x1bOB", 1, kIgnored},
    {"Ctrl+Up", "\x1b[1;5A", 0, kIgnored},
    {"Ctrl+PgUp", "\x1b[5;5~", 0, kIgnored},
    {"Ctrl+PgDn", "\x1b[6;5~", 0, kIgnored},
    {"F2", "\x1bOQ", 0, kIgnored},
    {"F2 Linux console", "\x1b[[B", 0, kIgnored},
    {"F5", "\x1b[15~", 0, kIgnored},
    {"F12", "\x1b[24~", 0, kIgnored},
    {"Shift+F6", "\x1b[17;2~", 0, kIgnored},
    {"keypad 3", "\x1bOs", 0, "AB CD3xyE FG"},
    {"Alt+a", "\x1b" "a", 0, kIgnored},
    {"Alt+N", "\x1bN", 0, kIgnored},
    {"unknown CSI", "\x1b[99;99z", 0, kIgnored},
    {"CSI u", "\x1b[97;5u", 0, kIgnored},
    {"focus in", "\x1b[I", 0, kIgnored},
    {"unknown SS3", "\x1bOz", 0, kIgnored},
    {"SGR mouse click", "\x1b[<0;5;5M\x1b[<0;5;5m", 0, kIgnored},
    {"X10 mouse click", "\x1b[M !!\x1b[M#!!", 0, kIgnored},
};

const char* const kMenuHelp[] = {kCreateHelp, kEditHelp, kAboutHelp};

// The Network Description row while its field is edited, or after.
std::string DescriptionEdited(const std::string& text) {
  return "Network Description > " + text + Repeat("░", 35 - static_cast<int>(text.size()));
}
std::string DescriptionShown(const std::string& text) {
  return "Network Description : " + text + std::string(35 - text.size(), ' ');
}

void RunRawKeyTable(const std::string& term) {
  TmuxSession tmux(80, 25, Script("", term));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(WaitForMainMenu(tmux));

  // The main menu: each key and one Down behind it (two after an Up, so
  // that the bar always moves and the pane shows the key was read).
  int item = 0;  // from 0
  for (const RawKey& key : kRawKeys) {
    SCOPED_TRACE(std::string(key.name) + " in the menu");
    SendBytes(tmux, key.bytes);
    tmux.SendKeys(key.menuMove < 0 ? std::vector<std::string>{"Down", "Down"}
                                   : std::vector<std::string>{"Down"});
    if (key.menuMove == kToFirst || key.menuMove == kToLast) {
      item = (key.menuMove == kToFirst ? 0 : 2) + 1;
    } else {
      item += key.menuMove + (key.menuMove < 0 ? 2 : 1);
    }
    item = (item + 3) % 3;
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor([&](const std::string& p) { return HasHelp(p, kMenuHelp[item]); },
                             &pane))
        << pane;
  }

  // The field.
  while (item != 0) {
    tmux.SendKeys({"Down"});
    item = (item + 1) % 3;
  }
  ASSERT_TRUE(Send(tmux, {"Enter"}, "Edit Config ╞"));
  ASSERT_TRUE(Send(tmux, {"Enter", "AB CDE FG", "Enter"}, DescriptionShown("AB CDE FG")));
  for (const RawKey& key : kRawKeys) {
    SCOPED_TRACE(std::string(key.name) + " in the field");
    tmux.SendKeys({"Enter", "Right", "Right", "Right", "Right", "Right"});
    SendBytes(tmux, key.bytes);
    tmux.SendKeys({"xy"});
    ASSERT_TRUE(Send(tmux, {}, DescriptionEdited(key.field)));
    // Esc puts the old value back.
    ASSERT_TRUE(Send(tmux, {"Escape"}, DescriptionShown("AB CDE FG")));
  }
  ASSERT_TRUE(DiscardChangesAndQuit(tmux));
}

TEST(TarvocfgTerminalTest, RawKeysUnderXterm256color) { RunRawKeyTable("xterm-256color"); }
TEST(TarvocfgTerminalTest, RawKeysUnderTmux256color) { RunRawKeyTable(""); }

// Esc and the next key in one read, as keystrokes pasted or typed fast
// come: two keys. Esc and Enter leave the field with its old value and
// open it again; Esc and Down leave it and move the bar.
TEST(TarvocfgTerminalTest, EscAndAKeyAtOnceAreTwoKeys) {
  TmuxSession tmux(80, 25, Script());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(OpenNewConfiguration(tmux));
  ASSERT_TRUE(Send(tmux, {"Enter", "AB", "Enter"}, DescriptionShown("AB")));
  ASSERT_TRUE(Send(tmux, {"Enter", "xy"}, DescriptionEdited("xyAB")));
  SendBytes(tmux, "\x1b\r");
  ASSERT_TRUE(Send(tmux, {}, DescriptionEdited("AB")));
  SendBytes(tmux, "\x1b\x1b[B");
  ASSERT_TRUE(Send(tmux, {}, "Zone number this network is located in"));
  ASSERT_TRUE(Send(tmux, {}, DescriptionShown("AB")));
  ASSERT_TRUE(DiscardChangesAndQuit(tmux));
}

// Three lines pasted into the nodelist field: the one field holds their
// characters, nothing else changed; the same paste in the menu and in the
// question does nothing.
TEST(TarvocfgTerminalTest, APasteOfThreeLinesFillsOneField) {
  testing_support::TempDir work;
  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(WaitForMainMenu(tmux));
  tmux.Tmux({"set-buffer", "-b", "lines", "first\nsecond\nthirdc:\\fido\\nodelist"});
  const std::vector<std::string> paste = {"paste-buffer", "-p", "-b", "lines", "-t", "0"};

  tmux.Tmux(paste);
  tmux.SendKeys({"Down"});
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor([](const std::string& p) { return HasHelp(p, kEditHelp); }, &pane))
      << pane;
  EXPECT_EQ(pane.find("Edit Config"), std::string::npos);
  ASSERT_TRUE(Send(tmux, {"Up", "Enter"}, "Edit Config ╞"));
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Down", "Enter"}, "Nodelist Path/File  >"));
  tmux.Tmux(paste);
  const std::string pasted = "firstsecondthirdc:\\fido\\nodelist";
  ASSERT_TRUE(Send(tmux, {}, "Nodelist Path/File  > " + pasted + Repeat("░", 3)));
  ASSERT_TRUE(Send(tmux, {"Enter"}, "Nodelist Path/File  : " + pasted + "   "));
  ASSERT_TRUE(Send(tmux, {"Escape"}, "Save Changes? Yes"));
  tmux.Tmux(paste);
  ASSERT_TRUE(SaveUnderNewName(tmux, "net250"));
  ASSERT_TRUE(QuitAtMainMenu(tmux));
  // Bracketed paste is off again: pasted into the shell's terminal, the
  // lines are echoed without the markers around them.
  tmux.Tmux(paste);
  ASSERT_TRUE(tmux.WaitForText("thirdc:", &pane)) << pane;
  EXPECT_EQ(pane.find("200~"), std::string::npos) << pane;

  tarvo::ConfigRecord expected = NewRecord();
  expected.nodelistPath = pasted;
  EXPECT_EQ(ReadFileBytes(work.File("NET250.CFG")), Bytes(expected));
  EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"NET250.CFG"});
}

// A paste start marker whose end never comes: what came is typed into the
// field, and after a pause keys are keys again (Enter ends the edit).
TEST(TarvocfgTerminalTest, APasteThatNeverEndsGivesTheKeysBack) {
  testing_support::TempDir work;
  TmuxSession tmux(80, 25, Script("", "", work.path()));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(OpenNewConfiguration(tmux));
  ASSERT_TRUE(Send(tmux, {"Down", "Down", "Down", "Enter"}, "Nodelist Path/File  >"));
  SendBytes(tmux, "\x1b[200~nodelist");
  ASSERT_TRUE(Send(tmux, {}, "Nodelist Path/File  > nodelist"));
  // An Enter inside the paste is no key and only holds the paste open; one
  // sent after the pause ends the edit.
  bool ended = false;
  for (int tries = 0; tries < 10 && !ended; ++tries) {
    tmux.SendKeys({"Enter"});
    ended = tmux.WaitForText("Nodelist Path/File  : nodelist", nullptr, 3000);
  }
  std::string pane;
  EXPECT_TRUE(ended) << (tmux.WaitForText("never", &pane, 1), pane);
  ASSERT_TRUE(DiscardChangesAndQuit(tmux));
}

TEST(TarvocfgTerminalTest, TerminalsItCannotDrawOnAreRefused) {
  struct Case {
    const char* term;
    const char* message;
  } cases[] = {
      {"dumb",
       "tarvocfg: needs a terminal that can move the cursor and clear the screen (TERM=dumb "
       "cannot)"},
      {"foo", "tarvocfg: unknown terminal type 'foo'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TmuxSession tmux(100, 25, Script("", c.term));
    ASSERT_TRUE(tmux.started());
    std::string pane;
    ASSERT_TRUE(tmux.WaitForText("tarvocfg exit", &pane)) << pane;
    EXPECT_EQ(pane, "earlier line one\nearlier line two\n" + std::string(c.message) +
                        "\ntarvocfg exit 1\n" + std::string(21, '\n'));
  }
}

// TERM=linux has no alternate screen: every way out leaves the terminal
// clear, the cursor at the top-left, where the shell's next line starts.
TEST(TarvocfgTerminalTest, WithoutAnAlternateScreenTheEndLeavesItClear) {
  struct Case {
    const char* key;
    int exitCode;
  } cases[] = {{"Escape", 0}, {"C-c", 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TmuxSession tmux(80, 25, Script("", "linux"));
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(Send(tmux, {}, "Esc=Exit " + std::string(kCreateHelp)));
    EXPECT_EQ(TmuxFormat(tmux, "#{alternate_on}"), "0");
    tmux.SendKeys({c.key});
    std::string pane;
    ASSERT_TRUE(tmux.WaitForText("tarvocfg exit", &pane)) << pane;
    EXPECT_EQ(pane, "tarvocfg exit " + std::to_string(c.exitCode) + "\n" + std::string(24, '\n'));
    ASSERT_TRUE(TerminalSettingsRestored(tmux));
  }
}

// Bold and dim of each cell of a row captured with its escapes.
struct CellStyle {
  std::string glyph;
  bool bold = false;
  bool dim = false;
};

std::vector<CellStyle> RowStyles(const std::string& row) {
  std::vector<CellStyle> cells;
  bool bold = false, dim = false;
  for (size_t i = 0; i < row.size();) {
    if (row.compare(i, 2, "\x1b[") == 0) {
      const size_t end = row.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> codes;
      std::string number;
      for (size_t k = i + 2; k <= end; ++k) {
        if (row[k] == ';' || row[k] == 'm') {
          codes.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else {
          number.push_back(row[k]);
        }
      }
      for (size_t k = 0; k < codes.size(); ++k) {
        if (codes[k] == 38 || codes[k] == 48) {  // a colour by number: not ours to read
          k += codes[k + 1 < codes.size() ? k + 1 : k] == 5 ? 2 : 4;
        } else if (codes[k] == 0) {
          bold = dim = false;
        } else if (codes[k] == 1) {
          bold = true;
        } else if (codes[k] == 2) {
          dim = true;
        } else if (codes[k] == 22) {
          bold = dim = false;
        }
      }
      i = end + 1;
      continue;
    }
    size_t length = 1;
    const auto lead = static_cast<unsigned char>(row[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    cells.push_back({row.substr(i, length), bold, dim});
    i += length;
  }
  return cells;
}

// Dark grey (the dimmed row of "Edit Config" and every shadow) on
// terminals without 16 colours: dim where the terminal dims (xterm, 8
// colours), plain where it cannot (vt100, no colours); never bold, as the
// bright colours are.
TEST(TarvocfgTerminalTest, DarkGreyIsNeverBold) {
  struct Case {
    const char* term;
    bool dims;
  } cases[] = {{"vt100", false}, {"xterm", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TmuxSession tmux(80, 25, Script("", c.term));
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(Send(tmux, {}, "Esc=Exit " + std::string(kCreateHelp)));
    ASSERT_TRUE(Send(tmux, {"Enter"}, "Message Base Setup"));
    const std::string colours = tmux.Capture(true);

    // Row 16: "Message Base Setup" from column 12 in dark grey.
    const std::vector<CellStyle> dimmed = RowStyles(PaneRow(colours, 16));
    ASSERT_GE(dimmed.size(), 30u) << PaneRow(colours, 16);
    std::string label;
    for (size_t col = 12; col <= 29; ++col) {
      label += dimmed[col - 1].glyph;
      EXPECT_FALSE(dimmed[col - 1].bold) << col;
      EXPECT_EQ(dimmed[col - 1].dim, c.dims) << col;
    }
    EXPECT_EQ(label, "Message Base Setup");
    // Row 20, columns 11-71: the editor window's shadow.
    const std::vector<CellStyle> shadow = RowStyles(PaneRow(colours, 20));
    ASSERT_GE(shadow.size(), 71u) << PaneRow(colours, 20);
    for (size_t col = 11; col <= 71; ++col) {
      EXPECT_FALSE(shadow[col - 1].bold) << col;
      EXPECT_EQ(shadow[col - 1].dim, c.dims) << col;
    }
    // White, a bright colour, is bold: the title panel's text.
    const std::vector<CellStyle> title = RowStyles(PaneRow(colours, 2));
    ASSERT_GE(title.size(), 10u);
    EXPECT_EQ(title[2].glyph, "T");
    EXPECT_TRUE(title[2].bold);
    EXPECT_FALSE(title[2].dim);

    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(Send(tmux, {}, "Esc=Exit " + std::string(kCreateHelp)));
    tmux.SendKeys({"Escape"});
    std::string pane;
    ASSERT_TRUE(tmux.WaitForText("tarvocfg exit 0", &pane)) << pane;
  }
}

}  // namespace

namespace {

// The options of a sysop's shell: -V and -h print and end, and a file named
// on the command line opens in "Edit Config"; leaving it ends the program.
TEST(TarvocfgTerminalTest, VersionHelpAndAFileToEdit) {
  const std::string example = testing_support::SourceDir() + "/examples/net250/NET250.CFG";
  TmuxSession tmux(80, 25,
                   "cp '" + example + "' NET250.CFG\n"
                   "'" + Program() + "' -V | head -1; '" + Program() + "' -h | head -1\n"
                   "'" + Program() + "' MISSING.CFG; echo \"missing exit $?\"\n"
                   "read go\n"
                   "'" + Program() + "' NET250.CFG\n"
                   "echo \"tarvocfg exit $?\"\n"
                   "exec sleep 3600\n");
  ASSERT_TRUE(tmux.started());
  std::string pane;
  ASSERT_TRUE(tmux.WaitForText("missing exit", &pane)) << pane;
  EXPECT_EQ(pane.substr(0, pane.find("\n\n")),
            "tarvocfg 1.00\n"
            "Usage: tarvocfg [FILE]\n"
            "tarvocfg: MISSING.CFG: file not found (DOS error 2)\n"
            "missing exit 1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Edit Config (NET250.CFG)", &pane)) << pane;
  EXPECT_NE(pane.find("British Net - Nodelist Changes"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Tarvo Main Menu"), std::string::npos) << pane;
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("tarvocfg exit 0", &pane)) << pane;
}

// A terminal that goes away without a hangup (the program's stdin and
// stdout are a terminal, but not its controlling one): reading finds the
// end of the input, and the program ends as on a hangup instead of
// waiting for keys that never come.
TEST(TarvocfgTerminalTest, ATerminalGoneWithoutAHangupEndsIt) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slaveName = ptsname(master);
  struct winsize size {};
  size.ws_col = 80;
  size.ws_row = 25;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  const std::string program = Program();
  const pid_t pid = fork();
  if (pid == 0) {
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    const int null = open("/dev/null", O_WRONLY);
    if (slave < 0 || null < 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(null, 2);
    char term[] = "TERM=xterm-256color";
    char locale[] = "LC_ALL=C.UTF-8";
    char* envp[] = {term, locale, nullptr};
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  std::string shown;
  for (int waited = 0; shown.find("Tarvo Main Menu") == std::string::npos && waited < 200;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      ++waited;
      continue;
    }
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
  }
  EXPECT_NE(shown.find("Tarvo Main Menu"), std::string::npos);
  close(master);
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; waited < 200 && done == 0; ++waited) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) platform::Delay(50);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "still running 10 s after its terminal went away";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 129);
}

}  // namespace
