#include "common/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "platform/errors.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

namespace fault = platform::fault;
using testing_support::ListDirectory;
using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

WriteContent Text(const std::string& text) {
  return [text](platform::Handle handle) {
    return platform::WriteFile(handle, text.data(), static_cast<uint32_t>(text.size()));
  };
}

// The ways a save goes: into a new file, over a file by a rename, and in
// place through a file's second hard link.
struct Scenario {
  const char* name;
  bool exists;
  bool hardLink;
};

const Scenario kScenarios[] = {
    {"a new file", false, false},
    {"a file replaced", true, false},
    {"a file with two links, in place", true, true},
};

class ReplaceFileWalk : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    path_ = dir_.File("NET.RPT");
    Reset();
  }

  void Reset() {
    ::unlink(path_.c_str());
    ::unlink(dir_.File("OTHER").c_str());
    if (!GetParam().exists) return;
    WriteFileText(path_, old_);
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    if (GetParam().hardLink) {
      ASSERT_EQ(link(path_.c_str(), dir_.File("OTHER").c_str()), 0);
    }
  }

  // The directory holds the file (when there is one) and nothing else.
  std::vector<std::string> Names(bool fileThere) const {
    std::vector<std::string> names;
    if (fileThere) names.push_back("NET.RPT");
    if (GetParam().hardLink) names.push_back("OTHER");
    return names;
  }

  uint64_t CountSteps() {
    fault::ScopedPlan count({});
    EXPECT_EQ(WriteFileReplacing(path_, Text(fresh_)).error, 0);
    trace_ = fault::TraceText();
    return fault::Count();
  }

  TempDir dir_;
  std::string path_;
  std::string trace_;
  const std::string old_ = "the report of last week\r\n";
  const std::string fresh_ = std::string(3000, 'n') + "\r\n";
};

