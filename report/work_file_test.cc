// The work file's lock and the MSGID serial file, in-process: the waits are
// recorded instead of slept.
#include "report/work_file.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "platform/test_support.h"
#include "report/report_writer.h"
#include "report/run_context.h"

namespace tarvo {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::ScopedClock;
using testing_support::ScopedCurrentDir;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

std::vector<uint32_t> pauses;
void (*onPause)(size_t count) = nullptr;
void RecordPause(uint32_t ms) {
  pauses.push_back(ms);
  if (onPause != nullptr) onPause(pauses.size());
}

// Another run's hold on the work file: its own open file description.
platform::Handle otherRun = platform::kNoHandle;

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
    if (otherRun != platform::kNoHandle) platform::CloseFile(otherRun);
    otherRun = platform::kNoHandle;
  }

  static void OtherRunHolds() {
    ASSERT_EQ(0, platform::CreateOrOpenFile(kWorkFileName, &otherRun));
    ASSERT_EQ(0, platform::WriteFile(otherRun, "other run's report", 18));
    ASSERT_EQ(0, platform::LockRegion(otherRun, 0, 1));
  }

  TempDir dir;
  ScopedCurrentDir inDir;
};

TEST_F(WorkFileTest, WaitsAMinuteForAnotherRunThenEndsWithAClearError) {
  OtherRunHolds();
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  const RunStatus status = BuildReport(ctx);
  ASSERT_TRUE(status.isFileError());
  EXPECT_EQ(platform::kErrLockViolation, status.error());
  EXPECT_EQ("TARVO.TMP", status.file());
  EXPECT_EQ("another run in this directory has held it for a minute", status.note());
  EXPECT_EQ(std::vector<uint32_t>(600, 100), pauses);
  // The other run's report is untouched.
  EXPECT_EQ("other run's report", ReadFileText(dir.File("TARVO.TMP")));
}

TEST_F(WorkFileTest, TakesOverTheNewFileWhenTheRunBeforeDeletesItsOwn) {
  OtherRunHolds();
  // The run before ends as every run does: erase, then let the lock go.
  onPause = [](size_t count) {
    if (count != 3) return;
    EXPECT_EQ(0, platform::EraseFile(kWorkFileName));
    platform::CloseFile(otherRun);
    otherRun = platform::kNoHandle;
  };
  WorkFile work;
  ASSERT_EQ(0, work.Create());
  EXPECT_EQ(3u, pauses.size());
  EXPECT_TRUE(platform::IsFileNamed(work.handle(), kWorkFileName));
  // It holds the lock on the file that has the name now.
  platform::Handle third = platform::kNoHandle;
  ASSERT_EQ(0, platform::OpenFile(kWorkFileName, platform::Access::kReadWrite, &third));
  EXPECT_EQ(platform::kErrLockViolation, platform::LockRegion(third, 0, 1));
  platform::CloseFile(third);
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

  ASSERT_EQ(0, platform::EraseFile(kWorkFileName));
  WriteFileText(dir.File("victim"), "not tarvo's");
  ASSERT_EQ(0, symlink("victim", dir.File("TARVO.TMP").c_str()));
  WorkFile work;
  EXPECT_NE(0, work.Create());
  EXPECT_FALSE(work.IsOpen());
  EXPECT_EQ("not tarvo's", ReadFileText(dir.File("victim")));
}

TEST_F(WorkFileTest, SerialsRiseInOneSecondAndWhenTheClockGoesBack) {
  uint32_t serial = 0;
  uint32_t last = 0;
  {
    ScopedClock clock(2024, 12, 16, 9, 7, 3);
    const uint32_t packed = PackedNow();
    for (uint32_t i = 0; i < 4; ++i) {
      ASSERT_EQ(0, NextMessageSerial(&serial));
      EXPECT_EQ(packed + i, serial);
    }
    EXPECT_EQ(std::vector<uint8_t>({static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                                    static_cast<uint8_t>(serial >> 16),
                                    static_cast<uint8_t>(serial >> 24)}),
              ReadFileBytes(dir.File("TARVO.SER")));
    last = serial;
  }
  {
    ScopedClock setBack(2024, 12, 1);
    ASSERT_EQ(0, NextMessageSerial(&serial));
    EXPECT_EQ(last + 1, serial);
  }
  ScopedClock later(2025, 1, 1);
  ASSERT_EQ(0, NextMessageSerial(&serial));
  EXPECT_EQ(PackedNow(), serial);
  // A damaged file knows no last serial; the very last one starts again
  // from the time.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}}) {
    WriteFileBytes(dir.File("TARVO.SER"), bytes);
    ASSERT_EQ(0, NextMessageSerial(&serial));
    EXPECT_EQ(PackedNow(), serial);
    EXPECT_EQ(4u, ReadFileBytes(dir.File("TARVO.SER")).size());
  }
}

}  // namespace
}  // namespace tarvo
