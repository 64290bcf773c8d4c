#include "msgarea/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo {
namespace {

using namespace std::string_literals;

enum Rule { kPlain, kSoftCloses, kKeepBlanks, kTakesEnd, kOutlasts };

LineRules RulesFor(Rule rule, size_t maxLength) {
  LineRules rules;
  rules.maxLength = maxLength;
  rules.softEndClosesLine = rule == kSoftCloses;
  rules.keepBlanksOfEndedLine = rule == kKeepBlanks;
  rules.fullLineTakesItsEnd = rule == kTakesEnd;
  rules.continuationOutlastsBlank = rule == kOutlasts;
  return rules;
}

// Every line until the text ends, with "+" after a line left open.
std::vector<std::string> Lines(const std::string& text, size_t maxLength, Rule rule) {
  StringTextSource source(text, 0);
  bool lineOpen = false;
  std::vector<std::string> lines;
  for (int guard = 0; guard < 30 && !source.AtEnd(); ++guard) {
    std::string line = ReadWrappedLine(source, RulesFor(rule, maxLength), lineOpen);
    lines.push_back(line + (lineOpen ? "+" : ""));
  }
  return lines;
}

TEST(LineReaderTest, WrapsAtBlanksAndCutsLongWords) {
  struct Case {
    std::string text;
    size_t maxLength;
    std::vector<std::string> lines;
  } cases[] = {
      {"Hello wonderful world\r", 10, {"Hello+", "wonderful+", "world"}},
      {"a\nb\0c\r"s, 79, {"abc"}},
      {"trailing   \r", 79, {"trailing"}},
      {"abcdefghijkl\r", 5, {"abcde+", "", "fghij+", "kl"}},
      // A continuation that cannot be cut at a blank starts again fresh;
      // a word too long for a fresh line is cut.
      {"abc defghijklmnop\r", 5, {"abc+", "", "defgh+", "", "ijklm+", "nop"}},
      {"soft\x8Dwrapped\r", 79, {"soft+", "wrapped"}},
      {"no end", 79, {"no end+"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.text, c.maxLength, kPlain), c.lines) << c.text;
  }
}

TEST(LineReaderTest, EachRuleChangesWhatItSays) {
  struct Case {
    Rule rule;
    std::string text;
    size_t maxLength;
    std::vector<std::string> plain;
    std::vector<std::string> withRule;
  } cases[] = {
      {kSoftCloses, "ab\x8D cd\r", 79, {"ab+", "cd"}, {"ab", " cd"}},
      {kKeepBlanks, "ab  \rcd ef gh\r", 5, {"ab", "cd+", "ef+", "gh"}, {"ab  ", "cd+", "ef+", "gh"}},
      {kTakesEnd, "abcd\r", 4, {"abcd+", ""}, {"abcd"}},
      {kTakesEnd, "abcd\n\r", 4, {"abcd+", ""}, {"abcd"}},
      {kOutlasts, "abcd efghij\r", 4, {"abcd+", "efgh+", "ij"},
       {"abcd+", "", "+", "", "efgh+", "ij"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.text, c.maxLength, kPlain), c.plain) << c.text;
    EXPECT_EQ(Lines(c.text, c.maxLength, c.rule), c.withRule) << c.text;
  }
}

}  // namespace
}  // namespace tarvo