// A failure at any step, the last flush included, is answered; before the
// new content is the file's (or an in-place write has begun), the old file
// is as it was and nothing is beside it.
TEST_P(ReplaceFileWalk, AFailureAtEveryStepIsAnsweredAndLeavesOneWholeFile) {
  const uint64_t steps = CountSteps();
  ASSERT_GT(steps, 4u) << trace_;
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE("step " + std::to_string(n) + " of " + trace_);
    Reset();
    fault::Plan plan;
    plan.at = n;
    plan.action = fault::Action::kFail;
    plan.error = 101;
    ReplaceOutcome outcome;
    {
      fault::ScopedPlan fail(plan);
      outcome = WriteFileReplacing(path_, Text(fresh_));
    }
    EXPECT_EQ(outcome.error, 101);
    // Written in place, the file is not whole once the write has begun.
    if (outcome.partial) continue;
    if (outcome.written) {
      EXPECT_EQ(ReadFileText(path_), fresh_);
      EXPECT_EQ(ListDirectory(dir_.path()), Names(true));
    } else {
      EXPECT_EQ(ReadFileText(path_), GetParam().exists ? old_ : "");
      EXPECT_EQ(ListDirectory(dir_.path()), Names(GetParam().exists));
    }
    struct stat st;
    if (GetParam().exists && stat(path_.c_str(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      EXPECT_EQ(st.st_nlink, GetParam().hardLink ? 2u : 1u);
    }
  }
}

// Killed before any step, the file is old or new and whole; the next save
// works and leaves no hidden temporary behind.
TEST_P(ReplaceFileWalk, AKillAtEveryStepThenASaveLeavesNothingBeside) {
  const uint64_t steps = CountSteps();
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE("killed before step " + std::to_string(n) + " of " + trace_);
    Reset();
    const std::vector<int> codes = testing_support::RunInChildren(1, [&](int) {
      fault::Plan plan;
      plan.at = n;
      plan.action = fault::Action::kStop;
      fault::Arm(plan);
      return WriteFileReplacing(path_, Text(fresh_)).error;
    });
    EXPECT_EQ(codes[0], 128 + 9);
    const std::string now = ReadFileText(path_);
    EXPECT_TRUE(now == fresh_ || now == (GetParam().exists ? old_ : "")) << now.size() << " bytes";

    const std::string third = "the report of next week\r\n";
    ASSERT_EQ(WriteFileReplacing(path_, Text(third)).error, 0);
    EXPECT_EQ(ReadFileText(path_), third);
    EXPECT_EQ(ListDirectory(dir_.path()), Names(true));
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, ReplaceFileWalk, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& scenario) {
                           std::string name = scenario.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Where the new file cannot be given the old one's owner or group, the
// file is written in place instead: same file, new content.
TEST(ReplaceFileTest, AnOwnerThatCannotBeKeptMeansInPlace) {
  TempDir dir;
  const std::string path = dir.File("NET.CFG");
  WriteFileText(path, "old");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  fault::Plan plan;
  plan.at = 1;
  plan.action = fault::Action::kFail;
  plan.error = 5;  // what a user who may not give a file away is told
  plan.ops = fault::Bit(fault::Op::kAttributes);
  ReplaceOutcome outcome;
  {
    fault::ScopedPlan fail(plan);
    outcome = WriteFileReplacing(path, Text("new content"));
  }
  EXPECT_EQ(outcome.error, 0);
  EXPECT_TRUE(outcome.inPlace);
  EXPECT_EQ(ReadFileText(path), "new content");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET.CFG"});
}

// Another program puts a new file at the name just after this save chose to
// write in place: the new file is looked at again, not written blind.
TEST(ReplaceFileTest, AFileSwappedBeforeAnInPlaceWriteIsLookedAtAgain) {
  TempDir dir;
  const std::string path = dir.File("NET.CFG");
  const std::string other = dir.File("OTHER");
  WriteFileText(path, "old");
  WriteFileText(other, "another program's file");
  struct stat swapped;
  ASSERT_EQ(stat(other.c_str(), &swapped), 0);
  fault::Plan failOwner;
  failOwner.at = 1;
  failOwner.action = fault::Action::kFail;
  failOwner.error = 5;
  failOwner.ops = fault::Bit(fault::Op::kAttributes);
  fault::Plan swap;
  swap.at = 1;
  swap.action = fault::Action::kCall;
  swap.ops = fault::Bit(fault::Op::kLock);
  swap.call = [&] {
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    fault::Arm(failOwner);
  };
  ReplaceOutcome outcome;
  {
    fault::ScopedPlan plan(swap);
    outcome = WriteFileReplacing(path, Text("new content"));
  }
  EXPECT_EQ(outcome.error, 0);
  // The second look found a file it could replace by a rename.
  EXPECT_FALSE(outcome.inPlace);
  EXPECT_EQ(ReadFileText(path), "new content");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, swapped.st_ino);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET.CFG"});
}

// Another program puts a file at the hidden name again each time this save
// removes it: the save gives up without taking the name, answers the
// failure and never renames the other program's file over the old one.
TEST(ReplaceFileTest, AHiddenNameThatKeepsComingBackFailsTheSave) {
  TempDir dir;
  const std::string path = dir.File("NET.CFG");
  const std::string hidden = dir.File(".NET.CFG.new");
  WriteFileText(path, "old");
  fault::Plan plant;
  plant.at = 1;
  plant.action = fault::Action::kCall;
  plant.ops = fault::Bit(fault::Op::kRename);
  plant.call = [&] {
    WriteFileText(hidden, "another program's file");
    fault::Arm(plant);
  };
  ReplaceOutcome outcome;
  {
    fault::ScopedPlan plan(plant);
    outcome = WriteFileReplacing(path, Text("new content"));
  }
  EXPECT_EQ(outcome.error, platform::kErrFileExists);
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(ReadFileText(path), "old");
}

// Two in-place writes of one file (through its two hard links) started
// together: the one that comes second waits for the first to end, and the
// file is one of them whole. The seam slows the writes so that, without
// the wait, the second would write its blocks between the first's.
TEST(ReplaceFileTest, TwoInPlaceWritesOfOneFileTakeTurns) {
  TempDir dir;
  const std::string path = dir.File("NET.RPT");
  WriteFileText(path, "old");
  ASSERT_EQ(link(path.c_str(), dir.File("LINK.RPT").c_str()), 0);
  const std::string texts[2] = {std::string(8 * 65536, 'A'), std::string(8 * 65536 - 1000, 'B')};
  const std::vector<int> codes = testing_support::RunInChildren(2, [&](int i) {
    int writes = 0;
    fault::Plan slow;
    slow.at = 1;
    slow.action = fault::Action::kCall;
    slow.ops = fault::Bit(fault::Op::kWrite);
    slow.call = [&] {
      // The first writes a block each 40 ms; the second starts late and fast.
      usleep(i == 0 ? 40000 : writes == 0 ? 100000 : 5000);
      ++writes;
      fault::Arm(slow);
    };
    fault::ScopedPlan plan(slow);
    const ReplaceOutcome outcome =
        WriteFileReplacing(dir.File(i == 0 ? "NET.RPT" : "LINK.RPT"), Text(texts[i]));
    return outcome.error != 0 ? 1 : outcome.inPlace ? 0 : 2;
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  const std::string now = ReadFileText(path);
  EXPECT_TRUE(now == texts[0] || now == texts[1])
      << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'A') << " of them A";
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"LINK.RPT", "NET.RPT"}));

  // A writer that never lets go: the wait ends, nothing is written.
  platform::File holder;
  ASSERT_EQ(platform::OpenFile(path, platform::Access::kReadWrite, &holder), 0);
  ASSERT_EQ(platform::LockRegion(holder.handle(), 0, 1), 0);
  SetRetryCountForTesting(2);
  const ReplaceOutcome outcome = WriteFileReplacing(path, Text("new"));
  SetRetryCountForTesting(0);
  EXPECT_EQ(outcome.error, platform::kErrLockViolation);
  EXPECT_EQ(outcome.reason, "another program is writing the file");
  EXPECT_FALSE(outcome.started || outcome.written || outcome.partial);
  EXPECT_EQ(ReadFileText(path), now);
}

