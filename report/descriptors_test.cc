// No path out of a run leaves a file open: every read of a run that reads
// its configuration and posts the report fails in turn, and the process
// has the same descriptors open afterwards as before (/proc/self/fd).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/fault.h"
#include "platform/screen.h"
#include "report/command_line.h"
#include "testing/posting_test_util.h"
#include "report/report_run.h"

namespace tarvo {
namespace posting_test {
namespace {

namespace fault = platform::fault;
using testing_support::ListDirectory;
using testing_support::OpenDescriptors;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDir;
using testing_support::WriteFileBytes;

class DescriptorsTest : public PostingRun {
 protected:
  // The whole run in this process, as tarvo's main makes it.
  int RunHere() {
    const ScopedCurrentDir inJob(dir.path());
    platform::Screen screen;
    platform::Console console(&screen);
    std::vector<std::string> diagnostics;
    return RunReport(ParseCommandLine({"NET.CFG"}), console, &diagnostics);
  }

  // The files of the base's directory as they are now, to start each run
  // from.
  void KeepBase(const std::string& directory) {
    baseDir = dir.File(directory);
    base.clear();
    for (const std::string& name : ListDirectory(baseDir)) {
      base[name] = ReadFileBytes(baseDir + "/" + name);
    }
  }
  void PutBaseBack() {
    for (const std::string& name : ListDirectory(baseDir)) {
      if (base.count(name) == 0) std::remove((baseDir + "/" + name).c_str());
    }
    for (const auto& [name, bytes] : base) WriteFileBytes(baseDir + "/" + name, bytes);
  }

  std::string baseDir;
  std::map<std::string, std::vector<uint8_t>> base;
};

TEST_F(DescriptorsTest, EveryFailedReadOfARunThatPostsLeavesNoFileOpen) {
  const struct {
    uint8_t format;
    const char* directory;
    const char* messageBase;
  } formats[] = {{0, "msg", "msg"}, {1, "jam", "jam/nlchange"}, {2, "squish", "squish/nlchange"}};
  for (const auto& f : formats) {
    SCOPED_TRACE("messageFormat " + std::to_string(f.format));
    config.messageFormat = f.format;
    config.messageBase = f.messageBase;
    WriteConfig();
    ASSERT_EQ(0, RunHere());  // makes the base: the runs below post into one
    KeepBase(f.directory);
    uint64_t reads = 0;
    {
      fault::Plan plan;
      plan.ops = fault::Bit(fault::Op::kRead);
      fault::ScopedPlan count(plan);
      ASSERT_EQ(0, RunHere());
      reads = fault::Count();
    }
    // The configuration's read comes first, the posting's (the work file
    // read back, the base's headers and index) last.
    ASSERT_GE(reads, 5u);
    for (uint64_t n = 1; n <= reads; ++n) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
      PutBaseBack();
      const std::vector<std::string> open = OpenDescriptors();
      fault::Plan plan;
      plan.ops = fault::Bit(fault::Op::kRead);
      plan.at = n;
      plan.action = fault::Action::kFail;
      plan.error = 100;
      {
        fault::ScopedPlan failing(plan);
        RunHere();
      }
      EXPECT_EQ(open, OpenDescriptors());
    }
  }
}

}  // namespace
}  // namespace posting_test
}  // namespace tarvo
