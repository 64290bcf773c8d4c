// Every power cut a save of a user's file can meet (the output copy, a
// configuration saved by --set or the screens): the crash-state explorer
// records the save and rebuilds what a cut at each flush may leave. Before
// the save answers, the file is the old one or the new one, whole (a save
// in place through two hard links excepted: it may leave a mix, as
// docs/replacing.md says); once it has answered, the new one, under every
// name it had.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/replace_file.h"
#include "testing/crash_state_test_util.h"
#include "platform/file.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::CrashCut;
using testing_support::CrashFigures;
using testing_support::CrashRecorder;
using testing_support::CrashVerdict;
using testing_support::TempDir;

// Long enough to cross 512-byte and 4 KiB boundaries, so writes can tear.
std::string Content(char c, size_t size) { return std::string(size, c); }

uint16_t WriteText(platform::Handle h, const std::string& text) {
  return platform::WriteFile(h, text.data(), static_cast<uint32_t>(text.size()));
}

bool ReadText(const std::string& path, std::string* text) {
  if (!testing_support::FileExistsExactly(path)) return false;
  *text = testing_support::ReadFileText(path);
  return true;
}

struct Scenario {
  const char* name;
  bool exists;     // an old file stands at the name
  bool twoLinks;   // with a second hard link (written in place)
};

class ReplaceFileCrashTest : public testing::TestWithParam<Scenario> {};

TEST_P(ReplaceFileCrashTest, ASaveThatAnsweredIsWholeAfterAnyPowerCut) {
  const Scenario s = GetParam();
  TempDir dir("/dev/shm");
  const std::string oldText = Content('o', 9000);
  const std::string newText = Content('n', 6000);
  if (s.exists) testing_support::WriteFileText(dir.File("NET.RPT"), oldText);
  if (s.twoLinks) {
    ASSERT_EQ(0, ::link(dir.File("NET.RPT").c_str(), dir.File("BACKUP.RPT").c_str()));
  }

  CrashRecorder recorder(dir.path());
  const ReplaceOutcome outcome = WriteFileReplacing(
      dir.File("NET.RPT"), [&](platform::Handle h) { return WriteText(h, newText); });
  ASSERT_EQ(0, outcome.error) << outcome.reason;
  ASSERT_EQ(s.twoLinks, outcome.inPlace);
  recorder.Done("saved");
  recorder.Stop();

  const CrashFigures figures = ExploreCrashStates(
      recorder, {}, [&](const std::string& root, const CrashCut& cut) {
        CrashVerdict v;
        std::string text;
        const bool there = ReadText(root + "/NET.RPT", &text);
        if (cut.done > 0) {
          if (!there || text != newText) {
            v.lost = 1;
            v.why = there ? "the answered save is not the file's content" : "the file is gone";
          }
          if (s.twoLinks) {
            std::string other;
            if (!ReadText(root + "/BACKUP.RPT", &other) || other != newText) {
              v.lost = 1;
              v.why = "the second link does not hold the answered save";
            }
          }
          return v;
        }
        const bool whole = there ? (text == oldText || text == newText) : !s.exists;
        if (!whole && !s.twoLinks) {
          v.readable = false;
          v.why = there ? "neither the old file nor the new one, whole" : "the old file is gone";
        }
        return v;
      });
  std::printf("%s\n", testing_support::CrashFiguresText(s.name, figures).c_str());
  EXPECT_GT(figures.tried, 0u);
  EXPECT_EQ(0u, figures.unreadable) << testing_support::CrashFiguresText(s.name, figures);
  EXPECT_EQ(0u, figures.lost) << testing_support::CrashFiguresText(s.name, figures);
  for (const std::string& f : figures.failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(
    PowerCut, ReplaceFileCrashTest,
    testing::Values(Scenario{"new file", false, false}, Scenario{"replaced", true, false},
                    Scenario{"in place, two links", true, true}),
    [](const testing::TestParamInfo<Scenario>& p) {
      std::string name = p.param.name;
      for (char& c : name) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tarvo