// A name too long to take the hidden name's five bytes more is still
// replaced by a rename, through a hidden name cut short in its directory,
// which the next save clears when a killed save left it.
TEST(ReplaceFileTest, ALongNameIsReplacedThroughAShorterHiddenName) {
  struct Case {
    std::string name;
    std::string hidden;  // what a killed save leaves
  };
  const std::string a249(249, 'a');
  const Case cases[] = {
      {a249 + "b", "." + a249 + "b.new"},                    // 250: the whole name fits
      {a249 + "bc", "." + a249 + "b.new"},                   // 251
      {a249 + "bcdef_", "." + a249 + "b.new"},               // 255
      {a249 + "\xc3\xa4" "cdef", "." + a249 + ".new"},       // not inside a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    TempDir dir;
    const std::string path = dir.File(c.name);
    WriteFileText(path, "old");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ReplaceOutcome outcome = WriteFileReplacing(path, Text("new"));
    EXPECT_EQ(outcome.error, 0);
    EXPECT_FALSE(outcome.inPlace);
    EXPECT_EQ(ReadFileText(path), "new");
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{c.name});
    WriteFileText(dir.File(c.hidden), "left by a killed save");
    outcome = WriteFileReplacing(path, Text("newer"));
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(ReadFileText(path), "newer");
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{c.name});
  }
}

// Many saves of one file at once: each waits for the one whose hidden name
// it meets, none fails, and the file is always one of them whole.
TEST(ReplaceFileTest, ManySavesOfOneFileAtOnceEachSucceed) {
  TempDir dir;
  const std::string path = dir.File("NET.CFG");
  WriteFileText(path, "start");
  const std::vector<int> codes = testing_support::RunInChildren(8, [&](int i) {
    for (int round = 0; round < 20; ++round) {
      const std::string text = "writer " + std::to_string(i) + " round " + std::to_string(round);
      const ReplaceOutcome outcome = WriteFileReplacing(path, Text(text + std::string(500, '.')));
      if (outcome.error != 0) return 1;
      const std::string now = ReadFileText(path);
      if (now.compare(0, 7, "writer ") != 0 || now.find('.') + 500 != now.size()) return 2;
    }
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>(8, 0));
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET.CFG"});
}

}  // namespace
}  // namespace tarvo
