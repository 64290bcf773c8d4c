// tarvo killed (kill -9) before each file step of a run that posts into a
// *.MSG directory, missing or holding messages: the directory keeps every
// earlier message whole, holds the new one whole or not at all, has no
// leftovers, and the next run posts with "Finished!".
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "config/config_record.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "testing/msgdir_test_util.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"

namespace tarvo {
namespace {

using testing_support::RunProgram;
using testing_support::RunResult;

class MsgDirKillTest : public posting_test::PostingRun {
 protected:
  // Writes NET.CFG posting into base and runs tarvo_fault with plan.
  RunResult RunPlan(const std::string& plan, const std::string& base) {
    config.messageBase = base;
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    testing_support::WriteFileBytes(dir.File("NET.CFG"), bytes);
    return RunProgram(testing_support::BinDir() + "/tarvo_fault", {plan, "NET.CFG"}, dir.path());
  }

  static uint64_t CountedSteps(const RunResult& r) {
    size_t at = r.err.find("fault-ops ");
    return at == std::string::npos ? 0 : std::stoull(r.err.substr(at + 10));
  }

  // A message this test's runs post, read as it is stored: its text ends
  // with the closing lines and the NUL, and holds the report unless the
  // work file could not be opened (a run then posts the closing lines only).
  bool WholePost(const std::vector<uint8_t>& bytes, bool withBody = true) {
    const std::string text(bytes.begin() + msgdir::kHeaderSize, bytes.end());
    const std::string end = ClosingLines() + '\0';
    if (withBody && text.find(posting_test::kA + "PID: ") == std::string::npos) return false;
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
};

TEST_F(MsgDirKillTest, KilledAtEveryStepLeavesASoundDirectoryAndTheNextRunPosts) {
  // The directory each walk starts from: missing, or two earlier posts.
  std::map<int, std::vector<uint8_t>> earlier;
  ASSERT_EQ(0, RunPlan("count", "mail/start").exitCode);
  ASSERT_EQ(0, RunPlan("count", "mail/start").exitCode);
  ASSERT_TRUE(msgdir::CheckMsgDir(dir.File("mail/start"), &earlier).empty());
  ASSERT_EQ(2u, earlier.size());

  for (bool missing : {true, false}) {
    auto prepare = [&](const std::string& base) {
      if (missing) return;
      const std::string area = dir.File(base);
      ASSERT_TRUE(MakeDirectoryPath(area));
      for (const auto& [n, bytes] : earlier) {
        testing_support::WriteFileBytes(area + "/" + std::to_string(n) + ".msg", bytes);
      }
    };
    // First the steps of a whole run, in a directory of its own.
    const std::string prefix = std::string("mail/") + (missing ? "m" : "e");
    prepare(prefix + "count");
    const RunResult counted = RunPlan("count", prefix + "count");
    ASSERT_NE(std::string::npos, counted.out.find(" ... Finished!")) << counted.out;
    const uint64_t steps = CountedSteps(counted);
    ASSERT_GT(steps, 5u) << counted.err;

    for (uint64_t step = 1; step <= steps; ++step) {
      const std::string base = prefix + std::to_string(step);
      const std::string area = dir.File(base);
      prepare(base);
      const std::string where = base + ": killed before step " + std::to_string(step) + ": ";
      const RunResult killed = RunPlan("stop:" + std::to_string(step), base);
      ASSERT_EQ(128 + 9, killed.exitCode) << where << killed.out << killed.err;

      std::map<int, std::vector<uint8_t>> stored;
      std::vector<std::string> faults = msgdir::CheckMsgDir(area, &stored);
      EXPECT_TRUE(faults.empty()) << where << testing::PrintToString(faults);
      const std::map<int, std::vector<uint8_t>> none;
      const auto& kept = missing ? none : earlier;
      for (const auto& [n, bytes] : kept) {
        ASSERT_EQ(1u, stored.count(n)) << where << "message " << n << " lost";
        EXPECT_EQ(bytes, stored.at(n)) << where << "message " << n;
      }
      EXPECT_LE(stored.size(), kept.size() + 1) << where;
      for (const auto& [n, bytes] : stored) {
        if (kept.count(n) == 0) {
          EXPECT_EQ(kept.empty() ? kFirstNewNumber : kept.rbegin()->first + 1, n) << where;
          EXPECT_TRUE(WholePost(bytes)) << where << "message " << n;
        }
      }

      // The step failing instead (disk full): "Finished!" only with the
      // message stored whole.
      const std::string failBase = base + "f";
      prepare(failBase);
      const RunResult failed = RunPlan("fail:" + std::to_string(step), failBase);
      std::map<int, std::vector<uint8_t>> afterFail;
      faults = msgdir::CheckMsgDir(dir.File(failBase), &afterFail);
      EXPECT_TRUE(faults.empty()) << where << testing::PrintToString(faults);
      if (failed.out.find("Sending message (" + failBase + ") ... Finished!") !=
          std::string::npos) {
        ASSERT_EQ(kept.size() + 1, afterFail.size()) << where << failed.out;
        EXPECT_TRUE(WholePost(afterFail.rbegin()->second, false)) << where;
      }

      // A good run afterwards posts the next number.
      const RunResult good = RunPlan("count", base);
      EXPECT_NE(std::string::npos, good.out.find(Console(" Finished!"))) << where << good.out;
      std::map<int, std::vector<uint8_t>> next;
      faults = msgdir::CheckMsgDir(area, &next);
      EXPECT_TRUE(faults.empty()) << where << testing::PrintToString(faults);
      ASSERT_EQ(stored.size() + 1, next.size()) << where;
      EXPECT_EQ(stored.empty() ? kFirstNewNumber : stored.rbegin()->first + 1,
                next.rbegin()->first)
          << where;
      EXPECT_TRUE(WholePost(next.rbegin()->second)) << where;
    }
  }
}

}  // namespace
}  // namespace tarvo
