// The archive seam on the real ZIP of a tqwNet edition and on files that
// are no sound archive.
#include "platform/archive.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace platform {
namespace {

using testing_support::ReadFileText;
using testing_support::RunProgram;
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
  // Another reader's whole life in between takes nothing from this one.
  ArchiveMember other;
  std::string otherData;
  ASSERT_EQ(ReadFirstMember(kZip, &other, &otherData), 0);
  std::string again;
  char block[4096];
  uint32_t got = 1;
  while (got > 0) {
    ASSERT_EQ(archive.ReadData(block, sizeof block, &got), 0);
    again.append(block, got);
  }
  EXPECT_EQ(again, data);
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

// A ustar header for a regular file of size bytes.
std::string TarHeader(const std::string& name, uint64_t size) {
  std::string header(512, '\0');
  auto put = [&](size_t at, const std::string& field) { header.replace(at, field.size(), field); };
  auto octal = [](uint64_t value, int digits) {
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && value > 0; --i, value >>= 3) {
      text[static_cast<size_t>(i)] = static_cast<char>('0' + (value & 7));
    }
    return text;
  };
  put(0, name);
  put(100, octal(0644, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  put(124, octal(size, 11));
  put(136, octal(0, 11));
  put(148, std::string(8, ' '));
  header[156] = '0';
  put(257, std::string("ustar\0" "00", 8));
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<uint8_t>(c);
  put(148, octal(sum, 6) + std::string("\0 ", 2));
  return header;
}

TEST(ArchiveReaderTest, MembersThatWouldBeUnpackedToBePassedOverAreHeldToALimit) {
  // A tar packed by bzip2: 320 MB of zeros, then the nodelist. Passing
  // over the zeros means unpacking them, from 2 KB of streams put end to
  // end (a few more would stand for terabytes): refused at their header.
  TempDir dir;
  const std::string nodelist = ReadFileText(TestDataDir() + "/nodelists/tqwnet/tqwnet.030");
  const uint64_t zeros = 16u << 20;
  WriteFileText(dir.File("head"), TarHeader("big", 20 * zeros));
  WriteFileText(dir.File("zeros"), std::string(zeros, '\0'));
  WriteFileText(dir.File("rest"), TarHeader("tqwnet.030", nodelist.size()) + nodelist +
                                      std::string((512 - nodelist.size() % 512) % 512 + 1024, '\0'));
  for (const char* part : {"head", "zeros", "rest"}) {
    ASSERT_EQ(RunProgram("bzip2", {part}, dir.path()).exitCode, 0) << part;
  }
  std::string bomb = ReadFileText(dir.File("head.bz2"));
  for (int i = 0; i < 20; ++i) bomb += ReadFileText(dir.File("zeros.bz2"));
  bomb += ReadFileText(dir.File("rest.bz2"));
  ASSERT_LT(20 * ReadFileText(dir.File("zeros.bz2")).size(), 2048u);
  WriteFileText(dir.File("bomb.tbz"), bomb);
  ArchiveReader archive;
  ASSERT_EQ(archive.Open(dir.File("bomb.tbz")), 0);
  ArchiveMember member;
  EXPECT_EQ(archive.NextMember(&member), kErrInvalidData);

  // The same nodelist beside a small member reads as ever.
  WriteFileText(dir.File("head"), TarHeader("README", 10) + "tqwNet...\n" + std::string(502, '\0'));
  ASSERT_EQ(RunProgram("bzip2", {"-f", "head"}, dir.path()).exitCode, 0);
  WriteFileText(dir.File("small.tbz"), ReadFileText(dir.File("head.bz2")) + ReadFileText(dir.File("rest.bz2")));
  ASSERT_EQ(archive.Open(dir.File("small.tbz")), 0);
  ASSERT_EQ(archive.NextMember(&member), 0);
  EXPECT_EQ(member.name, "README");
  ASSERT_EQ(archive.NextMember(&member), 0);
  EXPECT_EQ(member.name, "tqwnet.030");
  std::string data(nodelist.size() + 1, '\0');
  uint32_t got = 0;
  ASSERT_EQ(archive.ReadData(data.data(), static_cast<uint32_t>(data.size()), &got), 0);
  EXPECT_EQ(data.substr(0, got), nodelist);
  EXPECT_EQ(archive.NextMember(&member), kErrNoMoreFiles);
}

}  // namespace
}  // namespace platform
