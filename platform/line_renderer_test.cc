#include "platform/line_renderer.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/console.h"

namespace platform {
namespace {

struct Fixture {
  Screen screen;
  Console console{&screen};
  std::string out;
  LineRenderer renderer;
  explicit Fixture(const TerminalStrings* terminal = nullptr)
      : renderer(&screen, [this](std::string_view s) { out.append(s); }, terminal) {
    console.SetObserver(&renderer);
  }
};

TEST(LineRendererTest, TranscriptShowsEachRowOnceInItsFinalState) {
  Fixture f;
  f.console.ClearScreen();
  // A panel drawn by positioning, then written into, then text below it.
  f.console.GotoXY(1, 1);
  f.console.Write("\xDA\xC4\xBF");
  f.console.GotoXY(1, 2);
  f.console.Write("\xC0\xC4\xD9");
  f.screen.SetAttr(4, 2, 8);
  f.console.GotoXY(2, 1);
  f.console.Write("T");
  f.console.GotoXY(1, 4);
  f.console.Write("Reading X ...");
  EXPECT_EQ(f.out, "");
  f.console.WriteLine(" Finished.");
  EXPECT_EQ(f.out, "\xE2\x94\x8CT\xE2\x94\x90\n\xE2\x94\x94\xE2\x94\x80\xE2\x94\x98\n\n"
                   "Reading X ... Finished.\n");
  f.console.Write("partial ");
  f.renderer.Finish();
  EXPECT_EQ(f.out.substr(f.out.size() - 8), "partial\n");
}

TEST(LineRendererTest, TranscriptKeepsRowsThatScrollAway) {
  Fixture f;
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    f.console.WriteLine("line " + std::to_string(i));
    expected += "line " + std::to_string(i) + "\n";
  }
  f.console.WriteLine();
  f.renderer.Finish();
  EXPECT_EQ(f.out, expected + "\n");
}

TEST(LineRendererTest, TranscriptKeepsTheLinesTheConsoleWrapped) {
  Fixture f;
  f.console.WriteLine(std::string(85, 'x'));
  // Exactly a row's width and a line end: one line, no empty one after it.
  f.console.WriteLine(std::string(80, 'y'));
  // A long progress line whose result word crosses column 80 at a blank.
  const std::string path = "Creating /home/fido/reports/" + std::string(40, 'p') + "/OUT.TXT";
  f.console.Write(path + " (Report File) ...");
  f.console.WriteLine(" ERROR!");
  // Text that wraps from the bottom row, scrolling as it goes.
  for (int i = 0; i < 24; ++i) f.console.WriteLine("fill");
  f.console.WriteLine(std::string(170, 'z'));
  // Rows drawn by positioning stay rows, also when they fill the width.
  f.console.ClearScreen();
  f.console.GotoXY(1, 1);
  f.console.Write(std::string(80, '-'));
  f.console.GotoXY(1, 2);
  f.console.Write("below");
  f.renderer.Finish();
  std::string fill;
  for (int i = 0; i < 24; ++i) fill += "fill\n";
  EXPECT_EQ(f.out, std::string(85, 'x') + "\n" + std::string(80, 'y') + "\n" + path +
                       " (Report File) ... ERROR!\n" + fill + std::string(170, 'z') + "\n" +
                       std::string(80, '-') + "below\n");
}

TEST(LineRendererTest, TranscriptRowsOfANarrowWindowStayRows) {
  Fixture f;
  f.console.Window(1, 1, 40, 25);
  f.console.WriteLine(std::string(45, 'x'));
  f.renderer.Finish();
  EXPECT_EQ(f.out, std::string(40, 'x') + "\nxxxxx\n");
}

// Control strings that show themselves.
TerminalStrings Marked(int width, bool wrapsAtLastColumn = false) {
  TerminalStrings t;
  for (int i = 0; i < 256; ++i) t.attribute[static_cast<size_t>(i)] = "<" + std::to_string(i) + ">";
  t.reset = "<R>";
  t.clearToEol = "<E>";
  t.toColumn[1] = "\r";
  for (int c = 2; c <= kScreenColumns; ++c) {
    t.toColumn[static_cast<size_t>(c)] = "<@" + std::to_string(c) + ">";
  }
  t.width = width;
  t.wrapsAtLastColumn = wrapsAtLastColumn;
  return t;
}

TEST(LineRendererTest, TerminalGetsColoursAndEachChangedCellOnce) {
  const TerminalStrings t = Marked(80);
  Fixture f(&t);
  f.console.SetTextAttr(0x3F);
  f.console.Write("ab");
  f.console.SetTextAttr(0x07);
  f.console.Write(" c ");
  EXPECT_EQ(f.out, "<R><E><63>ab<7> c");
  f.out.clear();
  // One cell changed behind the cursor: only that cell goes out.
  f.screen.SetCell(2, 1, 'B', 0x3F);
  f.console.Write("");
  EXPECT_EQ(f.out, "<@2><63>B");
  f.out.clear();
  f.console.WriteLine();
  f.console.SetTextAttr(0x10);  // a blank on blue still shows
  f.console.Write(" ");
  f.renderer.Finish();
  EXPECT_EQ(f.out, "<R>\n<R><E><16> <R>\n<R>");
}

TEST(LineRendererTest, TerminalRowsAreClippedAtItsWidth) {
  const TerminalStrings t = Marked(60);
  Fixture f(&t);
  // A box edge drawn a character at a time, as the banner is.
  for (int i = 0; i < 78; ++i) f.console.Write("-");
  f.console.WriteLine();
  f.renderer.Finish();
  EXPECT_EQ(f.out, "<R><E>" + std::string(60, '-') + "<R>\n<R>");

  // Without the delayed wrap the last column is left alone.
  const TerminalStrings eager = Marked(60, true);
  Fixture g(&eager);
  g.console.WriteLine(std::string(70, '='));
  g.renderer.Finish();
  EXPECT_EQ(g.out, "<R><E>" + std::string(59, '=') + "<R>\n<R>");
}

TEST(LineRendererTest, TerminalLineThatShrinksIsClearedBehindIt) {
  const TerminalStrings t = Marked(80);
  Fixture f(&t);
  f.console.Write("Reading ...");
  f.out.clear();
  f.console.Write("\b\b\b   \b\b\b");
  EXPECT_EQ(f.out, "<@8><R><E>");  // from the blank after "Reading"
  f.out.clear();
  f.console.WriteLine("done");
  EXPECT_EQ(f.out, " done<R>\n");
}

}  // namespace
}  // namespace platform
