#include "report/text_file.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/platform_test_util.h"
#include "report/editions/edition_order.h"
#include "report/editions/nodelist_crc.h"
#include "testing/plain_reading_test_util.h"

namespace tarvo {
namespace {

std::vector<std::string> ReadAll(const std::string& path) {
  TextFileReader r;
  EXPECT_EQ(r.Open(path), 0);
  std::vector<std::string> lines;
  std::string line;
  bool got = false;
  while (r.ReadLine(&line, &got) == 0 && got) lines.push_back(line);
  EXPECT_EQ(r.Close(), 0);
  return lines;
}

TEST(TextFileReaderTest, LinesEndAtCrLfOrCrLf) {
  testing_support::TempDir dir;
  const std::string path = dir.File("t.txt");
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r\r\nc", {"a", "b", "", "c"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\n\x1A" "b\r\n", {"a"}},
      {"a\x1A" "b", {"a"}},
      {"", {}},
      {std::string(300, 'x') + "\ny", {std::string(255, 'x'), "y"}},
  };
  for (const Case& c : cases) {
    testing_support::WriteFileText(path, c.bytes);
    EXPECT_EQ(ReadAll(path), c.lines) << c.bytes;
  }
}

TEST(TextFileReaderTest, LinesAcrossTheReadBuffer) {
  testing_support::TempDir dir;
  const std::string path = dir.File("t.txt");
  constexpr size_t kBlock = 65536;  // the reader's buffer
  const std::string x(kBlock - 1, 'x');
  const std::string cut(255, 'x');
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {x + "\r\nnext\r\n", {cut, "next"}},  // CR ends one block, LF starts the next
      {x + "\rnext", {cut, "next"}},
      {x + "x\nnext", {cut, "next"}},        // the line end starts the next block
      {x + "x", {cut}},
      {"a\n" + x + "yz\n\n", {"a", cut, ""}},
      {"a\n" + x + x + "\x1A" "b\n", {"a", cut}},  // Ctrl-Z in a later block
      {std::string(kBlock - 2, '\n') + "\r\nlast", {}},
  };
  cases[6].lines.assign(kBlock - 1, "");
  cases[6].lines.push_back("last");
  for (const Case& c : cases) {
    testing_support::WriteFileText(path, c.bytes);
    EXPECT_EQ(ReadAll(path), c.lines) << c.bytes.size();
  }
}

// Lines of random lengths (some over 255, some over a whole block), some
// beginning with Host or Zone and some with near misses; seeds 1-3 end every
// line with CR LF, LF or CR, the others mix them.
std::string RandomLines(uint32_t seed) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  const char* const starts[] = {"Host,", "Zone,", "xHost,", "Hos", "", ",Zone", "Zone"};
  uint32_t r = seed;
  auto next = [&r](uint32_t n) {
    r = r * 1103515245u + 12345u;
    return (r >> 16) % n;
  };
  std::string bytes;
  while (bytes.size() < 200000) {
    bytes += starts[next(7)];
    const uint32_t length = next(40) == 0 ? 300 + next(20000) : 1 + next(60);
    for (uint32_t i = 0; i < length; ++i) bytes += next(30) == 0 ? 'H' : 'a';
    if (next(40) == 0) bytes += "Host";
    bytes += ends[seed <= 3 ? seed - 1 : next(3)];
  }
  return bytes;
}

bool StartsWithHostOrZone(const std::string& line) {
  return line.rfind("Host", 0) == 0 || line.rfind("Zone", 0) == 0;
}

// Skipping must find exactly the lines a full read finds, whatever the line
// ends, line lengths and block edges (blocks of the reader's size, and of
// one byte up), and answer no line a full read does not (the files hold no
// empty lines, so an empty one would be made up).
TEST(TextFileReaderTest, SkippingFindsEveryLineWithThePrefixes) {
  testing_support::TempDir dir;
  const std::string path = dir.File("t.txt");
  constexpr size_t kBlock = TextFileReader::kBlockSize;
  // Block edges inside a CR LF, inside a prefix, and right before one.
  const std::vector<std::string> fixed = {
      std::string(kBlock - 1, 'a') + "\r\nHost,1\r\nZone,2\r\n",
      std::string(kBlock - 2, 'a') + "\nHost,1\nHost,2\n",
      std::string(kBlock - 1, 'a') + "\nHost,1\rHost,2\r",
      "Zone,1\n" + std::string(kBlock, 'a') + "\r\nb\nZone,3",
      "Host,0\r\na\tHost,1\r\n\x0bZone\r\nZone\x1AHost,2\r\n",
  };
  for (uint32_t seed = 1; seed <= 6 + fixed.size(); ++seed) {
    const std::string bytes = seed > 6 ? fixed[seed - 7] : RandomLines(seed);
    testing_support::WriteFileText(path, bytes);

    std::vector<std::string> expected;
    for (const std::string& line : ReadAll(path)) {
      if (StartsWithHostOrZone(line)) expected.push_back(line);
    }
    for (size_t block : {size_t{1}, size_t{3}, size_t{64}, kBlock}) {
      TextFileReader reader(block);
      if (block == kBlock) {
        ASSERT_EQ(reader.Open(path), 0);
      } else {
        reader.Open(std::make_unique<plain_reading::MemorySource>(bytes));
      }
      std::vector<std::string> found;
      std::string line;
      bool got = true;
      while (got) {
        ASSERT_EQ(reader.SkipToLineStarting("Host", "Zone"), 0);
        ASSERT_EQ(reader.ReadLine(&line, &got), 0);
        if (got) {
          EXPECT_FALSE(line.empty()) << "seed " << seed << " block " << block;
        }
        if (got && StartsWithHostOrZone(line)) found.push_back(line);
      }
      EXPECT_EQ(found, expected) << "seed " << seed << " block " << block;
    }
    EXPECT_GE(expected.size(), seed > 6 ? 2u : 20u);
  }
}

