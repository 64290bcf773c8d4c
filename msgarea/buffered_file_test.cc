#include "msgarea/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

constexpr uint8_t kReadWrite = 66;  // read/write, deny none
constexpr uint8_t kReadOnly = 0x40;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

bool Write(BufferedFile& f, const std::string& s) {
  return f.WriteBlock(s.data(), static_cast<uint16_t>(s.size()));
}

std::string Read(BufferedFile& f, uint16_t count, bool* ok = nullptr) {
  std::string out(count, '\0');
  uint16_t got = 0;
  bool result = f.ReadBlock(out.data(), count, got);
  if (ok != nullptr) *ok = result;
  out.resize(got);
  return out;
}

TEST(BufferedFileTest, OpenOfAMissingFileCreatesIt) {
  TempDir dir;
  BufferedFile f(4000);
  ASSERT_TRUE(f.Open(dir.File("1.msg"), kReadWrite));
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.knownEnd(), 0u);
  EXPECT_EQ(f.FileLength(), 0u);
  EXPECT_TRUE(testing_support::FileExistsExactly(dir.File("1.msg")));
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(ReadFileBytes(dir.File("1.msg")).empty());

  // A directory that is not there: no file, no open object.
  EXPECT_FALSE(f.Open(dir.File("nowhere/1.msg"), kReadWrite));
  EXPECT_FALSE(f.IsOpen());
}

TEST(BufferedFileTest, AppendsReachTheDiskOncePerWindow) {
  TempDir dir;
  const std::string name = dir.File("2.msg");
  BufferedFile f(4000);
  ASSERT_TRUE(f.Open(name, kReadWrite));
  std::vector<uint8_t> expected(190, 0x11);
  ASSERT_TRUE(f.WriteBlock(expected.data(), 190));
  EXPECT_TRUE(ReadFileBytes(name).empty());
  for (uint32_t p = 190; p < 3999; ++p) {
    uint8_t b = static_cast<uint8_t>(p * 7);
    expected.push_back(b);
    ASSERT_TRUE(f.WriteBlock(&b, 1));
    if (p < 3998) {
      ASSERT_TRUE(ReadFileBytes(name).empty()) << p;
    }
  }
  // The byte at 3998 moved the position to 3999: 0-3998 went out together.
  EXPECT_EQ(ReadFileBytes(name), expected);
  EXPECT_EQ(f.windowStart(), 3999u);
  EXPECT_EQ(f.Position(), 3999u);
  uint8_t b = 0x5A;
  expected.push_back(b);
  ASSERT_TRUE(f.WriteBlock(&b, 1));
  EXPECT_EQ(ReadFileBytes(name).size(), 3999u);
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(name), expected);
}

TEST(BufferedFileTest, HeaderPatchedInPlaceWhileTextIsAppended) {
  TempDir dir;
  const std::string name = dir.File("3.msg");
  BufferedFile f(4000);
  ASSERT_TRUE(f.Open(name, kReadWrite));
  std::string expected(190, '\0');
  ASSERT_TRUE(Write(f, expected));
  std::string text;
  for (int i = 0; i < 50; ++i) text += "Line " + std::to_string(i) + "\r";
  text.resize(500, '.');
  ASSERT_TRUE(Write(f, text));
  expected += text;

  // Two header bytes at 166, while the window still starts at 0: no disk
  // access at all.
  ASSERT_TRUE(f.SeekTo(166));
  ASSERT_TRUE(Write(f, "\x01\x02"));
  expected[166] = '\x01';
  expected[167] = '\x02';
  EXPECT_EQ(f.windowStart(), 0u);
  EXPECT_TRUE(ReadFileBytes(name).empty());

  // Back to the end and on with the text, far past the first window.
  ASSERT_TRUE(f.SeekTo(static_cast<uint32_t>(expected.size())));
  for (int i = 0; i < 300; ++i) {
    std::string line = "More text " + std::to_string(i) + "\r";
    ASSERT_TRUE(Write(f, line));
    expected += line;
  }
  // Once the window has moved on, a header patch flushes it, reloads the
  // start of the file and changes the bytes there.
  ASSERT_GT(f.windowStart(), 0u);
  ASSERT_TRUE(f.SeekTo(166));
  ASSERT_TRUE(Write(f, "\x03\x04"));
  expected[166] = '\x03';
  expected[167] = '\x04';
  EXPECT_EQ(ReadFileBytes(name).size(), expected.size());  // the old window was flushed
  ASSERT_TRUE(f.SeekTo(160));
  EXPECT_EQ(Read(f, 10), expected.substr(160, 10));

  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(name), Bytes(expected));
}

