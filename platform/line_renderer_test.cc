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

TEST(LineRendererTest, TranscriptWrapsLongTextAsTheGridDoes) {
  Fixture f;
  f.console.WriteLine(std::string(85, 'x'));
  f.renderer.Finish();
  EXPECT_EQ(f.out, std::string(80, 'x') + "\nxxxxx\n");
}

TEST(LineRendererTest, TerminalGetsColoursAndSeesTheRowGrow) {
  TerminalStrings t;
  for (int i = 0; i < 256; ++i) t.attribute[static_cast<size_t>(i)] = "<" + std::to_string(i) + ">";
  t.reset = "<R>";
  t.clearToEol = "<E>";
  Fixture f(&t);
  f.console.SetTextAttr(0x3F);
  f.console.Write("ab");
  f.console.SetTextAttr(0x07);
  f.console.Write(" c ");
  EXPECT_EQ(f.out, "\r<63>ab<R><E>\r<63>ab<7> c<R><E>");
  f.out.clear();
  f.console.WriteLine();
  f.console.SetTextAttr(0x10);  // a blank on blue still shows
  f.console.Write(" ");
  f.renderer.Finish();
  EXPECT_EQ(f.out, "\r<63>ab<7> c<R><E>\n\r<16> <R><E>\r<16> <R><E>\n<R>");
}

}  // namespace
}  // namespace platform
