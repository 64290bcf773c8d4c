/*
 * Tries the test helpers on the real system: a shell command with both streams captured, four
 * forked children, and a temporary directory holding a part that is not writable.
 */
#include "testing/platform_test_util.h"

#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace testing_support {
namespace {

TEST(TestSupportTest, RunProgramCapturesBothStreamsAndTheExitCode) {
  TempDir tmp;
  // Enough output on both streams to fill a pipe if they were read in turn.
  RunResult r = RunProgram(
      "/bin/sh",
      {"-c", "pwd; head -c 200000 /dev/zero | tr '\\0' e >&2; cat; echo end; exit 7"},
      tmp.path());
  EXPECT_EQ(7, r.exitCode);
  EXPECT_EQ(tmp.path() + "\nend\n", r.out);  // standard input was empty
  EXPECT_EQ(std::string(200000, 'e'), r.err);
  // A program that is not there shows as 127, the code a shell gives for a command not found.
  EXPECT_EQ(127, RunProgram(tmp.File("no-such-program"), {}, tmp.path()).exitCode);
}

TEST(TestSupportTest, RunInChildrenGivesEachChildItsIndexAndExitCode) {
  TempDir tmp;
  std::vector<int> codes = RunInChildren(4, [&](int i) {
    WriteFileText(tmp.File("c" + std::to_string(i)), "x");
    // The file is written before the signal, so c3 is listed although this child's code is 128 + 9
    // = 137.
    if (i == 3) raise(SIGKILL);
    return i + 10;
  });
  EXPECT_EQ((std::vector<int>{10, 11, 12, 128 + SIGKILL}), codes);
  EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2", "c3"}), ListDirectory(tmp.path()));
}

TEST(TestSupportTest, TempDirGoesWithReadOnlyContents) {
  std::string path;
  {
    TempDir tmp;
    path = tmp.path();
    ASSERT_EQ(0, mkdir(tmp.File("locked").c_str(), 0700));
    WriteFileText(tmp.File("locked/f"), "x");
    // Without write permission on the directory an ordinary user cannot unlink f, so removal must
    // first change the mode.
    ASSERT_EQ(0, chmod(tmp.File("locked").c_str(), 0500));
    EXPECT_EQ(std::vector<std::string>{"locked"}, ListDirectory(path));
  }
  EXPECT_FALSE(FileExistsExactly(path));
}

}  // namespace
}  // namespace testing_support
