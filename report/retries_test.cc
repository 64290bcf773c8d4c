// The built tarvo as cron and sysops start it: with standard output closed
// or read by a pipe that goes away, into a file that cannot take the
// report, killed while it posts and started again with --new-only. What it
// writes is the report alone, and a job is finished without its message
// being posted twice.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgarea/area_factory.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing_support::BinDir;
using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ScopedEnvironment;
using testing_support::TempDir;

class RetriesTest : public posting_test::PostingRun {
 protected:
  // tarvo through bash, which sets up its streams as script says
  // ("$T" is tarvo, "$@" its arguments).
  RunResult Shell(const std::string& script, const std::vector<std::string>& args = {"NET.CFG"}) {
    WriteConfig();
    std::vector<std::string> all = {"-c", "T=" + BinDir() + "/tarvo; " + script, "tarvo"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/bin/bash", all, dir.path());
  }
  RunResult Tarvo(const std::vector<std::string>& args = {"NET.CFG"}) {
    WriteConfig();
    return RunProgram(BinDir() + "/tarvo", args, dir.path());
  }
  RunResult Fault(const std::string& plan) {
    WriteConfig();
    return RunProgram(BinDir() + "/tarvo_fault", {plan, "--new-only", "NET.CFG"}, dir.path());
  }

  // The texts of the messages in the configured base (none when there is no
  // base), each with its MSGID line where the format keeps it apart.
  std::vector<std::string> Messages() {
    static const char kLetters[] = {'F', 'J', 'S'};
    std::vector<std::string> texts;
    std::unique_ptr<MessageArea> area;
    if (!MakeArea(area, kLetters[config.messageFormat] + dir.File(config.messageBase)) ||
        !area->AreaExists() || area->OpenArea() != 0) {
      return texts;
    }
    for (area->GoToNumber(0); area->PositionValid(); area->GoToNext()) {
      area->LoadHeader();
      std::string text = area->MsgIdText() + "|";
      area->RewindText();
      while (!area->TextExhausted()) text += area->ReadTextLine(255) + "\r";
      texts.push_back(text);
    }
    return texts;
  }

  static uint64_t Ops(const RunResult& r) {
    const size_t at = r.err.rfind("fault-ops ");
    return at == std::string::npos ? 0 : std::stoull(r.err.substr(at + 10));
  }
};

// Descriptor 1 closed (as some cron wrappers leave it): the work file must
// not become standard output, so the report and the message are those of
// an ordinary run.
TEST_F(RetriesTest, ClosedStandardOutputLeavesTheReportAndTheMessageAsTheyAre) {
  config.messageType = 0;  // Local: a message without a MSGID or serial
  ASSERT_EQ(Tarvo().exitCode, 0);
  const std::vector<uint8_t> report = ReadFileBytes(dir.File("NET.RPT"));
  const std::vector<std::string> first = Messages();
  ASSERT_EQ(first.size(), 1u);
  for (const char* closing : {"exec \"$T\" \"$@\" >&-", "exec \"$T\" \"$@\" >&- 2>&- <&-"}) {
    SCOPED_TRACE(closing);
    fs::remove(dir.File("NET.RPT"));
    const RunResult r = Shell(closing);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(dir.File("NET.RPT")), report);
    const std::vector<std::string> now = Messages();
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now.back(), first.front());
  }
}

// tarvocfg with every standard stream closed: what it writes and says
// lands in no configuration.
TEST_F(RetriesTest, ClosedStandardStreamsOfTarvocfgStayOutOfTheConfiguration) {
  WriteConfig();
  const RunResult r = RunProgram(
      "/bin/bash",
      {"-c", "exec \"$0\" --set NET.CFG messageFrom=Robot >&- 2>&- <&-", BinDir() + "/tarvocfg"},
      dir.path());
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<uint8_t> bytes = ReadFileBytes(dir.File("NET.CFG"));
  ASSERT_EQ(bytes.size(), kConfigRecordSize);
  ConfigRecord read;
  DecodeConfigRecord(bytes.data(), &read);
  EXPECT_EQ(read.messageFrom, "Robot");
}

