#include "msgarea/area_factory.h"

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "platform/test_support.h"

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

}  // namespace
}  // namespace tarvo
