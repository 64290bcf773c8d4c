#include "common/file_services.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/clock.h"
#include "platform/dir.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::ScopedCurrentDir;
using testing_support::TempDir;
using testing_support::WriteFileText;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Pauses are recorded instead of slept; a hook may act on the n-th pause.
std::vector<uint32_t> pauses;
void (*onPause)(size_t count) = nullptr;
void RecordPause(uint32_t ms) {
  pauses.push_back(ms);
  if (onPause != nullptr) onPause(pauses.size());
}

class LockRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pauses.clear();
    onPause = nullptr;
    platform::SetDelayForTesting(RecordPause);
    WriteFileText(tmp_.File("base.jhr"), std::string(64, 'h'));
    ASSERT_TRUE(Open(holder_));
    ASSERT_TRUE(Open(waiter_));
  }
  void TearDown() override {
    platform::SetDelayForTesting(nullptr);
    SetRetryCountForTesting(0);
    onPause = nullptr;
    CloseBoundFile(holder_);
    CloseBoundFile(waiter_);
  }
  bool Open(BoundFile& f) {
    AssignFile(f, tmp_.File("BASE.JHR"));
    return OpenRetry(f, kModeReadWriteDenyNone) == 0;
  }

  TempDir tmp_;
  BoundFile waiter_;
  static BoundFile holder_;
};
BoundFile LockRetryTest::holder_;

TEST_F(LockRetryTest, FreeRegionLocksAtOnce) {
  EXPECT_EQ(0, LockRegionRetry(waiter_, 0, 1));
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(33, LockRegion(holder_, 0, 1));
  EXPECT_EQ(0, UnlockRegion(waiter_, 0, 1));
  EXPECT_EQ(0, LockRegion(holder_, 0, 1));
}

TEST_F(LockRetryTest, GivesUpAfterItsTriesWithAPauseAfterEach) {
  SetRetryCountForTesting(4);
  ASSERT_EQ(0, LockRegion(holder_, 0, 1));
  EXPECT_EQ(33, LockRegionRetry(waiter_, 0, 1));
  EXPECT_EQ((std::vector<uint32_t>{100, 100, 100, 100}), pauses);
  // A longer wait is whole rounds of the same tries.
  pauses.clear();
  EXPECT_EQ(33, LockRegionWait(waiter_, 0, 1, 3));
  EXPECT_EQ(std::vector<uint32_t>(12, 100), pauses);
}

TEST_F(LockRetryTest, SucceedsOnceAShortHeldLockIsReleased) {
  ASSERT_EQ(0, LockRegion(holder_, 0, 1));
  onPause = [](size_t count) {
    if (count == 3) {
      EXPECT_EQ(0, UnlockRegion(holder_, 0, 1));
    }
  };
  EXPECT_EQ(0, LockRegionRetry(waiter_, 0, 1));  // the full 150 tries are allowed
  EXPECT_EQ(3u, pauses.size());
  EXPECT_EQ(33, LockRegion(holder_, 0, 1));
}

// A failed step notes its number, the system's cause and the file where the
// file keeps its failures; a step that succeeds leaves the note alone.
TEST_F(LockRetryTest, FailuresAreNotedWithTheirCauseAndFile) {
  SetRetryCountForTesting(2);
  platform::Status failures;
  waiter_.failures = &failures;
  ASSERT_EQ(0, LockRegion(holder_, 0, 1));
  EXPECT_EQ(33, LockRegionRetry(waiter_, 0, 1));
  EXPECT_EQ(33, failures.code);
  EXPECT_EQ(tmp_.File("BASE.JHR"), failures.file);
  EXPECT_EQ("kept locked by another program for too long", failures.Reason());

  uint8_t byte = 0;
  EXPECT_EQ(0, ReadBlockAt(waiter_, 0, &byte, 1));
  EXPECT_EQ(33, failures.code);
  // A look past the end is an answer, not a failed step.
  EXPECT_EQ(100, ReadBlockAt(waiter_, 64, &byte, 1));
  EXPECT_EQ(33, failures.code);

  AssignFile(waiter_, tmp_.File("missing.jhr"));
  EXPECT_EQ(2, OpenRetry(waiter_, kModeReadWriteDenyNone));
  EXPECT_EQ(2, failures.code);
  EXPECT_EQ(ENOENT, failures.sysErrno);
  EXPECT_EQ(tmp_.File("missing.jhr"), failures.file);
  EXPECT_EQ(std::strerror(ENOENT), failures.Reason());
  // Closing what is not open answers 6 and is no failed step either.
  EXPECT_EQ(6, CloseBoundFile(waiter_));
  EXPECT_EQ(2, failures.code);
  waiter_.failures = nullptr;
}

