#include "platform/terminal_output.h"

#include <string>

#include <curses.h>
#include <term.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

std::string* tputsOut = nullptr;
int AppendChar(int c) {
  tputsOut->push_back(static_cast<char>(c));
  return c;
}

// What ncurses' own tputs writes for a string, with no terminal set up (so
// no pad characters), the way the console's strings were expanded before.
std::string ByTputs(const char* s) {
  std::string out;
  tputsOut = &out;
  tputs(s, 1, AppendChar);
  tputsOut = nullptr;
  return out;
}

// The padding of terminfo strings goes, everything else stays, byte for
// byte as tputs gives it: real capabilities of padded terminals and the
// odd shapes of a "$".
TEST(TerminfoStringTest, PaddingGoesAsTputsTakesItOut) {
  const char* const cases[] = {
      "\x1b[m",              // xterm's sgr0: nothing to take out
      "\x1b[K$<3>",          // vt100's el
      "\x1b[m\x0f$<2>",      // vt100's sgr0
      "\x1b[1m$<2>",         // vt100's bold
      "$<2.5*/>\x1b[H",      // proportional, mandatory, tenths
      "a$<5/>b$<.3>c",       // a delay in the middle
      "$",                   // a dollar at the end
      "$$x",                 // dollars not followed by "<"
      "$<",                  // an opening with nothing after it
      "$<x>",                // no number: stays
      "$<5",                 // no closing: stays
      "$<5x>y",              // a stray character after the number
      "\x1b[%p1%dm",         // unexpanded parameters are text
      "",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(ByTputs(c), ExpandTerminfoString(c));
  }
  EXPECT_EQ("\x1b[K", ExpandTerminfoString("\x1b[K$<3>"));
  EXPECT_EQ("", ExpandTerminfoString(nullptr));
  EXPECT_EQ("", ExpandTerminfoString(reinterpret_cast<const char*>(-1)));
}

}  // namespace
}  // namespace platform
