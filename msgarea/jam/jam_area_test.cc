#include "msgarea/jam/jam_area.h"

#include <gtest/gtest.h>

#include "msgarea/area_factory.h"
#include "testing/jam_test_util.h"
#include "platform/errors.h"
#include "testing/platform_test_util.h"

namespace {

using tarvo::jam::Bytes;
using tarvo::jam::Slice;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::vector<uint8_t> FreshBaseHeader(uint32_t created) {
  return Bytes().Text(std::string("JAM\0", 4)).U32(created).U32(0).U32(0).U32(0xFFFFFFFF)
      .U32(1).Zeros(1000).bytes();
}

TEST(JamAreaTest, NewBaseHasExactFilesInLowerCase) {
  TempDir dir;
  tarvo::jam::FixedClock clock;
  auto area = tarvo::jam::OpenNewArea(dir.File("NLCHANGE"));
  EXPECT_EQ(ListDirectory(dir.path()),
            (std::vector<std::string>{"nlchange.jdt", "nlchange.jdx", "nlchange.jhr", "nlchange.jlr"}));
  EXPECT_EQ(ReadFileBytes(dir.File("nlchange.jhr")), FreshBaseHeader(tarvo::jam::kFixedNowSeconds));
  for (const char* name : {"nlchange.jdt", "nlchange.jdx", "nlchange.jlr"}) {
    EXPECT_TRUE(ReadFileBytes(dir.File(name)).empty()) << name;
  }
  EXPECT_EQ(area->HighestNumber(), 0);
  EXPECT_EQ(area->ActiveCount(), 0);
  EXPECT_TRUE(area->AreaExists());
}

TEST(JamAreaTest, FilesInAnyCaseAreUsedUnderTheirOwnNames) {
  TempDir dir;
  // Another program made the header in upper case and one companion in
  // mixed case; the missing ones are created in lower case.
  WriteFileBytes(dir.File("BASE.JHR"), FreshBaseHeader(0));
  WriteFileBytes(dir.File("Base.Jdx"), {});
  auto area = tarvo::JamArea::New();
  area->AssignPath(dir.File("base"));
  ASSERT_TRUE(area->AreaExists());
  ASSERT_EQ(area->CreateArea(200, 10), 0);
  EXPECT_EQ(ListDirectory(dir.path()),
            (std::vector<std::string>{"BASE.JHR", "Base.Jdx", "base.jdt", "base.jlr"}));
  ASSERT_EQ(area->OpenArea(), 0);
  ASSERT_EQ(tarvo::jam::PostMessage(*area, tarvo::jam::Post()), 0);
  EXPECT_EQ(ListDirectory(dir.path()),
            (std::vector<std::string>{"BASE.JHR", "Base.Jdx", "base.jdt", "base.jlr"}));
  EXPECT_EQ(ReadFileBytes(dir.File("Base.Jdx")).size(), 8u);
  EXPECT_GT(ReadFileBytes(dir.File("BASE.JHR")).size(), 1024u);
}

TEST(JamAreaTest, FactoryCreatesMissingBaseAndOpensIt) {
  TempDir dir;
  std::unique_ptr<tarvo::MessageArea> area;
  ASSERT_TRUE(tarvo::OpenOrCreateArea(area, "j" + dir.File("sub/dir/Mail")));
  EXPECT_NE(dynamic_cast<tarvo::JamArea*>(area.get()), nullptr);
  EXPECT_EQ(ListDirectory(dir.File("sub/dir")),
            (std::vector<std::string>{"mail.jdt", "mail.jdx", "mail.jhr", "mail.jlr"}));
}

TEST(JamAreaTest, ShortBaseHeaderFailsToOpen) {
  TempDir dir;
  tarvo::jam::NoLockPause noPause;  // the open waits for the header in vain
  std::vector<uint8_t> header = FreshBaseHeader(0);
  header.resize(1023);
  WriteFileBytes(dir.File("b.jhr"), header);
  for (const char* ext : {"b.jdt", "b.jdx", "b.jlr"}) WriteFileBytes(dir.File(ext), {});
  auto area = tarvo::JamArea::New();
  area->AssignPath(dir.File("b"));
  EXPECT_NE(area->OpenArea(), 0);
  std::unique_ptr<tarvo::MessageArea> viaFactory;
  EXPECT_FALSE(tarvo::OpenOrCreateArea(viaFactory, "J" + dir.File("b")));
  EXPECT_EQ(viaFactory, nullptr);
  EXPECT_EQ(ReadFileBytes(dir.File("b.jhr")), header);
}

// Another program's creation, caught half done: the header file is short
// and .JDX is not there yet. The open waits until the base is whole.
std::string pendingBase;
int pauses = 0;
void FinishPendingBase(uint32_t) {
  if (++pauses == 3) {
    WriteFileBytes(pendingBase + ".jhr", FreshBaseHeader(7));
    WriteFileBytes(pendingBase + ".jdx", {});
  }
}

TEST(JamAreaTest, OpenWaitsForABaseBeingCreated) {
  TempDir dir;
  pendingBase = dir.File("b");
  pauses = 0;
  WriteFileBytes(dir.File("b.jhr"), Slice(FreshBaseHeader(7), 0, 100));
  WriteFileBytes(dir.File("b.jdt"), {});
  platform::SetDelayForTesting(FinishPendingBase);
  std::unique_ptr<tarvo::MessageArea> area;
  EXPECT_TRUE(tarvo::OpenOrCreateArea(area, "J" + dir.File("b")));
  platform::SetDelayForTesting(nullptr);
  EXPECT_EQ(pauses, 3);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->HighestNumber(), 0);
}

