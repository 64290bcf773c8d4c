#include "testing/crash_state_test_util.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "testing/platform_test_util.h"

namespace platform {
namespace {

using testing_support::CrashCut;
using testing_support::CrashExploreOptions;
using testing_support::CrashFigures;
using testing_support::CrashRecorder;
using testing_support::CrashVerdict;
using testing_support::ExploreCrashStates;
using testing_support::ReadFileText;
using testing_support::RebuildCrashState;
using testing_support::TempDir;
using testing_support::WriteFileText;

void WriteAt(const File& file, uint32_t at, const std::string& text) {
  ASSERT_EQ(SeekFile(file.handle(), at), 0);
  ASSERT_EQ(WriteFile(file.handle(), text.data(), static_cast<uint32_t>(text.size())), 0);
}

// A record file and a pointer file that names how much of it is whole: the
// smallest base there is. Safe: the records are flushed before the pointer
// names them; unsafe: both go out under one flush at the end.
void Append(const std::string& dir, const std::string& record, bool safe) {
  File data;
  File pointer;
  ASSERT_EQ(OpenFile(dir + "/data", Access::kReadWrite, &data), 0);
  ASSERT_EQ(OpenFile(dir + "/pointer", Access::kReadWrite, &pointer), 0);
  uint32_t size = 0;
  ASSERT_EQ(FileSize(data.handle(), &size), 0);
  WriteAt(data, size, record);
  if (safe) {
    ASSERT_EQ(FlushFile(data.handle()), 0);
  }
  WriteAt(pointer, 0, std::to_string(size + record.size()) + "\n");
  ASSERT_EQ(FlushFile(pointer.handle()), 0);
  if (!safe) {
    ASSERT_EQ(FlushFile(data.handle()), 0);
  }
}

CrashVerdict CheckPointer(const std::string& root, const CrashCut& cut) {
  CrashVerdict verdict;
  const std::string data = ReadFileText(root + "/data");
  const size_t named = std::stoul(ReadFileText(root + "/pointer"));
  // Every record is 600 bytes of one letter, ending in a newline.
  if (data.size() < named) {
    verdict.readable = false;
    verdict.why = "the pointer names " + std::to_string(named) + " bytes of " +
                  std::to_string(data.size());
    return verdict;
  }
  for (size_t at = 0; at < named; at += 600) {
    if (data.substr(at, 600) != std::string(599, data[at]) + "\n") {
      verdict.readable = false;
      verdict.why = "record at " + std::to_string(at) + " is not whole";
      return verdict;
    }
  }
  if (named / 600 < 1 + cut.done) ++verdict.lost;
  return verdict;
}

CrashFigures ExploreAppends(bool safe) {
  TempDir dir("/dev/shm");
  WriteFileText(dir.File("data"), std::string(599, 'a') + "\n");
  WriteFileText(dir.File("pointer"), "600\n");
  CrashRecorder recorder(dir.path());
  for (char c : {'b', 'c'}) {
    Append(dir.path(), std::string(599, c) + "\n", safe);
    recorder.Done(std::string(1, c));
  }
  recorder.Stop();
  return ExploreCrashStates(recorder, CrashExploreOptions(), CheckPointer);
}

// The explorer is the test of every other flush order: it must catch the
// one mistake all of them guard against, a pointer durable before what it
// names.
TEST(CrashStateTest, CatchesAPointerFlushedBeforeWhatItNames) {
  const CrashFigures unsafe = ExploreAppends(false);
  EXPECT_GT(unsafe.unreadable, 0u);
  const CrashFigures safe = ExploreAppends(true);
  EXPECT_GT(safe.tried, 10u);
  EXPECT_EQ(safe.unreadable, 0u) << testing_support::CrashFiguresText("safe", safe);
  EXPECT_EQ(safe.lost, 0u) << testing_support::CrashFiguresText("safe", safe);
}

// What the model keeps of names and torn writes: a new name not flushed
// in its directory may be lost, one flushed may not; a rename over a file
// leaves the old file or the new one; an unflushed write may be torn at a
// sector boundary, either side of it kept.
TEST(CrashStateTest, RebuildsNamesAndTornWrites) {
  TempDir dir("/dev/shm");
  WriteFileText(dir.File("old"), "old file\n");
  CrashRecorder recorder(dir.path());
  {
    File file;
    ASSERT_EQ(CreateFile(dir.File("big"), &file), 0);
    WriteAt(file, 0, std::string(5000, 'x'));
    ASSERT_EQ(FlushFile(file.handle()), 0);
    WriteAt(file, 0, std::string(5000, 'y'));
  }
  {
    File file;
    ASSERT_EQ(CreateUnnamedFile(dir.path(), &file), 0);
    WriteAt(file, 0, "new file\n");
    ASSERT_EQ(FlushFile(file.handle()), 0);
    ASSERT_EQ(LinkUnnamedFile(file, dir.File("new.tmp")), 0);
  }
  ASSERT_EQ(ReplaceFile(dir.File("new.tmp"), dir.File("old")), 0);
  recorder.Stop();
  ASSERT_EQ(recorder.flushes(), 2u);
  ASSERT_EQ(recorder.cuts().size(), 3u);

  std::set<std::string> olds;
  std::set<std::string> bigs;
  std::set<bool> hasBig;
  for (uint32_t state = 0; state < 300; ++state) {
    TempDir into("/dev/shm");
    const std::string kept = RebuildCrashState(recorder.cuts().back(), 7, state, into.path());
    TempDir again("/dev/shm");
    ASSERT_EQ(RebuildCrashState(recorder.cuts().back(), 7, state, again.path()), kept);
    olds.insert(ReadFileText(into.File("old")));
    hasBig.insert(testing_support::FileExistsExactly(into.File("big")));
    const std::string big = ReadFileText(into.File("big"));
    if (!big.empty()) {
      size_t ys = 0;
      while (ys < big.size() && big[ys] == 'y') ++ys;
      size_t xs = ys;
      while (xs < big.size() && big[xs] == 'x') ++xs;
      // y then x (the part before the boundary), or x then y (the part after).
      const bool before = xs == big.size();
      std::string form = before ? "y" + std::to_string(ys) : "x" + std::to_string(big.find('y'));
      bigs.insert(form);
      EXPECT_EQ(big.size(), 5000u);
    }
  }
  EXPECT_EQ(olds, (std::set<std::string>{"old file\n", "new file\n"}));
  EXPECT_EQ(hasBig, (std::set<bool>{false, true}));
  // Whole, lost, and torn at 512 and 4096 either way.
  EXPECT_TRUE(bigs.count("y5000") && bigs.count("y0")) << bigs.size();
  EXPECT_TRUE(bigs.count("y512") || bigs.count("x512"));
  EXPECT_TRUE(bigs.count("y4096") || bigs.count("x4096"));
}

}  // namespace
}  // namespace platform
