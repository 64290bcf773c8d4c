#include "setup/config_file.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_reader.h"
#include "platform/fault.h"
#include "platform/file.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileBytes;

ConfigRecord RecordWithZone(const std::string& zone) {
  ConfigRecord record;
  record.zoneNumber = zone;
  return record;
}

// Every step of a save that fails leaves the file as it was and nothing
// beside it; the save says so.
TEST(ConfigFileTest, AFailedStepOfASaveLeavesTheOldFileWhole) {
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    testing_support::TempDir dir;
    const std::string path = dir.File("NET.CFG");
    if (replacing) {
      ASSERT_EQ(SaveConfigFile(path, RecordWithZone("1")).error, 0);
    }
    const std::vector<uint8_t> before = ReadFileBytes(path);

    uint64_t steps = 0;
    std::string trace;
    {
      platform::fault::ScopedPlan count({});
      ASSERT_EQ(SaveConfigFile(path, RecordWithZone("2")).error, 0);
      steps = platform::fault::Count();
      trace = platform::fault::TraceText();
    }
    // Back to the file as it was.
    if (replacing) {
      ASSERT_EQ(SaveConfigFile(path, RecordWithZone("1")).error, 0);
    } else {
      ASSERT_EQ(platform::EraseFile(path), 0);
    }
    ASSERT_GT(steps, 3u);
    for (uint64_t n = 1; n <= steps; ++n) {
      SCOPED_TRACE("step " + std::to_string(n) + " of " + trace);
      platform::fault::Plan plan;
      plan.at = n;
      plan.action = platform::fault::Action::kFail;
      plan.error = 101;
      ReplaceOutcome saved;
      {
        platform::fault::ScopedPlan fail(plan);
        saved = SaveConfigFile(path, RecordWithZone("2"));
      }
      // A step after the new file took the name fails with the new file
      // in place.
      EXPECT_EQ(saved.error, 101);
      if (saved.written) {
        EXPECT_EQ(ReadFileBytes(path).size(), kConfigRecordSize);
        EXPECT_NE(ReadFileBytes(path), before);
        if (!replacing) ASSERT_EQ(platform::EraseFile(path), 0);
        else ASSERT_EQ(SaveConfigFile(path, RecordWithZone("1")).error, 0);
        continue;
      }
      EXPECT_EQ(ReadFileBytes(path), before);
      EXPECT_EQ(ListDirectory(dir.path()),
                replacing ? std::vector<std::string>{"NET.CFG"} : std::vector<std::string>{});
    }
  }
}

// A read that fails answers its error and leaves no file open, whichever
// read of the record or of a text form it is.
TEST(ConfigFileTest, AFailedReadIsAnsweredAndLeavesNoFileOpen) {
  namespace fault = platform::fault;
  testing_support::TempDir dir;
  ASSERT_EQ(SaveConfigFile(dir.File("A.CFG"), RecordWithZone("21")).error, 0);
  testing_support::WriteFileBytes(dir.File("A.TXT"), std::vector<uint8_t>(10000, 'x'));
  const std::function<uint16_t()> loads[] = {
      [&] {
        ConfigRecord record;
        return ReadConfigFile(dir.File("A.CFG"), &record).error;
      },
      [&] {
        std::string text;
        return LoadConfigText(dir.File("A.TXT"), 20000, &text);
      },
  };
  for (const auto& load : loads) {
    fault::Plan count;
    count.ops = fault::Bit(fault::Op::kRead);
    uint64_t reads = 0;
    {
      fault::ScopedPlan counting(count);
      ASSERT_EQ(load(), 0);
      reads = fault::Count();
    }
    ASSERT_GE(reads, 1u);
    for (uint64_t n = 1; n <= reads; ++n) {
      const std::vector<std::string> open = testing_support::OpenDescriptors();
      fault::Plan plan = count;
      plan.at = n;
      plan.action = fault::Action::kFail;
      plan.error = 100;
      {
        fault::ScopedPlan failing(plan);
        EXPECT_EQ(load(), 100) << "read " << n;
      }
      EXPECT_EQ(open, testing_support::OpenDescriptors()) << "read " << n;
    }
  }
}

}  // namespace
}  // namespace tarvo
