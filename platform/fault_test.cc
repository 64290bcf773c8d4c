#include "platform/fault.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "testing/platform_test_util.h"

namespace platform {
namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

// Three writes into one file; the plan picks which one goes wrong.
uint16_t WriteThree(const std::string& path) {
  File h;
  uint16_t code = CreateFile(path, &h);
  if (code != 0) return code;
  for (const char* part : {"one ", "two ", "three"}) {
    code = WriteFile(h.handle(), part, static_cast<uint32_t>(std::char_traits<char>::length(part)));
    if (code != 0) break;
  }
  h.Close();
  return code;
}

TEST(FaultTest, CountsFailsAndTraces) {
  TempDir dir;
  const std::string path = dir.File("f");
  {
    fault::ScopedPlan plan({});
    EXPECT_EQ(WriteThree(path), 0);
    EXPECT_EQ(fault::TraceText(), "open,write,write,write,close");
  }
  {
    fault::Plan p;
    p.at = 2;
    p.action = fault::Action::kFail;
    p.ops = fault::Bit(fault::Op::kWrite);
    fault::ScopedPlan plan(p);
    EXPECT_EQ(WriteThree(path), kErrWriteFault);
    EXPECT_EQ(ReadFileText(path), "one ");
  }
  {
    // A call runs right before its operation, which is then done.
    std::string seen;
    fault::Plan p;
    p.at = 3;
    p.action = fault::Action::kCall;
    p.ops = fault::Bit(fault::Op::kWrite);
    p.call = [&] { seen = ReadFileText(path); };
    fault::ScopedPlan plan(p);
    EXPECT_EQ(WriteThree(path), 0);
    EXPECT_EQ(seen, "one two ");
  }
  EXPECT_FALSE(fault::Armed());
  EXPECT_EQ(WriteThree(path), 0);
  EXPECT_EQ(ReadFileText(path), "one two three");
}

// The trace names the file of each step that has one; searches are
// counted only by a plan that names them.
TEST(FaultTest, TraceNamesFilesAndCountsSearchesOnlyWhenAsked) {
  TempDir dir;
  const std::string path = dir.File("f");
  {
    fault::ScopedPlan plan({});
    File h;
    ASSERT_EQ(CreateFile(path, &h), 0);
    ASSERT_EQ(WriteFile(h.handle(), "x", 1), 0);
    ASSERT_EQ(FlushFile(h.handle()), 0);
    ASSERT_EQ(FlushDirectory(dir.path()), 0);
    std::vector<std::string> names;
    ASSERT_EQ(ListFileNames(dir.File("*"), &names), 0);
    h.Close();
    const std::vector<fault::TracedStep> steps = fault::TraceWithFiles();
    ASSERT_EQ(fault::TraceText(), "open,write,flush,flush,close");
    EXPECT_EQ(steps[1].file, path);
    EXPECT_EQ(steps[2].file, path);
    EXPECT_EQ(steps[3].file, dir.path());
    EXPECT_EQ(steps[4].file, "");
  }
  fault::Plan p;
  p.ops = fault::Bit(fault::Op::kSearch);
  p.at = 1;
  p.action = fault::Action::kFail;
  p.error = kErrPathNotFound;
  fault::ScopedPlan plan(p);
  std::vector<std::string> names;
  EXPECT_EQ(ListFileNames(dir.File("*"), &names), kErrPathNotFound);
  EXPECT_EQ(ListFileNames(dir.File("*"), &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"f"});
  EXPECT_EQ(fault::TraceText(), "search,search");
}

TEST(FaultTest, StopKillsTheProcessBeforeTheOperation) {
  TempDir dir;
  const std::string path = dir.File("f");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    fault::Plan p;
    p.at = 3;
    p.action = fault::Action::kStop;
    fault::Arm(p);
    WriteThree(path);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(ReadFileText(path), "one ");
}

TEST(UnnamedFileTest, InvisibleUntilLinkedAndNeverReplaces) {
  TempDir dir;
  File h;
  ASSERT_EQ(CreateUnnamedFile(dir.path(), &h), 0);
  ASSERT_EQ(WriteFile(h.handle(), "whole", 5), 0);
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
  ASSERT_EQ(FlushFile(h.handle()), 0);
  ASSERT_EQ(LinkUnnamedFile(h, dir.File("a.msg")), 0);
  EXPECT_EQ(LinkUnnamedFile(h, dir.File("a.msg")), kErrFileExists);
  ASSERT_EQ(h.Close(), 0);
  EXPECT_EQ(ReadFileText(dir.File("a.msg")), "whole");

  ASSERT_EQ(CreateUnnamedFile(dir.path(), &h), 0);
  ASSERT_EQ(WriteFile(h.handle(), "other", 5), 0);
  EXPECT_EQ(LinkUnnamedFile(h, dir.File("a.msg")), kErrFileExists);
  ASSERT_EQ(h.Close(), 0);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"a.msg"});
  EXPECT_EQ(ReadFileText(dir.File("a.msg")), "whole");
  EXPECT_EQ(FlushDirectory(dir.path()), 0);
}

