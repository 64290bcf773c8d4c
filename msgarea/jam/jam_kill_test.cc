// The built report program killed (SIGKILL, as a power cut or kill -9
// would) before each file step of a run that posts into a JAM base: a
// report long enough to go through the temporary file, into a base that
// holds two messages and into one that does not exist yet. Afterwards the
// base checks clean, the earlier messages read back whole, the killed
// run's message is there whole or not at all, nothing is left in the
// working directory, and the next run posts and leaves a clean base. The
// base checks include that every header no record names (the killed run's,
// left behind) names no text.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "testing/jam_test_util.h"
#include "testing/platform_test_util.h"

namespace {

using tarvo::jam::StoredMessage;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// The bytes of a configuration record that posts echomail from net 2:5030
// into the JAM base NET (sendMessage 0 only builds the report).
std::vector<uint8_t> Config(bool post) {
  std::vector<uint8_t> record(1076, 0);
  auto put = [&record](size_t offset, const std::string& text) {
    record[offset] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), record.begin() + static_cast<long>(offset) + 1);
  };
  put(79, "2");           // zone
  put(85, "5030");        // net
  put(91, "NODELIST");    // nodelist path
  put(731, "NET");        // message base
  put(813, "Tarvo");      // from
  put(850, "All");        // to
  put(958, "Kill Test");  // origin line
  record[811] = 1;        // JAM
  record[812] = 1;        // echomail
  record[1009] = 2;       // origin 2:5030/0
  record[1011] = 5030 & 0xFF;
  record[1012] = 5030 >> 8;
  record[1025] = post ? 1 : 0;
  return record;
}

// The text without the MSGID line, which carries the time of the run.
std::string Body(const std::string& text) {
  if (text.compare(0, 7, "\x01MSGID:") != 0) return text;
  size_t cr = text.find('\r');
  return cr == std::string::npos ? std::string() : text.substr(cr + 1);
}

class JamKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string lists = testing_support::TestDataDir() + "/nodelists/fidonet/";
    for (const char* name : {"NODELIST.122", "NODELIST.351"}) {
      testing_support::CopyFile(lists + name, dir_.File(name));
    }
    testing_support::SetFileTime(dir_.File("NODELIST.122"), 2014, 5, 2);
    testing_support::SetFileTime(dir_.File("NODELIST.351"), 2024, 12, 16);
    testing_support::WriteFileBytes(dir_.File("POST.CFG"), Config(true));
    testing_support::WriteFileBytes(dir_.File("BUILD.CFG"), Config(false));
    base_ = dir_.File("net");
  }

  // Every run starts from a state of its own, so each takes the same steps
  // (a pair reported before is not written again).
  RunResult Tarvo(const std::string& plan, const std::string& config) {
    testing_support::TempDir state;
    testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", state.path().c_str());
    if (plan.empty()) return RunProgram(testing_support::BinDir() + "/tarvo", {config}, dir_.path());
    return RunProgram(testing_support::BinDir() + "/tarvo_fault", {plan, config}, dir_.path());
  }

  // The counted steps of a run, from tarvo_fault's "fault-ops N".
  uint64_t Steps(const std::string& config) {
    RunResult r = Tarvo("count", config);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    unsigned long long n = 0;
    size_t at = r.err.find("fault-ops ");
    if (at != std::string::npos) std::sscanf(r.err.c_str() + at, "fault-ops %llu", &n);
    return n;
  }

  static bool Finished(const RunResult& r) {
    return r.out.find("Sending message (NET) ... Finished!") != std::string::npos;
  }

  void RemoveBase() {
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) std::remove((base_ + ext).c_str());
  }

  // Kills a run before each of its steps that can touch the base.
  void KillEverywhere(int messagesBefore) {
    RemoveBase();
    if (messagesBefore > 0) {
      auto area = tarvo::jam::OpenNewArea(base_);
      for (int i = 1; i <= messagesBefore; ++i) {
        tarvo::jam::Post post;
        post.subject = "Message " + std::to_string(i);
        ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
      }
    }
    const tarvo::jam::BaseFiles files(base_);
    const std::vector<StoredMessage> before = tarvo::jam::ReadMessages(base_);

    // The steps before the posting are those of a run that does not post.
    const uint64_t building = Steps("BUILD.CFG");
    files.Restore();
    const uint64_t steps = Steps("POST.CFG");
    std::vector<StoredMessage> reference = tarvo::jam::ReadMessages(base_);
    ASSERT_EQ(reference.size(), before.size() + 1);
    const std::string report = Body(reference.back().text);
    ASSERT_GT(report.size(), 4000u);  // long enough for the temporary file
    ASSERT_GT(steps, building + 10);

    // A killed run may leave its work file; any other name that a whole
    // run does not leave is a temporary file left behind.
    const std::vector<std::string> names = testing_support::ListDirectory(dir_.path());
    std::set<std::string> expected(names.begin(), names.end());
    expected.insert("TARVO.TMP");
    for (uint64_t n = building > 2 ? building - 2 : 1; n <= steps; ++n) {
      SCOPED_TRACE("killed before step " + std::to_string(n) + " of " + std::to_string(steps));
      files.Restore();
      RunResult killed = Tarvo("stop:" + std::to_string(n), "POST.CFG");
      EXPECT_EQ(killed.exitCode, 128 + 9) << killed.out;

      const tarvo::jam::BaseCheck check = tarvo::jam::CheckBase(base_);
      EXPECT_TRUE(check.problems.empty()) << tarvo::jam::Describe(check);
      // The count can be one short or over until the next change.
      EXPECT_LE(check.activeStored, check.activeFound + 1) << tarvo::jam::Describe(check);
      EXPECT_LE(check.activeFound, check.activeStored + 1) << tarvo::jam::Describe(check);
      const std::vector<StoredMessage> after = tarvo::jam::ReadMessages(base_);
      ASSERT_GE(after.size(), before.size());
      ASSERT_LE(after.size(), before.size() + 1);
      for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << i;
      // A record that names the new header while it is still marked
      // deleted is no message yet (the header names no text until then).
      if (after.size() > before.size() && !after.back().deleted) {
        EXPECT_EQ(Body(after.back().text), report);
      }
      if (Finished(killed)) {
        EXPECT_EQ(after.size(), before.size() + 1);
      }
      for (const std::string& name : testing_support::ListDirectory(dir_.path())) {
        EXPECT_EQ(expected.count(name), 1u) << "left behind: " << name;
      }

      RunResult good = Tarvo("", "POST.CFG");
      EXPECT_TRUE(Finished(good)) << good.out;
      const tarvo::jam::BaseCheck again = tarvo::jam::CheckBase(base_);
      EXPECT_TRUE(again.problems.empty() && again.CountRight()) << tarvo::jam::Describe(again);
      const std::vector<StoredMessage> last = tarvo::jam::ReadMessages(base_);
      ASSERT_EQ(last.size(), after.size() + 1);
      EXPECT_EQ(Body(last.back().text), report);
    }
  }

  TempDir dir_;
  std::string base_;
};

TEST_F(JamKillTest, PostingIntoABase) { KillEverywhere(2); }

TEST_F(JamKillTest, PostingIntoAMissingBase) { KillEverywhere(0); }

}  // namespace