// Creating is never writing over: a base that is there stays as it is.
TEST(JamAreaTest, CreatingAnExistingBaseLeavesItAlone) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  ASSERT_EQ(tarvo::jam::PostMessage(*area, tarvo::jam::Post()), 0);
  std::vector<uint8_t> jhr = ReadFileBytes(dir.File("b.jhr"));
  EXPECT_EQ(area->CreateArea(200, 10), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("b.jhr")), jhr);
  EXPECT_EQ(ListDirectory(dir.path()),
            (std::vector<std::string>{"b.jdt", "b.jdx", "b.jhr", "b.jlr"}));
}

TEST(JamAreaTest, PathIsCutTo124Characters) {
  TempDir dir;
  std::string path = dir.File("");
  path += std::string(130 - path.size(), 'x');
  auto area = tarvo::JamArea::New();
  area->AssignPath(path);
  ASSERT_EQ(area->CreateArea(200, 10), 0);
  EXPECT_TRUE(testing_support::FileExistsExactly(path.substr(0, 124) + ".jhr"));
}

TEST(JamAreaTest, LocksNestAndConflictBetweenObjects) {
  TempDir dir;
  tarvo::jam::NoLockPause noPause;
  auto a = tarvo::jam::OpenNewArea(dir.File("b"));
  auto b = tarvo::jam::OpenExistingArea(dir.File("b"));
  std::vector<uint8_t> before = ReadFileBytes(dir.File("b.jhr"));
  EXPECT_FALSE(a->UnlockArea());  // nothing held: nothing written
  EXPECT_EQ(ReadFileBytes(dir.File("b.jhr")), before);

  ASSERT_EQ(a->LockArea(), 0);
  ASSERT_EQ(a->LockArea(), 0);
  EXPECT_EQ(b->LockArea(), platform::kErrLockViolation);
  EXPECT_TRUE(a->UnlockArea());
  EXPECT_EQ(b->LockArea(), platform::kErrLockViolation);  // the inner unlock keeps the region
  EXPECT_TRUE(a->UnlockArea());
  EXPECT_EQ(b->LockArea(), 0);
  EXPECT_EQ(a->LockArea(), platform::kErrLockViolation);
  EXPECT_TRUE(b->UnlockArea());
}

TEST(JamAreaTest, SavingTakesFreshCountersFromDisk) {
  TempDir dir;
  auto a = tarvo::jam::OpenNewArea(dir.File("b"));
  auto b = tarvo::jam::OpenExistingArea(dir.File("b"));
  for (tarvo::JamArea* area : {a.get(), b.get(), a.get()}) {
    ASSERT_EQ(tarvo::jam::PostMessage(*area, tarvo::jam::Post()), 0);
  }
  EXPECT_EQ(a->MessageNumber(), 3);
  std::vector<uint8_t> jhr = ReadFileBytes(dir.File("b.jhr"));
  EXPECT_EQ(tarvo::jam::U32At(jhr, 8), 3u);   // modification counter
  EXPECT_EQ(tarvo::jam::U32At(jhr, 12), 3u);  // active messages
  EXPECT_EQ(b->ActiveCount(), 2);  // b's copy is the one of its last lock
  ASSERT_EQ(b->LockArea(), 0);
  EXPECT_EQ(b->ActiveCount(), 3);
  b->UnlockArea();
}

TEST(JamAreaTest, SaveWithoutTheLockWritesNothingAndLeavesNoTemporaryFile) {
  TempDir dir;
  TempDir work;
  testing_support::ScopedCurrentDir cwd(work.path());
  tarvo::jam::NoLockPause noPause;
  auto a = tarvo::jam::OpenNewArea(dir.File("b"));
  auto b = tarvo::jam::OpenExistingArea(dir.File("b"));
  ASSERT_EQ(a->LockArea(), 0);
  tarvo::jam::Post post;
  post.text = std::string(9000, 'x');  // spills into a temporary file
  EXPECT_EQ(tarvo::jam::PostMessage(*b, post), platform::kErrLockViolation);
  a->UnlockArea();
  EXPECT_TRUE(ListDirectory(work.path()).empty());
  EXPECT_TRUE(ReadFileBytes(dir.File("b.jdt")).empty());
  EXPECT_TRUE(ReadFileBytes(dir.File("b.jdx")).empty());
  EXPECT_EQ(ReadFileBytes(dir.File("b.jhr")).size(), 1024u);
}

}  // namespace
