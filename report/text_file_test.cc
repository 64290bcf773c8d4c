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

TEST(TextFileReaderTest, CrLfSplitAcrossTheReadBufferIsOneLineEnd) {
  testing_support::TempDir dir;
  const std::string path = dir.File("t.txt");
  testing_support::WriteFileText(path, std::string(65535, 'x') + "\r\nnext\r\n");
  const std::vector<std::string> lines = ReadAll(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "next");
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
