#include "report/text_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_support.h"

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
