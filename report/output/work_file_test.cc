// The work file's lock, in-process: the waits are
// recorded instead of slept.
#include "report/output/work_file.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "testing/platform_test_util.h"
#include "platform/screen.h"
#include "report/output/report_writer.h"
#include "report/run_context.h"

namespace tarvo {
namespace {

using testing_support::ReadFileText;
using testing_support::ScopedCurrentDir;
using testing_support::TempDir;
using testing_support::WriteFileText;

std::vector<uint32_t> pauses;
void (*onPause)(size_t count) = nullptr;
void RecordPause(uint32_t ms) {
  pauses.push_back(ms);
  if (onPause != nullptr) onPause(pauses.size());
}

// Another run's hold on the work file: its own open file description.
platform::File otherRun;

class WorkFileTest : public ::testing::Test {
 protected:
  WorkFileTest() : inDir(dir.path()) {
    pauses.clear();
    onPause = nullptr;
    platform::SetDelayForTesting(RecordPause);
  }
  ~WorkFileTest() override {
    platform::SetDelayForTesting(nullptr);
    onPause = nullptr;
    otherRun.Close();
  }

  static void OtherRunHolds() {
    ASSERT_EQ(0, platform::CreateOrOpenFile(kWorkFileName, &otherRun));
    ASSERT_EQ(0, platform::WriteFile(otherRun.handle(), "other run's report", 18));
    ASSERT_EQ(0, platform::LockRegion(otherRun.handle(), 0, 1));
  }

  TempDir dir;
  ScopedCurrentDir inDir;
};

TEST_F(WorkFileTest, WaitsAMinuteForAnotherRunThenEndsWithAClearError) {
  OtherRunHolds();
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  ctx.config.outputFile = "NET.RPT";  // a run that copies its report
  const RunStatus status = BuildReport(ctx, EditionChanges{});
  ASSERT_TRUE(status.isFileError());
  EXPECT_EQ(platform::kErrLockViolation, status.error());
  EXPECT_EQ("TARVO.TMP", status.file());
  EXPECT_EQ("another run in this directory has held it for a minute", status.note());
  EXPECT_EQ(std::vector<uint32_t>(600, 100), pauses);
  // The other run's report is untouched.
  EXPECT_EQ("other run's report", ReadFileText(dir.File("TARVO.TMP")));
}

TEST_F(WorkFileTest, AReportNeitherCopiedNorPostedIsBuiltWithoutTheFile) {
  OtherRunHolds();
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  ASSERT_TRUE(BuildReport(ctx, EditionChanges{}).goOn());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ("other run's report", ReadFileText(dir.File("TARVO.TMP")));
  // The report is there to read back all the same.
  ASSERT_EQ(0, ctx.workFile.Rewind());
  char first[8] = {};
  uint32_t got = 0;
  ASSERT_EQ(0, platform::ReadFile(ctx.workFile.handle(), first, sizeof first, &got));
  EXPECT_EQ(sizeof first, got);
  ctx.workFile.Delete();
  EXPECT_EQ("other run's report", ReadFileText(dir.File("TARVO.TMP")));
}

TEST_F(WorkFileTest, TakesOverTheNewFileWhenTheRunBeforeDeletesItsOwn) {
  OtherRunHolds();
  // The run before ends as every run does: erase, then let the lock go.
  onPause = [](size_t count) {
    if (count != 3) return;
    EXPECT_EQ(0, platform::EraseFile(kWorkFileName));
    otherRun.Close();
  };
  WorkFile work;
  ASSERT_EQ(0, work.Create());
  EXPECT_EQ(3u, pauses.size());
  EXPECT_TRUE(platform::IsFileNamed(work.handle(), kWorkFileName));
  // It holds the lock on the file that has the name now.
  platform::File third;
  ASSERT_EQ(0, platform::OpenFile(kWorkFileName, platform::Access::kReadWrite, &third));
  EXPECT_EQ(platform::kErrLockViolation, platform::LockRegion(third.handle(), 0, 1));
  third.Close();
  work.Delete();
  EXPECT_FALSE(FileExists(kWorkFileName));
}

TEST_F(WorkFileTest, LeftOverWorkFileIsEmptiedAndALinkRefused) {
  WriteFileText(dir.File("TARVO.TMP"), "a report left by a run that was killed");
  {
    WorkFile work;
    ASSERT_EQ(0, work.Create());
    EXPECT_EQ("", ReadFileText(dir.File("TARVO.TMP")));
  }
  EXPECT_TRUE(pauses.empty());
  // A run that ended without deleting it leaves none behind.
  EXPECT_FALSE(testing_support::FileExistsExactly(dir.File("TARVO.TMP")));

  WriteFileText(dir.File("victim"), "not tarvo's");
  ASSERT_EQ(0, symlink("victim", dir.File("TARVO.TMP").c_str()));
  WorkFile work;
  EXPECT_NE(0, work.Create());
  EXPECT_FALSE(work.IsOpen());
  EXPECT_EQ("not tarvo's", ReadFileText(dir.File("victim")));
}

}  // namespace
}  // namespace tarvo