// The sum of a text after its first line, line by line as the nodediff
// reading takes it: what the block-wise sum must come to.
uint16_t LineByLineSum(const std::string& path) {
  TextFileReader r;
  EXPECT_EQ(r.Open(path), 0);
  uint16_t crc = 0;
  const CrcChain chain{&crc, nullptr};
  std::string_view line;
  bool got = false;
  EXPECT_EQ(r.ReadLine(&line, &got), 0);
  while (got) EXPECT_EQ(r.ReadLine(&line, &got, &chain), 0);
  return crc;
}

// count lines of a node entry, each ending in end.
std::string Lines(int count, const std::string& end) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += ",1" + std::to_string(i) + ",Some_BBS" + end;
  return lines;
}

TEST(TextSumTest, SumsEveryLineWithCrLfHoweverTheBlocksCutIt) {
  testing_support::TempDir dir;
  const std::string path = dir.File("t.txt");
  const std::string first = ";A Nodelist -- Day number 001 : 12345";
  const std::string texts[] = {
      first + "\r\nZone,1\r\n,2,x\r\n",
      first + "\nZone,1\n,2,x\n",           // LF alone, as editors here write
      first + "\rZone,1\r\r\n,2,x",         // CR alone, an empty line, no last end
      first + "\r\nZone,1\r\n\x1A,2,x\r\n",  // nothing counts after a Ctrl-Z
      first + "\r\nZone,1\x1A",
      first,
      first + "\r\n" + std::string(300, 'x') + "\r\n\n\r",
      // Long runs of CR LF lines with a lone end and a Ctrl-Z among them.
      first + "\r\n" + Lines(40, "\r\n") + "Zone,3\n" + Lines(40, "\r\n") + "\r" +
          Lines(3, "\r\n") + "x\x1A" + Lines(3, "\r\n"),
  };
  for (const std::string& text : texts) {
    testing_support::WriteFileText(path, text);
    const uint16_t expected = LineByLineSum(path);
    for (const size_t block : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 33, 64, 4096}) {
      // Taken three ways: every line read, the lines passed over by the
      // search, or the whole read unseen.
      for (int way = 0; way < 3; ++way) {
        TextFileReader r(block);
        ASSERT_EQ(r.Open(path), 0);
        r.SumWhole();
        std::string_view line;
        bool got = true;
        if (way == 0) {
          while (got) ASSERT_EQ(r.ReadLine(&line, &got), 0);
        } else if (way == 1) {
          ASSERT_EQ(r.SkipToLineStarting("Q"), 0);
          ASSERT_EQ(r.ReadRest(), 0);
        } else {
          ASSERT_EQ(r.ReadRest(), 0);
        }
        EXPECT_EQ(r.sum()->crc(), expected) << text << " block " << block << " way " << way;
        EXPECT_EQ(r.sum()->firstLine(), std::string(FirstLineOf(text)).substr(0, 255)) << text;
      }
    }
  }
  // A first line that names no CRC: nothing is summed, and it says so.
  testing_support::WriteFileText(path, ";A list\r\nZone,1\r\n");
  TextFileReader r(4);
  ASSERT_EQ(r.Open(path), 0);
  r.SumWhole();
  ASSERT_EQ(r.ReadRest(), 0);
  uint16_t stated = 0;
  EXPECT_FALSE(r.sum()->NamesCrc(&stated));
  EXPECT_EQ(r.sum()->crc(), 0);
}

TEST(TextSumTest, RealEditionsSumToTheCrcOfTheirFirstLine) {
  for (const char* name : {"tqwnet/tqwnet.030", "fidonet/NODELIST.122", "fsxnet/FSXNET.135",
                           "odd/net5020.ndl"}) {
    TextFileReader r;
    ASSERT_EQ(r.Open(testing_support::TestDataDir() + "/nodelists/" + name), 0);
    r.SumWhole();
    ASSERT_EQ(r.ReadRest(), 0);
    uint16_t stated = 0;
    ASSERT_TRUE(EditionCrcOf(r.sum()->firstLine(), &stated)) << name;
    EXPECT_EQ(r.sum()->crc(), stated) << name;
  }
}

TEST(TextFileWriterTest, WritesCrLfLines) {
  testing_support::TempDir dir;
  TextFileWriter w;
  ASSERT_EQ(w.Create(dir.File("out.txt")), 0);
  EXPECT_EQ(w.WriteLine("one"), 0);
  EXPECT_EQ(w.WriteLine(""), 0);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(testing_support::ReadFileText(dir.File("out.txt")), "one\r\n\r\n");
}

}  // namespace
}  // namespace tarvo