TEST(RetriedPrimitivesTest, OpenReadWrite) {
  TempDir tmp;
  WriteFileText(tmp.File("data"), "0123456789");
  ASSERT_TRUE(platform::MakeDirectory(tmp.File("dir")) == 0);
  SetRetryCountForTesting(3);
  BoundFile f;
  AssignFile(f, tmp.File("dir"));
  EXPECT_EQ(5, OpenRetry(f, kModeReadWriteDenyNone));  // a directory keeps answering "access denied"
  AssignFile(f, tmp.File("missing"));
  EXPECT_EQ(2, OpenRetry(f, kModeReadWriteDenyNone));
  SetRetryCountForTesting(0);

  AssignFile(f, tmp.File("DATA"));
  ASSERT_EQ(0, OpenRetry(f, kModeReadDenyNone));
  uint32_t size = 0;
  EXPECT_EQ(0, BoundFileSize(f, &size));
  EXPECT_EQ(10u, size);
  char buf[16];
  uint32_t got = 0;
  ASSERT_EQ(0, SeekFile(f, 4));
  EXPECT_EQ(0, ReadBlockRetry(f, buf, 16, got));  // short at the end: no error
  EXPECT_EQ(6u, got);
  EXPECT_EQ(6, WriteBlockRetry(f, "x", 1));  // opened read-only
  EXPECT_EQ(0, CloseBoundFile(f));
  EXPECT_EQ(6, CloseBoundFile(f));

  ASSERT_EQ(0, OpenRetry(f, kModeReadWriteDenyNone));
  ASSERT_EQ(0, SeekFile(f, 3));
  EXPECT_EQ(0, WriteBlockRetry(f, "abc", 3));
  EXPECT_EQ(0, TruncateBoundFile(f));
  EXPECT_EQ(0, CloseBoundFile(f));
  EXPECT_EQ("012abc", ReadFileText(tmp.File("data")));

  AssignFile(f, tmp.File("Data"));
  EXPECT_EQ(0, RenameBoundFile(f, tmp.File("renamed")));
  EXPECT_EQ(tmp.File("renamed"), f.name);
  EXPECT_EQ(0, EraseBoundFile(f));
  EXPECT_EQ((std::vector<std::string>{"dir"}), ListDirectory(tmp.path()));
}

TEST(ReadFileBlockTest, CodesAndBuffer) {
  TempDir tmp;
  WriteFileText(tmp.File("ten"), "0123456789");
  ASSERT_EQ(0, platform::MakeDirectory(tmp.File("dir")));
  struct Case {
    std::string name;
    uint32_t count, offset;
    uint16_t code;
    std::string buffer;  // 12 bytes afterwards, '.' where they were kept
  } cases[] = {
      {"ten", 100, 0, 0, "0123456789.."},  // short read: the rest is kept
      {"TEN", 4, 3, 0, "3456........"},
      {"ten", 4, 20, 0, "............"},  // past the end: nothing read
      {"missing", 4, 0, 8888, "............"},
      {"dir", 4, 0, 8888, "............"},  // no file of that name
      {"nodir/ten", 4, 0, 8888, "............"},
  };
  for (const Case& c : cases) {
    std::vector<char> buf(100, '.');
    EXPECT_EQ(c.code, ReadFileBlockAt(tmp.File(c.name), buf.data(), c.count, c.offset)) << c.name;
    EXPECT_EQ(c.buffer, std::string(buf.data(), 12)) << c.name;
  }
  char buf[4];
  EXPECT_EQ(0, ReadFileBlock(tmp.File("ten"), buf, 4));
  EXPECT_EQ(0, std::memcmp(buf, "0123", 4));
}