// A reader that goes away, a full disk and a file-size limit: each fails
// what it fails and the run goes on to its end.
TEST_F(RetriesTest, BrokenPipesFullDisksAndSizeLimitsFailWritesNotTheRun) {
  // The console read by `head -c 1`: exit 0, copied and posted.
  RunResult r = Shell("\"$T\" \"$@\" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(FileExistsExactly(dir.File("NET.RPT")));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(FileExistsExactly(dir.File("TARVO.TMP")));

  // A copy that cannot be written is the copy's failure: exit 73, posted.
  config.outputFile = "/dev/full";
  r = Tarvo();
  EXPECT_EQ(r.exitCode, 73) << r.err;
  EXPECT_NE(r.out.find("Creating /dev/full (Report File) ... ERROR!\n"
                       "Sending message (mail/area) ... Finished!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err.rfind("tarvo: cannot create report file /dev/full: ", 0), 0u) << r.err;
  EXPECT_EQ(Messages().size(), 2u);

  // Past `ulimit -f` a write fails with its error; SIGXFSZ kills nothing.
  config.outputFile = "NET.RPT";
  r = Shell("ulimit -f 1; exec \"$T\" \"$@\"");
  EXPECT_NE(r.exitCode, 128 + SIGXFSZ) << r.out;
  EXPECT_EQ(r.exitCode, 101) << r.err;
  EXPECT_NE(r.err.find("tarvo: error 101"), std::string::npos) << r.err;
}

// An output file that names the program's standard output is written as a
// stream: appended to a log opened for appending, never renamed over it.
TEST_F(RetriesTest, AnOutputFileOnStandardOutputIsWrittenWhereItStands) {
  config.sendMessage = 0;
  ASSERT_EQ(Tarvo().exitCode, 0);
  const std::string report = ReadFileText(dir.File("NET.RPT"));
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    SCOPED_TRACE(name);
    config.outputFile = name;
    testing_support::WriteFileText(dir.File("cron.log"), "an earlier line\n");
    struct stat seen {};
    ASSERT_EQ(stat(dir.File("cron.log").c_str(), &seen), 0);
    RunResult r = Shell("exec \"$T\" \"$@\" >> cron.log");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat now {};
    ASSERT_EQ(stat(dir.File("cron.log").c_str(), &now), 0);
    EXPECT_EQ(seen.st_ino, now.st_ino);
    const std::string log = ReadFileText(dir.File("cron.log"));
    EXPECT_EQ(log.rfind("an earlier line\n", 0), 0u) << log;
    EXPECT_NE(log.find(report), std::string::npos) << log;
    // Through a pipe, which has no name to follow.
    r = Shell("\"$T\" \"$@\" | cat > piped; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadFileText(dir.File("piped")).find(report), std::string::npos);
  }
}

// A copy that failed after the post: the next --new-only run only copies.
TEST_F(RetriesTest, APostWhoseCopyFailedIsCopiedByTheNextRunAndNotPostedAgain) {
  config.outputFile = "OUT/NET.RPT";  // a directory that is not there yet
  RunResult r = Tarvo({"--new-only", "NET.CFG"});
  EXPECT_EQ(r.exitCode, 73) << r.err;
  ASSERT_EQ(Messages().size(), 1u);
  fs::create_directory(dir.File("OUT"));
  r = Tarvo({"--new-only", "NET.CFG"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Reading NET.CFG (Config File) ... Finished.\n"
                       "Already posted: NODELIST.107 against NODELIST.100; copying the report\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Creating OUT/NET.RPT (Report File) ... Finished!\n\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Sending message"), std::string::npos) << r.out;
  EXPECT_TRUE(FileExistsExactly(dir.File("OUT/NET.RPT")));
  r = Tarvo({"--new-only", "NET.CFG"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(Messages().size(), 1u);
}

// The state where it is told to be, or refused before anything is written.
TEST_F(RetriesTest, StateDirectoriesThatCannotBeUsedEndTheRunFirst) {
  struct Case {
    const char* name;
    const char* stateDirectory;  // "{STATE}": a fresh directory of the test
    const char* xdg;
    const char* home;
    int exitCode;
    const char* where;  // where the serial is then, below {STATE} or the job
  };
  const Case cases[] = {
      {"systemd's directory", "{STATE}/lib/tarvo", "/nowhere", "/nowhere", 0, "{STATE}/lib/tarvo/serial"},
      {"the home of a system user", nullptr, nullptr, "/nonexistent", 0, "TARVO.SER"},
      {"a directory that cannot be made", nullptr, "/proc/self/none", nullptr, 3, ""},
      {"under another user's directory", nullptr, "{STATE}/other", nullptr, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir state;
    fs::create_directory(state.File("other"));
    // Only root can give a directory to another user.
    if (c.exitCode == 5 && chown(state.File("other").c_str(), 65534, 65534) != 0) continue;
    auto fill = [&](const char* text) -> std::string {
      if (text == nullptr) return {};
      std::string s = text;
      if (s.rfind("{STATE}", 0) == 0) s = state.path() + s.substr(7);
      return s;
    };
    const std::string sd = fill(c.stateDirectory), xdg = fill(c.xdg), home = fill(c.home);
    ScopedEnvironment e1("STATE_DIRECTORY", c.stateDirectory ? sd.c_str() : nullptr);
    ScopedEnvironment e2("XDG_STATE_HOME", c.xdg ? xdg.c_str() : nullptr);
    ScopedEnvironment e3("HOME", c.home ? home.c_str() : nullptr);
    fs::remove(dir.File("NET.RPT"));
    fs::remove(dir.File("TARVO.SER"));
    fs::remove(dir.File("TARVO.REP"));
    const size_t posts = Messages().size();
    const RunResult r = Tarvo();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.exitCode == 0) {
      const std::string serial = *c.where == '{' ? fill(c.where) : dir.File(c.where);
      EXPECT_EQ(ReadFileBytes(serial).size(), 4u) << serial;
      EXPECT_EQ(Messages().size(), posts + 1);
      continue;
    }
    // Nothing of the run: no report, no message, no work file.
    EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
    EXPECT_FALSE(FileExistsExactly(dir.File("TARVO.TMP")));
    EXPECT_EQ(Messages().size(), posts);
    EXPECT_EQ(r.out.find("Building Report"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("tarvo: error " + std::to_string(c.exitCode), 0), 0u) << r.err;
    if (c.exitCode == 5) {
      EXPECT_NE(r.err.find(state.File("other") + " belongs to another user"), std::string::npos)
          << r.err;
      EXPECT_TRUE(ListDirectory(state.File("other")).empty());
    }
  }
}

// A --new-only run killed at each flush of its post (a power cut leaves at
// most what was flushed; a kill, what was written), then started again as
// cron would: the pair's message is in the base exactly once.
class PostKillWalkTest : public RetriesTest,
                         public ::testing::WithParamInterface<std::pair<uint8_t, uint8_t>> {};

TEST_P(PostKillWalkTest, AKillAtEveryFlushOfAPostLeavesTheMessageOnce) {
  config.messageFormat = GetParam().first;
  config.messageType = GetParam().second;
  const std::string base = dir.File("mail");
  // The flushes before the post are those of a run that does not post.
  config.sendMessage = 0;
  const uint64_t first = Ops(Fault("flush@count"));
  fs::remove_all(testing_support::TestStateHome() + "/tarvo");
  config.sendMessage = 1;
  const RunResult whole = Fault("flush@count");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const uint64_t last = Ops(whole);
  ASSERT_GT(last, first + 3);
  for (uint64_t n = first > 0 ? first : 1; n <= last; ++n) {
    SCOPED_TRACE("killed before flush " + std::to_string(n) + " of " + std::to_string(last));
    fs::remove_all(base);
    fs::remove_all(testing_support::TestStateHome() + "/tarvo");
    fs::remove(dir.File("NET.RPT"));
    const RunResult killed = Fault("flush@stop:" + std::to_string(n));
    ASSERT_EQ(killed.exitCode, 128 + 9) << killed.out << killed.err;
    const RunResult again = Tarvo({"--new-only", "NET.CFG"});
    EXPECT_TRUE(again.exitCode == 0 || again.exitCode == 1) << again.out << again.err;
    EXPECT_EQ(Messages().size(), 1u) << again.out;
    EXPECT_TRUE(FileExistsExactly(dir.File("NET.RPT")));
    const RunResult third = Tarvo({"--new-only", "NET.CFG"});
    EXPECT_EQ(third.exitCode, 1) << third.out << third.err;
    EXPECT_EQ(Messages().size(), 1u);
  }
}

std::string FormatAndKind(const ::testing::TestParamInfo<std::pair<uint8_t, uint8_t>>& param) {
  static const char* const kFormats[] = {"Msg", "Jam", "Squish"};
  return std::string(kFormats[param.param.first]) + (param.param.second == 0 ? "Local" : "Echomail");
}

INSTANTIATE_TEST_SUITE_P(Formats, PostKillWalkTest,
                         ::testing::Values(std::make_pair(uint8_t{0}, uint8_t{1}),
                                           std::make_pair(uint8_t{1}, uint8_t{1}),
                                           std::make_pair(uint8_t{2}, uint8_t{1}),
                                           std::make_pair(uint8_t{0}, uint8_t{0}),
                                           std::make_pair(uint8_t{1}, uint8_t{0}),
                                           std::make_pair(uint8_t{2}, uint8_t{0})),
                         FormatAndKind);

}  // namespace
}  // namespace tarvo
