/*
 * Feeds scripted keys to FieldModel and compares the outcome, text, cursor and redraw position
 * after each one. The steps of a case share one model, so each expectation builds on the steps
 * before it. The colour code test calls InsertColorCode directly and checks lengths around the two
 * limits.
 */
#include "tui/field_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

using Outcome = FieldModel::Outcome;
using platform::Key;

// The model alone, no console: what each key leaves, what it asks of the
// editor around it, and the first position the view has to redraw.
TEST(FieldModelTest, KeysChangeTextAndCursorAndSayWhatTheViewRedraws) {
  struct Step {
    Key key;
    Outcome outcome;
    const char* text;
    int pos;
    int changedFrom;
  };
  struct Case {
    const char* name;
    EditorOptions options;
    const char* entry;
    uint8_t maxLen;
    std::vector<Step> steps;
  };
  EditorOptions upper;
  // The tab and carriage return in the paste are dropped, so the latter does not act as Enter.
  // Five letters fill maxLen, and "f" and "g" are refused.
  upper.upperCase = true;
  EditorOptions number;
  number.numericOnly = true;
  number.minValue = 1;
  // maxLen 3 lets "420" be typed, but it exceeds 99, so Enter restores "42" and the cursor drops
  // from 4 to 3.
  number.maxValue = 99;
  const Case cases[] = {
      {"editing keys",
       {},
       "abc",
       6,
       {{Key::Extended(platform::kScanEnd), Outcome::kEditing, "abc", 4, 1},  // the first draw
        {Key::Char('d'), Outcome::kEditing, "abcd", 5, 4},
        {Key::Extended(platform::kScanHome), Outcome::kEditing, "abcd", 1, 0},
        {Key::Extended(platform::kScanDel), Outcome::kEditing, "bcd", 1, 1},
        {Key::Extended(platform::kScanF1), Outcome::kHelp, "bcd", 1, 0},
        {Key::Char(0x10), Outcome::kColorCode, "bcd", 1, 0},
        {Key::Extended(platform::kScanRight), Outcome::kEditing, "bcd", 2, 0},
        {Key::Char(platform::kKeyBackspace), Outcome::kEditing, "cd", 1, 1},
        {Key::Char(platform::kKeyEsc), Outcome::kEscaped, "abc", 1, 0}}},
      {"a paste typed by the field's rules",
       upper,
       "",
       5,
       {{Key::Paste("ab\tc\rdefg"), Outcome::kEditing, "ABCDE", 6, 1},
        {Key::Char(platform::kKeyEnter), Outcome::kAccepted, "ABCDE", 6, 0}}},
      {"a number out of range goes back",
       number,
       "42",
       3,
       {{Key::Extended(platform::kScanEnd), Outcome::kEditing, "42", 3, 1},
        {Key::Char('x'), Outcome::kEditing, "42", 3, 0},
        {Key::Char('0'), Outcome::kEditing, "420", 4, 3},
        {Key::Char(platform::kKeyEnter), Outcome::kAccepted, "42", 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model refers to c.options, which the cases array keeps alive throughout the loop.
    FieldModel model(c.options, c.entry, c.maxLen);
    for (const Step& step : c.steps) {
      EXPECT_EQ(model.Apply(step.key), step.outcome);
      EXPECT_EQ(model.text(), step.text);
      EXPECT_EQ(model.pos(), step.pos);
      // Taking the position resets it, so each step sees its own key's change alone. Esc expects 0
      // because restoring the text reports no change.
      EXPECT_EQ(model.TakeChangedFrom(), step.changedFrom);
    }
  }
}

TEST(FieldModelTest, AColourCodeGoesInAtTheCursorPastMaxLenButNotPast255) {
  FieldModel model(EditorOptions{}, "ab", 4);
  model.Apply(Key::Extended(platform::kScanRight));
  model.InsertColorCode("");  // Esc in the Color window
  EXPECT_EQ(model.text(), "ab");
  model.InsertColorCode("070");
  // Five characters go in at position 2, so the cursor lands on 7, before the "b".
  EXPECT_EQ(model.text(), "a%070%b");
  EXPECT_EQ(model.pos(), 7);

  // 251 characters plus the 5 of "%070%" make 256, one too many, so nothing is inserted.
  FieldModel full(EditorOptions{}, std::string(251, 'x'), 255);
  full.InsertColorCode("070");
  EXPECT_EQ(full.text(), std::string(251, 'x'));
}

}  // namespace
}  // namespace tarvo