TEST(BufferedFileTest, SeekingBackAndToTheEndKeepsTheFileContent) {
  TempDir dir;
  const std::string name = dir.File("8.msg");
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
  BufferedFile f(16);
  ASSERT_TRUE(f.Open(name, kReadWrite));
  ASSERT_TRUE(Write(f, text));
  // A look at an earlier field moves the window; nothing is loaded until it
  // is read or written. Straight back to the end and appending must leave
  // the bytes in between alone.
  ASSERT_TRUE(f.SeekTo(28));
  ASSERT_TRUE(f.SeekTo(40));
  ASSERT_TRUE(Write(f, "END"));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(name), Bytes(text + "END"));
}

TEST(BufferedFileTest, ReadsAtTheEndOfTheFile) {
  TempDir dir;
  const std::string name = dir.File("4.msg");
  WriteFileBytes(name, Bytes("0123456789"));
  BufferedFile f(4);
  ASSERT_TRUE(f.Open(name, kReadWrite));
  EXPECT_EQ(f.knownEnd(), 10u);

  ASSERT_TRUE(f.SeekTo(9));
  bool ok = false;
  EXPECT_EQ(Read(f, 1, &ok), "9");
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.Position(), 10u);

  ASSERT_TRUE(f.SeekTo(7));
  EXPECT_EQ(Read(f, 100, &ok), "789");  // stops at the end
  EXPECT_TRUE(ok);
  EXPECT_EQ(Read(f, 5, &ok), "");
  EXPECT_TRUE(ok);

  ASSERT_TRUE(f.SeekTo(0));
  EXPECT_EQ(Read(f, 10), "0123456789");  // across several windows
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(name), Bytes("0123456789"));  // reading writes nothing
}

TEST(BufferedFileTest, ClosedObjectTransfersNothing) {
  TempDir dir;
  BufferedFile f(16);
  char byte = 'x';
  uint16_t got = 7;
  EXPECT_FALSE(f.SeekTo(3));
  EXPECT_FALSE(f.WriteBlock(&byte, 1));
  EXPECT_FALSE(f.ReadBlock(&byte, 1, got));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(byte, 'x');
  EXPECT_FALSE(f.Close());
}

TEST(BufferedFileTest, OpenOnAnOpenObjectClosesThePreviousFile) {
  TempDir dir;
  BufferedFile f(4000);
  ASSERT_TRUE(f.Open(dir.File("a.msg"), kReadWrite));
  ASSERT_TRUE(Write(f, "first file"));
  ASSERT_TRUE(f.Open(dir.File("b.msg"), kReadWrite));
  EXPECT_EQ(ReadFileBytes(dir.File("a.msg")), Bytes("first file"));
  EXPECT_EQ(f.Position(), 0u);
  ASSERT_TRUE(Write(f, "second"));
  // Going out of scope writes what is pending.
  {
    BufferedFile g(8);
    ASSERT_TRUE(g.Open(dir.File("c.msg"), kReadWrite));
    ASSERT_TRUE(Write(g, "abc"));
  }
  EXPECT_EQ(ReadFileBytes(dir.File("c.msg")), Bytes("abc"));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(dir.File("b.msg")), Bytes("second"));
}

TEST(BufferedFileTest, BytesThatCannotBeWrittenStayInTheWindow) {
  TempDir dir;
  const std::string name = dir.File("5.msg");
  WriteFileBytes(name, std::vector<uint8_t>(100, 'a'));
  BufferedFile f(4000);
  ASSERT_TRUE(f.Open(name, kReadOnly));
  ASSERT_TRUE(Write(f, "XYZ"));
  // Moving the window needs a flush, which the read-only file refuses: the
  // window stays, with the bytes, and the failure shows.
  EXPECT_FALSE(f.SeekTo(9000));
  EXPECT_TRUE(f.dirty());
  EXPECT_EQ(f.lastCode(), 6);  // the write's code, for the caller to answer
  // Another file's steps that succeed leave this file's code alone.
  BufferedFile g(16);
  ASSERT_TRUE(g.Open(dir.File("6.msg"), kReadWrite));
  ASSERT_TRUE(Write(g, "ok") && g.Sync());
  EXPECT_EQ(g.lastCode(), 0);
  EXPECT_EQ(f.lastCode(), 6);
  EXPECT_FALSE(f.Refill());
  ASSERT_TRUE(f.SeekTo(0));
  EXPECT_EQ(Read(f, 5), "XYZaa");
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(f.lastCode(), 6);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(ReadFileBytes(name), std::vector<uint8_t>(100, 'a'));
}

