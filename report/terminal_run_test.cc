// The built tarvo on a pseudo-terminal: the bytes it writes there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::CopyFile;
using testing_support::RunProgram;
using testing_support::RunProgramOnTerminal;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::SourceDir;
using testing_support::TempDir;

// The lines of terminal output with the control sequences taken out, as
// counts of the glyphs written on each (a cell written twice counts twice).
std::vector<size_t> GlyphsPerLine(const std::string& bytes) {
  std::vector<size_t> lines(1, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      // CSI: parameters up to a final byte; otherwise one more byte (two
      // for a character set designation).
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i += 2;
        while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
      } else if (i + 1 < bytes.size() && bytes[i + 1] == '(') {
        i += 2;
      } else {
        ++i;
      }
    } else if (c == '\n') {
      lines.push_back(0);
    } else if (c >= 0x20 && (c & 0xC0) != 0x80) {
      ++lines.back();
    }
  }
  return lines;
}

// Code points of a UTF-8 text.
size_t Glyphs(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

TEST(TerminalRunTest, NarrowTerminalGetsEachCellOnceClippedAtItsWidth) {
  TempDir dir;
  const std::string example = SourceDir() + "/examples/net250/";
  for (const char* name : {"NET250.CFG", "NODELIST.122", "NODELIST.351", "TOP.TXT", "BOTTOM.TXT"}) {
    CopyFile(example + name, dir.File(name));
  }
  SetFileTime(dir.File("NODELIST.122"), 2014, 5, 2);
  SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
  const RunResult plain = RunProgram(BinDir() + "/tarvo", {"NET250.CFG"}, dir.path());
  ASSERT_EQ(0, plain.exitCode);
  const RunResult r = RunProgramOnTerminal(BinDir() + "/tarvo", {"NET250.CFG"}, dir.path(), 60, 20);
  ASSERT_EQ(0, r.exitCode) << r.out;

  // The banner's top edge once, never wrapped down the scrollback.
  const std::string corner = "\xE2\x94\x8C";
  EXPECT_EQ(r.out.find(corner), r.out.rfind(corner));
  // Every line holds at most 60 glyphs, and all of them together are the
  // transcript's lines cut at 60 columns: each cell went out once.
  size_t written = 0;
  for (size_t n : GlyphsPerLine(r.out)) {
    EXPECT_LE(n, 60u);
    written += n;
  }
  size_t expected = 0;
  size_t start = 0;
  while (start < plain.out.size()) {
    const size_t end = plain.out.find('\n', start);
    expected += std::min<size_t>(Glyphs(plain.out.substr(start, end - start)), 60);
    start = end + 1;
  }
  EXPECT_EQ(expected, written);
  EXPECT_LT(r.out.size(), 4000u) << "bytes written";

  // Plain text is in the terminal's own colours (never set to light grey
  // on black); the banner keeps its cyan.
  EXPECT_EQ(std::string::npos, r.out.find("\x1b[37m"));
  EXPECT_EQ(std::string::npos, r.out.find("\x1b[40m"));
  EXPECT_NE(std::string::npos, r.out.find("\x1b[46m"));
  EXPECT_NE(std::string::npos, r.out.find("Reading NET250.CFG (Config File) ... Finished."));
}

// The example's files in a directory of their own, dated as the run needs.
void CopyExample(const TempDir& dir) {
  const std::string example = SourceDir() + "/examples/net250/";
  for (const char* name : {"NET250.CFG", "NODELIST.122", "NODELIST.351", "TOP.TXT", "BOTTOM.TXT"}) {
    CopyFile(example + name, dir.File(name));
  }
  SetFileTime(dir.File("NODELIST.122"), 2014, 5, 2);
  SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
}

TEST(TerminalRunTest, NoColorLeavesTheColoursToTheTerminal) {
  TempDir dir;
  CopyExample(dir);
  const RunResult r = RunProgramOnTerminal(BinDir() + "/tarvo", {"NET250.CFG"}, dir.path(), 80, 25,
                                           "xterm-256color", {"NO_COLOR=1"});
  ASSERT_EQ(0, r.exitCode) << r.out;
  // No SGR sequence sets a colour; the banner's bright white is bold.
  EXPECT_EQ(testing_support::ColourSettings(r.out), std::vector<std::string>{});
  EXPECT_NE(std::string::npos, r.out.find("\x1b[1m"));
  EXPECT_NE(std::string::npos, r.out.find("Reading NET250.CFG (Config File) ... Finished."));
  // An empty NO_COLOR asks for nothing.
  const RunResult coloured = RunProgramOnTerminal(BinDir() + "/tarvo", {"NET250.CFG"}, dir.path(),
                                                  80, 25, "xterm-256color", {"NO_COLOR="});
  EXPECT_NE(std::string::npos, coloured.out.find("\x1b[46m"));
}

}  // namespace
}  // namespace tarvo
