// The built tarvo killed (SIGKILL, through the fault plan of tarvo_fault)
// before each file operation of its posting into a Squish base: a missing
// base, one with room, and a full one (maximum 200) whose save purges. The
// killed run leaves a base that passes the structural check and holds every
// message it held; the next run says "Finished!" and leaves it consistent.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using tarvo::squish::CheckBase;
using tarvo::squish::ReadMessages;
using tarvo::squish::StoredMessage;
using testing_support::RunResult;

class SquishKillTest : public posting_test::PostingRun {
 protected:
  SquishKillTest() {
    config.messageFormat = 2;
    config.messageBase = "MAIL/NLCHANGE";
    base = dir.File("MAIL/nlchange");
  }

  RunResult RunFault(const std::string& plan) {
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    testing_support::WriteFileBytes(dir.File("NET.CFG"), bytes);
    return testing_support::RunProgram(testing_support::BinDir() + "/tarvo_fault",
                                       {plan, "NET.CFG"}, dir.path());
  }

  // Counted operations of a run, from its "fault-ops N" line.
  uint64_t Steps(const RunResult& r) {
    unsigned long long n = 0;
    size_t at = r.err.rfind("fault-ops ");
    if (at != std::string::npos) std::sscanf(r.err.c_str() + at, "fault-ops %llu", &n);
    return n;
  }

  // The base as it was before the run (none when model is empty).
  void Restore(const std::string& model) {
    fs::remove_all(dir.File("MAIL"));
    fs::create_directory(dir.File("MAIL"));
    if (model.empty()) return;
    for (const char* ext : {".sqd", ".sqi", ".sql"}) fs::copy_file(model + ext, base + ext);
  }

  // Nothing but the base's own files in its directory, and the hidden new
  // index that a kill during a purge may leave (the next rewrite of the
  // index replaces it, docs/squish.md).
  std::string Leftovers() {
    std::string names;
    for (const auto& e : fs::directory_iterator(dir.File("MAIL"))) {
      std::string name = e.path().filename().string();
      if (name != "nlchange.sqd" && name != "nlchange.sqi" && name != "nlchange.sql" &&
          name != ".nlchange.sqi.new") {
        names += name + " ";
      }
    }
    return names;
  }

  void KillAtEveryStepOfThePosting(const std::string& model, size_t maximum) {
    ASSERT_GT(maximum, 0u);
    Restore(model);
    const std::vector<StoredMessage> held = model.empty() ? std::vector<StoredMessage>()
                                                            : ReadMessages(base);
    // The steps before the posting are those of a run that does not post.
    config.sendMessage = 0;
    const uint64_t first = Steps(RunFault("count"));
    config.sendMessage = 1;
    RunResult whole = RunFault("count");
    ASSERT_NE(whole.out.find("Finished!"), std::string::npos) << whole.out;
    const uint64_t last = Steps(whole);
    ASSERT_GT(last, first + 5);

    for (uint64_t n = first > 2 ? first - 2 : 1; n <= last; ++n) {
      std::string where = "killed before step " + std::to_string(n) + " of " + std::to_string(last);
      Restore(model);
      RunResult killed = RunFault("stop:" + std::to_string(n));
      ASSERT_EQ(killed.exitCode, 128 + 9) << where << "\n" << killed.out << killed.err;
      EXPECT_EQ(Leftovers(), "") << where;
      std::vector<StoredMessage> now;
      if (fs::exists(base + ".sqd")) {
        EXPECT_EQ(CheckBase(base, false), "") << where;
        now = ReadMessages(base);
      }
      // Every message it held is there, whole, but for the oldest, which
      // a purge may have taken; at most one new one.
      size_t purged = 0;
      while (purged < held.size() && purged < 1 &&
             (now.empty() || !(now.front() == held[purged]))) {
        ++purged;
      }
      ASSERT_GE(now.size() + purged, held.size()) << where;
      for (size_t i = purged; i < held.size(); ++i) EXPECT_EQ(now[i - purged], held[i]) << where;
      EXPECT_LE(now.size() + purged, held.size() + 1) << where;

      RunResult good = RunFault("count");
      EXPECT_EQ(good.exitCode, 0) << where;
      EXPECT_NE(good.out.find("Sending message (MAIL/NLCHANGE) ... Finished!"), std::string::npos)
          << where << "\n" << good.out;
      EXPECT_EQ(CheckBase(base, true), "") << where;
      std::vector<StoredMessage> later = ReadMessages(base);
      ASSERT_GE(later.size(), now.size() + (now.size() >= maximum ? 0 : 1)) << where;
      EXPECT_LE(later.size(), maximum) << where;
      EXPECT_EQ(Leftovers(), "") << where;
    }
  }

  std::string base;
};

TEST_F(SquishKillTest, IntoAMissingBase) { KillAtEveryStepOfThePosting("", 200); }

TEST_F(SquishKillTest, IntoABaseWithRoom) {
  std::string model = dir.File("model");
  auto area = tarvo::squish::OpenBase(model);
  ASSERT_TRUE(area);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tarvo::squish::Post(*area, "All", "earlier " + std::to_string(i) + "\r"), 0);
  area.reset();
  KillAtEveryStepOfThePosting(model, 200);
}

// The factory's maximum of 200, reached: the report's save purges the
// oldest, and its frame is taken by the next save that fits.
TEST_F(SquishKillTest, IntoAFullBaseThatPurges) {
  std::string model = dir.File("model");
  auto area = tarvo::squish::OpenBase(model);
  ASSERT_TRUE(area);
  for (int i = 0; i < 201; ++i) {
    // Long ones first, so the report fits a freed frame.
    std::string text = "earlier " + std::to_string(i) + " " + std::string(i < 20 ? 4000 : 40, '=') + "\r";
    ASSERT_EQ(tarvo::squish::Post(*area, "All", text), 0);
  }
  area.reset();
  ASSERT_NE(tarvo::squish::DecodeHeader(testing_support::ReadFileBytes(model + ".sqd")).firstFree, 0u);
  KillAtEveryStepOfThePosting(model, 200);
}

}  // namespace
}  // namespace tarvo
