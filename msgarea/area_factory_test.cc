#include "common/text.h"
#include "msgarea/area_factory.h"

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::TempDir;

TEST(AreaFactoryTest, UnknownSpecifiersGiveNoArea) {
  for (const char* areaSpecifier : {"", "X/fido/mail", "q/fido/mail", "1", " J/fido/mail", "M"}) {
    // An object the caller held before is gone either way.
    std::unique_ptr<MessageArea> area = MsgDirArea::New();
    EXPECT_FALSE(MakeArea(area, areaSpecifier)) << areaSpecifier;
    EXPECT_EQ(area, nullptr) << areaSpecifier;
    area = MsgDirArea::New();
    EXPECT_FALSE(OpenOrCreateArea(area, areaSpecifier)) << areaSpecifier;
    EXPECT_EQ(area, nullptr) << areaSpecifier;
  }
}

TEST(AreaFactoryTest, LetterSelectsTheTypeInEitherCase) {
  TempDir dir;
  for (const char* letter : {"F", "f"}) {
    std::unique_ptr<MessageArea> area;
    ASSERT_TRUE(MakeArea(area, letter + dir.path())) << letter;
    auto* msgdir = dynamic_cast<MsgDirArea*>(area.get());
    ASSERT_NE(nullptr, msgdir) << letter;
    EXPECT_EQ(dir.path() + "/", msgdir->DirPath());
  }
}

TEST(AreaFactoryTest, PathIsCutAt128Characters) {
  std::string path = "/" + std::string(128, 'p');  // 129 characters after the letter
  std::unique_ptr<MessageArea> area;
  ASSERT_TRUE(MakeArea(area, "F" + path));
  auto* msgdir = dynamic_cast<MsgDirArea*>(area.get());
  ASSERT_NE(nullptr, msgdir);
  EXPECT_EQ(path.substr(0, 128) + "/", msgdir->DirPath());
}

TEST(AreaFactoryTest, MissingAreaIsCreatedAndOpened) {
  TempDir dir;
  std::unique_ptr<MessageArea> area;
  ASSERT_TRUE(OpenOrCreateArea(area, "f" + dir.File("mail/netmail")));
  ASSERT_NE(nullptr, area);
  EXPECT_TRUE(DirectoryExists(dir.File("mail/netmail")));
  EXPECT_EQ(0, area->HighestNumber());
  DisposeArea(area);
  EXPECT_EQ(nullptr, area);
}

TEST(AreaFactoryTest, FailedCreationGivesNoArea) {
  TempDir dir;
  testing_support::WriteFileText(dir.File("plain"), "not a directory");
  std::unique_ptr<MessageArea> area;
  EXPECT_FALSE(OpenOrCreateArea(area, "F" + dir.File("plain/area")));
  EXPECT_EQ(nullptr, area);
}

// Creating a base or directory flushes the names it makes (the new
// directories in their parents, the files in theirs): any of these flushes
// failing fails the open, so nothing is posted into a base that a power cut
// could take away.
TEST(AreaFactoryTest, AFailedFlushWhileCreatingFailsTheOpen) {
  namespace fault = platform::fault;
  for (const char* letter : {"J", "S", "F"}) {
    SCOPED_TRACE(letter);
    uint64_t flushes = 0;
    {
      TempDir dir;
      fault::Plan count;
      count.ops = fault::Bit(fault::Op::kFlush);
      fault::ScopedPlan counting(count);
      std::unique_ptr<MessageArea> area;
      ASSERT_TRUE(OpenOrCreateArea(area, letter + dir.File("mail/net/base")));
      flushes = fault::Count();
    }
    // Two new directories, and the area's own names.
    ASSERT_GE(flushes, 3u);
    for (uint64_t n = 1; n <= flushes; ++n) {
      SCOPED_TRACE("flush " + std::to_string(n));
      TempDir dir;
      fault::Plan plan;
      plan.at = n;
      plan.action = fault::Action::kFail;
      plan.ops = fault::Bit(fault::Op::kFlush);
      std::unique_ptr<MessageArea> area;
      {
        fault::ScopedPlan fail(plan);
        EXPECT_FALSE(OpenOrCreateArea(area, letter + dir.File("mail/net/base")));
      }
      EXPECT_EQ(area, nullptr);
    }
  }
}

// A path that names no base of its type is refused before anything is made.
TEST(AreaFactoryTest, APathThatNamesNoAreaIsRefusedBeforeAnythingIsMade) {
  TempDir dir;
  testing_support::ScopedCurrentDir cwd(dir.path());
  std::string up = "..";  // from here up past the root
  for (char c : dir.path()) {
    if (c == '/') up += "/..";
  }
  const std::vector<std::string> refused = {
      "J", "J.", "J..", "JMAIL/", "JMAIL\\", "JMAIL/.", "S", "SMAIL/", "S.X", "SMAIL/.net", "F",
      // The root directory, however it is written.
      "F/", "F//", "F\\", "f/.", "F/tmp/..", "F" + up, "F" + dir.path() + "/" + up};
  for (const std::string& areaSpecifier : refused) {
    std::unique_ptr<MessageArea> area;
    std::string problem;
    EXPECT_FALSE(OpenOrCreateArea(area, areaSpecifier, &problem)) << areaSpecifier;
    EXPECT_FALSE(problem.empty()) << areaSpecifier;
  }
  EXPECT_TRUE(testing_support::ListDirectory(dir.path()).empty());
  std::string problem = "x";
  std::unique_ptr<MessageArea> area;
  EXPECT_TRUE(OpenOrCreateArea(area, "J.X", &problem));
  EXPECT_EQ(problem, "");
  // A ".." that stays below the root names the directory it leads to.
  ASSERT_EQ(platform::MakeDirectory(dir.File("sub")), 0);
  testing_support::ScopedCurrentDir inSub(dir.File("sub"));
  ASSERT_TRUE(OpenOrCreateArea(area, "F..", &problem)) << problem;
  ASSERT_TRUE(OpenOrCreateArea(area, "F../sub/..", &problem)) << problem;
  area->BeginMessage();
  area->AppendLine("text");
  EXPECT_EQ(area->SaveMessage(), 0);
  EXPECT_EQ(testing_support::ListDirectory(dir.path()),
            (std::vector<std::string>{".x.jdt", ".x.jdx", ".x.jhr", ".x.jlr", "2.msg", "sub"}));
}

}  // namespace
}  // namespace tarvo