TEST(BufferedFileTest, UnnamedFileIsUnseenUntilLinkedAndAbandonedLeavesNothing) {
  TempDir dir;
  BufferedFile f(16);
  ASSERT_TRUE(f.OpenUnnamed(dir.path()));
  ASSERT_TRUE(Write(f, "header.."));
  ASSERT_TRUE(f.SeekTo(8));
  ASSERT_TRUE(Write(f, std::string(40, 't')));
  ASSERT_TRUE(f.SeekTo(0));
  ASSERT_TRUE(Write(f, "HEADER"));
  EXPECT_TRUE(testing_support::ListDirectory(dir.path()).empty());
  ASSERT_TRUE(f.Sync());
  EXPECT_FALSE(f.dirty());
  ASSERT_EQ(0, f.LinkUnnamed(dir.File("1.msg")));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Bytes("HEADER.." + std::string(40, 't')), ReadFileBytes(dir.File("1.msg")));

  ASSERT_TRUE(f.OpenUnnamed(dir.path()));
  ASSERT_TRUE(Write(f, std::string(40, 'x')));
  f.Abandon();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.Sync());
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, testing_support::ListDirectory(dir.path()));
}

TEST(BufferedFileTest, FileCutShortByAnotherProgramNeverHangs) {
  TempDir dir;
  const std::string name = dir.File("6.msg");
  WriteFileBytes(name, std::vector<uint8_t>(100, 'a'));
  BufferedFile f(4000);
  ASSERT_TRUE(f.Open(name, kReadWrite));
  WriteFileBytes(name, {});
  ASSERT_TRUE(f.SeekTo(50));
  bool ok = false;
  EXPECT_EQ(Read(f, 10, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Write(f, "abc"));

  BufferedFile none(0);
  ASSERT_TRUE(none.Open(dir.File("7.msg"), kReadWrite));
  EXPECT_FALSE(Write(none, "abc"));
}

// Random seeks, reads, writes and flushes against a plain byte vector: the
// bytes read, the position and the file after every flush and after Close
// must match, whatever the window size.
TEST(BufferedFileTest, MatchesAPlainByteModel) {
  for (uint16_t windowSize : std::vector<uint16_t>{1, 2, 16, 61, 4000}) {
    SCOPED_TRACE(windowSize);
    TempDir dir;
    const std::string name = dir.File("model.msg");
    std::vector<uint8_t> model(37, 'o');
    WriteFileBytes(name, model);
    std::mt19937 random(windowSize);
    auto below = [&random](uint32_t n) {
      return static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, n - 1)(random));
    };
    BufferedFile f(windowSize);
    ASSERT_TRUE(f.Open(name, kReadWrite));
    uint32_t position = 0;
    const uint32_t maxCount = 2u * windowSize + 5u;
    for (int step = 0; step < 3000; ++step) {
      switch (below(8)) {
        case 0:
        case 1: {
          uint32_t size = static_cast<uint32_t>(model.size());
          // Mostly the end (appending), else anywhere inside.
          position = below(3) == 0 ? size : below(size + 1);
          ASSERT_TRUE(f.SeekTo(position));
          break;
        }
        case 2:
        case 3:
        case 4: {
          uint32_t count = 1 + below(std::min(maxCount, 300u));
          std::vector<uint8_t> data(count);
          for (uint8_t& b : data) b = static_cast<uint8_t>(below(256));
          ASSERT_TRUE(f.WriteBlock(data.data(), static_cast<uint16_t>(count))) << step;
          if (model.size() < position + count) model.resize(position + count);
          std::copy(data.begin(), data.end(), model.begin() + position);
          position += count;
          break;
        }
        case 5:
        case 6: {
          uint32_t count = 1 + below(std::min(maxCount, 300u));
          std::vector<uint8_t> data(count, 0xEE);
          uint16_t got = 0;
          ASSERT_TRUE(f.ReadBlock(data.data(), static_cast<uint16_t>(count), got)) << step;
          uint32_t expectedGot =
              std::min<uint32_t>(count, static_cast<uint32_t>(model.size()) - position);
          ASSERT_EQ(got, expectedGot) << step;
          ASSERT_TRUE(std::equal(data.begin(), data.begin() + got, model.begin() + position))
              << step;
          position += got;
          break;
        }
        case 7:
          ASSERT_TRUE(f.Flush());
          ASSERT_EQ(ReadFileBytes(name), model) << step;
          break;
      }
      ASSERT_EQ(f.Position(), position) << step;
    }
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ReadFileBytes(name), model);
  }
}

}  // namespace
}  // namespace tarvo