// Where the file system makes no unnamed files, a hidden file stands in: it
// is its File's, moves with it, goes when the file is linked and when it
// closes unlinked, and never replaces a name either.
TEST(UnnamedFileTest, HiddenStandInGoesWithItsFile) {
  struct NoUnnamed {
    NoUnnamed() { fault::SetNoUnnamedFiles(true); }
    ~NoUnnamed() { fault::SetNoUnnamedFiles(false); }
  } noUnnamed;
  TempDir dir;
  File h;
  ASSERT_EQ(CreateUnnamedFile(dir.path(), &h), 0);
  ASSERT_EQ(WriteFile(h.handle(), "whole", 5), 0);
  const std::vector<std::string> hidden = ListDirectory(dir.path());
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].substr(0, 4), ".tmp");
  ASSERT_EQ(LinkUnnamedFile(h, dir.File("a.msg")), 0);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"a.msg"});
  ASSERT_EQ(h.Close(), 0);
  EXPECT_EQ(ReadFileText(dir.File("a.msg")), "whole");

  ASSERT_EQ(CreateUnnamedFile(dir.path(), &h), 0);
  File moved(std::move(h));
  File assigned;
  assigned = std::move(moved);
  EXPECT_EQ(ListDirectory(dir.path()).size(), 2u);
  EXPECT_EQ(LinkUnnamedFile(assigned, dir.File("a.msg")), kErrFileExists);
  EXPECT_EQ(h.Close(), kErrInvalidHandle);
  EXPECT_EQ(moved.Close(), kErrInvalidHandle);
  EXPECT_EQ(ListDirectory(dir.path()).size(), 2u);
  ASSERT_EQ(assigned.Close(), 0);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"a.msg"});
  EXPECT_EQ(ReadFileText(dir.File("a.msg")), "whole");

  {
    File dropped;
    ASSERT_EQ(CreateUnnamedFile(dir.path(), &dropped), 0);
  }
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"a.msg"});
}

TEST(ReplaceFileTest, ReplacesWholeAndRefusesDirectories) {
  TempDir dir;
  WriteFileText(dir.File("new"), "new text");
  WriteFileText(dir.File("old"), "old");
  ASSERT_EQ(ReplaceFile(dir.File("new"), dir.File("old")), 0);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"old"});
  EXPECT_EQ(ReadFileText(dir.File("old")), "new text");
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0777), 0);
  EXPECT_EQ(ReplaceFile(dir.File("old"), dir.File("sub")), kErrAccessDenied);
}

TEST(NoFollowTest, RefusesALinkedNameAndLeavesItsTarget) {
  TempDir dir;
  WriteFileText(dir.File("target"), "keep");
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("TARVO.TMP").c_str()), 0);
  File h;
  EXPECT_EQ(CreateOrOpenNoFollow(dir.File("TARVO.TMP"), &h), kErrAccessDenied);
  EXPECT_FALSE(h.IsOpen());
  EXPECT_EQ(ReadFileText(dir.File("target")), "keep");
  ASSERT_EQ(CreateOrOpenNoFollow(dir.File("plain"), &h), 0);
  h.Close();
}

}  // namespace
}  // namespace platform
