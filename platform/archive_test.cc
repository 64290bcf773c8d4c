// The archive seam on the real ZIP of a tqwNet edition and on files that
// are no sound archive.
#include "platform/archive.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/fault.h"
#include "platform/platform_test_util.h"

namespace platform {
namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::TestDataDir;
using testing_support::WriteFileText;

const std::string kZip = TestDataDir() + "/nodelists/received/tqwnet.z30";

// The first member's data, or the error that stopped reading it or the
// archive after it.
uint16_t ReadFirstMember(const std::string& path, ArchiveMember* member, std::string* data) {
  ArchiveReader archive;
  uint16_t rc = archive.Open(path);
  if (rc == 0) rc = archive.NextMember(member);
  char block[4096];
  uint32_t got = 1;
  while (rc == 0 && got > 0) {
    rc = archive.ReadData(block, sizeof block, &got);
    data->append(block, got);
  }
  ArchiveMember next;
  if (rc == 0) rc = archive.NextMember(&next);
  return rc == kErrNoMoreFiles ? 0 : rc;
}

TEST(ArchiveReaderTest, ReadsTheMemberOfARealZipWhole) {
  ArchiveMember member;
  std::string data;
  ASSERT_EQ(ReadFirstMember(kZip, &member, &data), 0);
  EXPECT_EQ(member.name, "tqwnet.030");
  EXPECT_TRUE(member.isFile);
  EXPECT_EQ(data, ReadFileText(TestDataDir() + "/nodelists/tqwnet/tqwnet.030"));

  ArchiveReader archive;
  ASSERT_EQ(archive.Open(kZip), 0);
  ASSERT_EQ(archive.NextMember(&member), 0);
  EXPECT_EQ(archive.NextMember(&member), kErrNoMoreFiles);
  EXPECT_EQ(archive.Close(), 0);
}

TEST(ArchiveReaderTest, NoArchiveACutOneAndAFailingReadAreErrors) {
  TempDir dir;
  ArchiveMember member;
  std::string data;
  EXPECT_EQ(ReadFirstMember(dir.File("missing.zip"), &member, &data), kErrFileNotFound);

  // A text file is no archive, even to the reader of packed single files.
  WriteFileText(dir.File("plain.txt"), ";A text\r\nZone,2,Europe\r\n");
  EXPECT_EQ(ReadFirstMember(dir.File("plain.txt"), &member, &data), kErrInvalidFormat);

  // Cut in the member's header or data: refused. Cut in the directory
  // at the end: the member still comes whole, its checksum checked.
  const std::string zip = ReadFileText(kZip);
  for (size_t cut : {size_t{30}, zip.size() / 2}) {
    WriteFileText(dir.File("cut.zip"), zip.substr(0, cut));
    data.clear();
    EXPECT_EQ(ReadFirstMember(dir.File("cut.zip"), &member, &data), kErrInvalidData) << cut;
  }
  WriteFileText(dir.File("cut.zip"), zip.substr(0, zip.size() - 30));
  data.clear();
  EXPECT_EQ(ReadFirstMember(dir.File("cut.zip"), &member, &data), 0);
  EXPECT_EQ(data, ReadFileText(TestDataDir() + "/nodelists/tqwnet/tqwnet.030"));
  // One byte of the packed data changed: the checksum shows it.
  std::string changed = zip;
  changed[zip.size() / 2] = static_cast<char>(changed[zip.size() / 2] ^ 0x10);
  WriteFileText(dir.File("changed.zip"), changed);
  EXPECT_EQ(ReadFirstMember(dir.File("changed.zip"), &member, &data), kErrInvalidData);

  // A read that fails in the file layer answers its own number.
  fault::Plan plan;
  plan.ops = fault::Bit(fault::Op::kRead);
  plan.at = 2;
  plan.action = fault::Action::kFail;
  plan.error = kErrAccessDenied;
  plan.failAfter = true;
  fault::ScopedPlan armed(plan);
  data.clear();
  EXPECT_EQ(ReadFirstMember(kZip, &member, &data), kErrAccessDenied);
}

}  // namespace
}  // namespace platform