TEST(WriteFileBlockTest, CreatesExtendsAndNeverTruncates) {
  TempDir tmp;
  EXPECT_EQ(0, WriteFileBlockAt(tmp.File("empty.jlr"), "", 0, 0));
  EXPECT_TRUE(FileExistsExactly(tmp.File("empty.jlr")));
  EXPECT_TRUE(ReadFileBytes(tmp.File("empty.jlr")).empty());

  WriteFileText(tmp.File("hdr"), "ABCDEFGH");
  EXPECT_EQ(0, WriteFileBlockAt(tmp.File("HDR"), "xy", 2, 3));
  EXPECT_EQ("ABCxyFGH", ReadFileText(tmp.File("hdr")));
  EXPECT_EQ(0, WriteFileBlock(tmp.File("hdr"), "12", 2));
  EXPECT_EQ("12CxyFGH", ReadFileText(tmp.File("hdr")));
  EXPECT_EQ(0, WriteFileBlockAt(tmp.File("hdr"), "", 0, 100));  // count 0 only opens
  EXPECT_EQ("12CxyFGH", ReadFileText(tmp.File("hdr")));
  EXPECT_EQ(0, WriteFileBlockAt(tmp.File("hdr"), "Z", 1, 10));
  EXPECT_EQ(Bytes(std::string("12CxyFGH\0\0Z", 11)), ReadFileBytes(tmp.File("hdr")));

  ASSERT_EQ(0, platform::MakeDirectory(tmp.File("dir")));
  EXPECT_EQ(5, WriteFileBlockAt(tmp.File("dir"), "x", 1, 0));  // a directory as a file
  EXPECT_EQ(3, WriteFileBlockAt(tmp.File("nodir/x"), "x", 1, 0));
  EXPECT_EQ(101, WriteFileBlockAt("/dev/full", "x", 1, 0));  // the disk is full
}

TEST(ExtendFileTest, GrowsWithZerosAndNeverShortens) {
  TempDir tmp;
  struct Case {
    std::string before;  // "" with missing = true: no file at all
    bool missing;
    int32_t size;
    size_t after;
  } cases[] = {
      {"", false, 20000, 20000},   // 8000 + 8000 + 4000
      {"", true, 20000, 20000},
      {"", true, 0, 0},
      {"abc", false, 8003, 8003},
      {"abcdef", false, 3, 6},     // larger already: unchanged
      {"abcdef", false, -5, 6},
      {"", false, 16000, 16000},
  };
  for (const Case& c : cases) {
    std::string name = tmp.File("ext.sqd");
    platform::EraseFile(name);
    if (!c.missing) WriteFileText(name, c.before);
    // An existing file is found in any case; a new one gets the name as written.
    EXPECT_EQ(0, ExtendFile(c.missing ? name : tmp.File("EXT.SQD"), c.size)) << c.size;
    std::vector<uint8_t> want = Bytes(c.before);
    want.resize(c.after, 0);
    EXPECT_EQ(want, ReadFileBytes(name)) << c.size;
  }
  ASSERT_EQ(0, platform::MakeDirectory(tmp.File("dir")));
  EXPECT_EQ(5, ExtendFile(tmp.File("dir"), 10));
  EXPECT_EQ(101, ExtendFile("/dev/full", 10));
}

