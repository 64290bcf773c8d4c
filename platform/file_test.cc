/*
 * Runs the file layer against the real file system and checks both the number a call answers and
 * the state it leaves behind, seen through file content, directory listings or the list of open
 * descriptors. Setup steps mostly use ASSERT, so a test stops before it works on a file that did
 * not open, while EXPECT lets later checks still run. The lock tests need a second holder: a
 * forked child with a classic lock, or a second open of the same file in this process. Steps
 * within a test build on one another, since the position, names and locks left by one line are the
 * starting point of the next.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dir.h"
#include "testing/platform_test_util.h"

namespace platform {
namespace {

using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::OpenDescriptors;
using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

TEST(FileTest, WriteSeekReadSizeTruncate) {
  TempDir tmp;
  File h;
  ASSERT_EQ(0, CreateFile(tmp.File("data.bin"), &h));
  ASSERT_EQ(0, WriteFile(h.handle(), "0123456789", 10));
  uint32_t size = 0, pos = 0;
  EXPECT_EQ(0, FileSize(h.handle(), &size));
  EXPECT_EQ(10u, size);
  ASSERT_EQ(0, SeekFile(h.handle(), 6));
  // Seven letters and the terminating zero fill all 8 bytes. The read from position 6 delivers
  // only "6789", so comparing 8 bytes also shows that the rest of the buffer was left alone.
  char buf[8] = "xxxxxxx";
  // Starts at a value the read cannot answer, so a call that left the count unset would be
  // noticed.
  uint32_t got = 99;
  EXPECT_EQ(0, ReadFile(h.handle(), buf, 8, &got));  // fewer at the end is no error
  EXPECT_EQ(4u, got);
  EXPECT_EQ(0, std::memcmp(buf, "6789xxx", 8));
  EXPECT_EQ(0, FilePosition(h.handle(), &pos));
  EXPECT_EQ(10u, pos);
  ASSERT_EQ(0, SeekFile(h.handle(), 20));  // past the end, as DOS allowed
  EXPECT_EQ(0, ReadFile(h.handle(), buf, 8, &got));
  EXPECT_EQ(0u, got);
  // The position is still 20 here; the cut goes by the size passed in, so three bytes remain.
  EXPECT_EQ(0, TruncateFile(h.handle(), 3));
  EXPECT_EQ(0, h.Close());
  EXPECT_EQ("012", ReadFileText(tmp.File("data.bin")));
  EXPECT_EQ(6, h.Close());
  EXPECT_EQ(6, File().Close());
}

// A File closes what it holds when it goes, once: moving hands the
// descriptor on, an open into a File that holds one closes that first, and
// a failed open leaves it holding nothing.
TEST(FileTest, AFileClosesItsHandleOnceWhenItGoes) {
  TempDir tmp;
  WriteFileText(tmp.File("a"), "a");
  WriteFileText(tmp.File("b"), "b");
  // Taken after the setup files are written, as the baseline: one File holding something adds
  // exactly one entry, and a forgotten close would show as a second.
  const std::vector<std::string> before = OpenDescriptors();
  {
    File a;
    EXPECT_FALSE(a.IsOpen());
    ASSERT_EQ(0, OpenFile(tmp.File("a"), Access::kRead, &a));
    const Handle held = a.handle();
    File moved(std::move(a));
    // Reading a moved-from File is defined here, because the move constructor sets its handle to
    // kNoHandle; that also keeps its destructor from closing the descriptor a second time.
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(held, moved.handle());
    File assigned;
    ASSERT_EQ(0, OpenFile(tmp.File("b"), Access::kRead, &assigned));
    assigned = std::move(moved);  // b is closed, a taken over
    EXPECT_EQ(held, assigned.handle());
    EXPECT_EQ(before.size() + 1, OpenDescriptors().size());
    ASSERT_EQ(0, OpenFile(tmp.File("b"), Access::kRead, &assigned));  // a closed first
    EXPECT_EQ(before.size() + 1, OpenDescriptors().size());
    // The failed open has still closed the file held before it, which is why the descriptor list
    // is back at the baseline two lines on.
    EXPECT_EQ(2, OpenFile(tmp.File("missing"), Access::kRead, &assigned));
    EXPECT_FALSE(assigned.IsOpen());
    EXPECT_EQ(before, OpenDescriptors());
    // Leaves a file open at the end of the block, so that the check after it depends on the
    // destructor's close.
    ASSERT_EQ(0, CreateMemoryFile(&assigned));
  }
  EXPECT_EQ(before, OpenDescriptors());
  File file;
  ASSERT_EQ(0, OpenFile(tmp.File("a"), Access::kRead, &file));
  EXPECT_EQ(0, file.Close());
  EXPECT_EQ(6, file.Close());  // nothing open any more
  EXPECT_EQ(before, OpenDescriptors());
}

// A missing last component answers 2; a missing directory on the way, or a plain file used as one,
// answers 3.
TEST(FileTest, OpenErrors) {
  TempDir tmp;
  WriteFileText(tmp.File("file"), "x");
  ASSERT_EQ(0, MakeDirectory(tmp.File("dir")));
  struct Case {
    std::string path;
    Access access;
    uint16_t code;
  } cases[] = {
      {tmp.File("missing"), Access::kRead, 2},
      {tmp.File("nodir/missing"), Access::kRead, 3},
      {tmp.File("file/missing"), Access::kReadWrite, 3},
      {tmp.File("dir"), Access::kRead, 5},  // Linux would open it for reading
      {tmp.File("dir"), Access::kReadWrite, 5},
      {tmp.File("DIR"), Access::kRead, 5},
  };
  for (const Case& c : cases) {
    File h;
    EXPECT_EQ(c.code, OpenFile(c.path, c.access, &h)) << c.path;
    EXPECT_FALSE(h.IsOpen());
  }
  File h;
  EXPECT_EQ(5, CreateFile(tmp.File("dir"), &h));
  // "FILE" finds the existing "file" without regard to case, so the name counts as taken.
  EXPECT_EQ(80, CreateNewFile(tmp.File("FILE"), &h));
  EXPECT_EQ(3, CreateFile(tmp.File("nodir/new"), &h));
}

TEST(FileTest, NamesResolveWithoutRegardToCase) {
  TempDir tmp;
  ASSERT_EQ(0, MakeDirectory(tmp.File("nodelist")));
  WriteFileText(tmp.File("nodelist/nodelist.123"), "old");
  File h;
  ASSERT_EQ(0, OpenFile(tmp.File("NODELIST/NODELIST.123"), Access::kRead, &h));
  char buf[3];
  uint32_t got = 0;
  EXPECT_EQ(0, ReadFile(h.handle(), buf, 3, &got));
  EXPECT_EQ("old", std::string(buf, got));
  EXPECT_EQ(0, h.Close());
  FileStatus status;
  ASSERT_EQ(0, StatusOfName(tmp.File("NODELIST/NODELIST.123"), &status));
  EXPECT_EQ(3u, status.size);
  // A name that is there as written is that file, not its variant.
  WriteFileText(tmp.File("nodelist/NODELIST.123"), "upper");
  ASSERT_EQ(0, StatusOfName(tmp.File("nodelist/NODELIST.123"), &status));
  // The sizes tell the two variants apart: 3 bytes in the lower-case file, 5 in the upper-case
  // one.
  EXPECT_EQ(5u, status.size);
  ASSERT_EQ(0, OpenFile(tmp.File("nodelist/NODELIST.123"), Access::kRead, &h));
  EXPECT_EQ(0, ReadFile(h.handle(), buf, 3, &got));
  EXPECT_EQ("upp", std::string(buf, got));
  EXPECT_EQ(0, h.Close());
  // Removes the exact match, so that the lower-case file is the only variant left for the create
  // below to find.
  ASSERT_EQ(0, EraseFile(tmp.File("nodelist/NODELIST.123")));

  // Creating uses an existing case variant, else the name as written.
  ASSERT_EQ(0, CreateFile(tmp.File("NODELIST/NODELIST.123"), &h));
  EXPECT_EQ(0, WriteFile(h.handle(), "new", 3));
  EXPECT_EQ(0, h.Close());
  ASSERT_EQ(0, CreateFile(tmp.File("NODELIST/Report.Txt"), &h));
  EXPECT_EQ(0, h.Close());
  // Upper case sorts before lower case in byte order. Two entries also show that the create reused
  // nodelist.123 instead of adding a second spelling.
  EXPECT_EQ((std::vector<std::string>{"Report.Txt", "nodelist.123"}),
            ListDirectory(tmp.File("nodelist")));
  EXPECT_EQ("new", ReadFileText(tmp.File("nodelist/nodelist.123")));

  // Keeping content: only a missing file is created.
  ASSERT_EQ(0, CreateOrOpenFile(tmp.File("Nodelist/NodeList.123"), &h));
  EXPECT_EQ(0, h.Close());
  EXPECT_EQ("new", ReadFileText(tmp.File("nodelist/nodelist.123")));
}

TEST(FileTest, EraseAndRename) {
  TempDir tmp;
  WriteFileText(tmp.File("a.msg"), "a");
  WriteFileText(tmp.File("b.msg"), "b");
  ASSERT_EQ(0, MakeDirectory(tmp.File("dir")));
  // Both names are resolved by case: the source is a.msg and the target finds b.msg, so the rename
  // is refused. C.MSG below has no variant and is taken as written.
  EXPECT_EQ(5, RenameFile(tmp.File("A.MSG"), tmp.File("B.MSG")));  // never over a file
  EXPECT_EQ("b", ReadFileText(tmp.File("b.msg")));
  EXPECT_EQ(0, RenameFile(tmp.File("A.MSG"), tmp.File("C.MSG")));
  EXPECT_EQ((std::vector<std::string>{"C.MSG", "b.msg", "dir"}), ListDirectory(tmp.path()));
  EXPECT_EQ(2, RenameFile(tmp.File("a.msg"), tmp.File("d.msg")));

  EXPECT_EQ(0, EraseFile(tmp.File("B.Msg")));
  EXPECT_EQ(2, EraseFile(tmp.File("b.msg")));
  EXPECT_EQ(3, EraseFile(tmp.File("none/b.msg")));
  EXPECT_EQ(5, EraseFile(tmp.File("dir")));
  EXPECT_EQ((std::vector<std::string>{"C.MSG", "dir"}), ListDirectory(tmp.path()));
}

// Linux's /dev/full fails writes with "no space left", which gives a full disk without filling
// one. A write of zero bytes has nothing to fall short of and succeeds.
TEST(FileTest, FullDiskIsAWriteFault) {
  File h;
  ASSERT_EQ(0, OpenFile("/dev/full", Access::kReadWrite, &h));
  EXPECT_EQ(101, WriteFile(h.handle(), "x", 1));
  EXPECT_EQ(0, WriteFile(h.handle(), "", 0));
  EXPECT_EQ(0, h.Close());
}

// A child process that takes a classic fcntl lock on bytes 0..9 and holds
// it until the pipe to it closes.
class LockingChild {
 public:
  // Returns only after the child has reported on its lock, so a test can count on the range being
  // held from the next line on. One pipe carries that report, the other keeps the child waiting.
  // The path goes to a plain open(), so it must be spelled exactly as on disk.
  explicit LockingChild(const std::string& path) {
    int ready[2], release[2];
    EXPECT_EQ(0, pipe(ready));
    EXPECT_EQ(0, pipe(release));
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Without this the child would itself keep a write end open, its read below would never see
      // the end of the pipe, and the destructor would wait forever.
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR);
      struct flock fl = {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 0;
      fl.l_len = 10;
      char ok = (fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0) ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      // Leaves without destructors or exit handlers; otherwise the child would run on into the
      // test body and clean up what the parent still uses.
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before reporting makes the read below
    // return 0 instead of hanging.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    EXPECT_EQ(1, read(ready[0], &ok, 1));
    EXPECT_EQ('y', ok);
    close(ready[0]);
  }
  // The close must come before the wait, since it is what ends the child. Once waitpid returns,
  // the process is gone and its lock with it.
  ~LockingChild() {
    close(release_);
    int status;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

TEST(LockTest, RegionHeldByAnotherProcessAnswers33) {
  TempDir tmp;
  WriteFileText(tmp.File("base.jhr"), std::string(100, 'x'));
  File h;
  ASSERT_EQ(0, OpenFile(tmp.File("BASE.JHR"), Access::kReadWrite, &h));
  {
    LockingChild child(tmp.File("base.jhr"));
    EXPECT_EQ(33, LockRegion(h.handle(), 0, 1));
    // Bytes 9 to 13 meet the child's 0 to 9 in byte 9 alone, which is enough; the next range
    // starts one byte further on.
    EXPECT_EQ(33, LockRegion(h.handle(), 9, 5));
    EXPECT_EQ(0, LockRegion(h.handle(), 10, 5));  // outside the child's range
  }
  EXPECT_EQ(0, LockRegion(h.handle(), 0, 1));  // the child has ended
  EXPECT_EQ(0, h.Close());
}

// Two opens of one file in the same process count as separate holders, which classic fcntl locks,
// owned by the process, could not tell apart.
TEST(LockTest, LocksBelongToTheOpenFile) {
  TempDir tmp;
  WriteFileText(tmp.File("base.sqd"), std::string(100, 'x'));
  File first, second;
  ASSERT_EQ(0, OpenFile(tmp.File("base.sqd"), Access::kReadWrite, &first));
  ASSERT_EQ(0, OpenFile(tmp.File("base.sqd"), Access::kReadWrite, &second));
  EXPECT_EQ(0, LockRegion(first.handle(), 0, 1));
  EXPECT_EQ(0, LockRegion(first.handle(), 0, 1));  // its own lock does not collide
  EXPECT_EQ(33, LockRegion(second.handle(), 0, 1));
  EXPECT_EQ(0, LockRegion(second.handle(), 1, 1));

  // Closing another descriptor of the file leaves the lock in place
  // (a classic fcntl lock would be gone now).
  File other;
  ASSERT_EQ(0, OpenFile(tmp.File("base.sqd"), Access::kRead, &other));
  EXPECT_EQ(0, other.Close());
  EXPECT_EQ(33, LockRegion(second.handle(), 0, 1));

  EXPECT_EQ(0, UnlockRegion(first.handle(), 0, 1));
  EXPECT_EQ(0, LockRegion(second.handle(), 0, 1));
  // The byte has changed hands, so the former holder is now the one refused.
  EXPECT_EQ(33, LockRegion(first.handle(), 0, 1));
  EXPECT_EQ(0, second.Close());  // closing the holder releases its locks
  EXPECT_EQ(0, LockRegion(first.handle(), 0, 1));
  EXPECT_EQ(0, first.Close());
}

TEST(LockTest, ReadOnlyHandlesAndOddRanges) {
  TempDir tmp;
  WriteFileText(tmp.File("f"), "x");
  File reader, writer;
  ASSERT_EQ(0, OpenFile(tmp.File("f"), Access::kRead, &reader));
  ASSERT_EQ(0, OpenFile(tmp.File("f"), Access::kReadWrite, &writer));
  // fcntl grants a write lock only on a descriptor open for writing, so a read-only handle can
  // hold no more than a read lock; that still keeps the writer out.
  EXPECT_EQ(0, LockRegion(reader.handle(), 0, 1));
  EXPECT_EQ(33, LockRegion(writer.handle(), 0, 1));
  // The end is 0xFFFFFFF0 + 0x100 = 0x1000000F0, which 32 bits would cut to 0xF0, below the start.
  EXPECT_EQ(0, LockRegion(writer.handle(), 0xFFFFFFF0u, 0x100));  // beyond 4 GiB needs no wrap
  // To fcntl a length of 0 means "to the end of the file", however far it grows. Passed on like
  // that, the range would meet the reader's lock on byte 0 and answer 33.
  EXPECT_EQ(0, LockRegion(writer.handle(), 0, 0));  // an empty range locks nothing
  EXPECT_EQ(6, LockRegion(kNoHandle, 0, 1));
  EXPECT_EQ(0, reader.Close());
  EXPECT_EQ(0, writer.Close());
}

TEST(UniqueFileNameTest, NamesAFileThatDoesNotExist) {
  TempDir tmp;
  std::string a, b;
  ASSERT_EQ(0, UniqueFileName(tmp.path(), &a));
  ASSERT_EQ(0, UniqueFileName(tmp.path() + "/", &b));
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    EXPECT_EQ(tmp.path() + "/", name.substr(0, tmp.path().size() + 1));
    EXPECT_GT(name.size(), tmp.path().size() + 1);
    EXPECT_FALSE(FileExistsExactly(name));
  }
  // The file created to claim each name has been erased again.
  EXPECT_TRUE(ListDirectory(tmp.path()).empty());
  std::string c = "unchanged";
  EXPECT_EQ(3, UniqueFileName(tmp.File("none"), &c));
  // A failure clears the name, so a caller is not left with an older one.
  EXPECT_EQ("", c);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(FileTest, SameFileSeesThroughCaseLinksAndPaths) {
  TempDir tmp;
  WriteFileText(tmp.File("WORK.TMP"), "x");
  WriteFileText(tmp.File("other"), "x");
  // The link text is relative, so it leads to WORK.TMP in the link's own directory.
  ASSERT_EQ(0, symlink("WORK.TMP", tmp.File("link").c_str()));
  ASSERT_EQ(0, link(tmp.File("WORK.TMP").c_str(), tmp.File("hard").c_str()));
  for (const char* name : {"work.tmp", "./WORK.TMP", "link", "hard", "../"}) {
    std::string path = tmp.File(name);
    if (std::string(name) == "../") {
      // Goes up and back down: for a directory /tmp/x the path ends in ../x/WORK.TMP.
      path += tmp.path().substr(tmp.path().rfind('/') + 1) + "/WORK.TMP";
    }
    EXPECT_TRUE(SameFile(tmp.File("WORK.TMP"), path)) << name;
  }
  // Both files hold the same "x", so equal content does not make them one file.
  EXPECT_FALSE(SameFile(tmp.File("WORK.TMP"), tmp.File("other")));
  EXPECT_FALSE(SameFile(tmp.File("WORK.TMP"), tmp.File("missing")));

  File h;
  ASSERT_EQ(0, OpenFile(tmp.File("WORK.TMP"), Access::kRead, &h));
  EXPECT_TRUE(IsFileNamed(h.handle(), tmp.File("work.tmp")));
  // The file lives on through the open handle and the name "hard", but nothing is found at
  // WORK.TMP any more.
  ASSERT_EQ(0, EraseFile(tmp.File("WORK.TMP")));
  EXPECT_FALSE(IsFileNamed(h.handle(), tmp.File("WORK.TMP")));  // a new file may take the name
  h.Close();
}

}  // namespace
}  // namespace platform