TEST(NamesTest, ExistenceSizesAndDirectories) {
  TempDir tmp;
  WriteFileText(tmp.File("nodelist.123"), "12345");
  WriteFileText(tmp.File(".hidden"), "1");
  ASSERT_EQ(0, platform::MakeDirectory(tmp.File("mail")));
  struct Case {
    std::string name;
    bool file, path, dir;
    int32_t size;
  } cases[] = {
      {"nodelist.123", true, true, false, 5},
      {"NODELIST.123", true, true, false, 5},
      {".hidden", true, true, false, 1},
      {"mail", false, true, true, 0},
      {"MAIL/", false, false, true, -1},
      {"mail/../mail", false, true, true, 0},
      {"missing", false, false, false, -1},
      {"mail/missing", false, false, false, -1},
  };
  for (const Case& c : cases) {
    std::string n = tmp.File(c.name);
    EXPECT_EQ(c.file, FileExists(n)) << c.name;
    EXPECT_EQ(c.path, PathExists(n)) << c.name;
    EXPECT_EQ(c.dir, DirectoryExists(n)) << c.name;
    EXPECT_EQ(c.size, FileSizeByName(n)) << c.name;
  }
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists("/"));
  EXPECT_TRUE(DirectoryExists("\\"));
  ScopedCurrentDir cwd(tmp.File("mail"));
  EXPECT_TRUE(DirectoryExists(""));
  EXPECT_TRUE(DirectoryExists(".."));
  EXPECT_TRUE(DirectoryExists("../MAIL"));
  EXPECT_FALSE(DirectoryExists("../nodelist.123"));
}

TEST(NamesTest, StripTrailingSeparators) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/mail/net/", "/mail/net"}, {"/mail/net\\/\\", "/mail/net"}, {"/", ""},
      {"mail", "mail"},            {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, StripTrailingSeparators(c.in)) << c.in;
}

TEST(NamesTest, MakeDirectoryPathCreatesEachLevel) {
  TempDir tmp;
  EXPECT_TRUE(MakeDirectoryPath(tmp.File("mail/net/area")));
  EXPECT_TRUE(FileExistsExactly(tmp.File("mail/net/area")));
  EXPECT_TRUE(MakeDirectoryPath(tmp.File("MAIL/NET/AREA/")));  // exists, in another case
  EXPECT_TRUE(MakeDirectoryPath(tmp.File("MAIL\\Other\\")));
  EXPECT_EQ((std::vector<std::string>{"Other", "net"}), ListDirectory(tmp.File("mail")));
  WriteFileText(tmp.File("file"), "x");
  EXPECT_FALSE(MakeDirectoryPath(tmp.File("file/sub")));
  EXPECT_TRUE(MakeDirectoryPath("/"));
}

TEST(NamesTest, UniqueFileNameNamesAFileThatDoesNotExist) {
  TempDir tmp;
  std::string name = UniqueFileName(tmp.path());
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(tmp.path() + "/", name.substr(0, tmp.path().size() + 1));
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(0, WriteFileBlock(name, "x", 1));  // usable as a new file's name
  EXPECT_EQ("", UniqueFileName(tmp.File("missing")));

  ScopedCurrentDir cwd(tmp.path());
  std::string local = UniqueFileName("");
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(std::string::npos, local.find('/'));
  EXPECT_FALSE(FileExists(local));
}

TEST(NamesTest, PackedNowHalvesSeconds) {
  {
    testing_support::ScopedClock clock(1996, 12, 5, 9, 7, 3);
    EXPECT_EQ(0x218548E1u, PackedNow());
  }
  {
    testing_support::ScopedClock clock(1979, 12, 5, 9, 7, 3);
    EXPECT_EQ(0x00210000u, PackedNow());
  }
  EXPECT_NE(0x00210000u, PackedNow());
}

}  // namespace
}  // namespace tarvo
