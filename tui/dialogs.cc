#include "tui/dialogs.h"

#include "platform/clock.h"
#include "tui/attributes.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {
namespace {

uint8_t UpperAscii(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

}  // namespace

void ShowMessage(platform::Console& console, platform::KeySource& keys, const std::string& text,
                 uint32_t milliseconds) {
  SetColors(console, 12, 0);
  const int h = static_cast<int>(text.size()) / 2;
  RegionBuffer buffer;
  OpenWindow(console, buffer, {.left = 37 - h, .top = 12, .right = h + 43, .bottom = 14});
  console.GotoXY(2, 1);
  SetTextColor(console, 12);
  console.Write(text);
  SetTextColor(console, 11);
  keys.Refresh();
  platform::Delay(milliseconds);
  CloseWindow(console, buffer);
}

bool AskYesNo(platform::Console& console, platform::KeySource& keys, const std::string& question) {
  const int h = static_cast<int>(question.size()) / 2;
  RegionBuffer buffer;
  OpenWindow(console, buffer, {.left = 37 - h, .top = 12, .right = h + 44, .bottom = 14});
  console.GotoXY(2, 1);
  SetColors(console, 12, 0);
  console.Write(question);
  SetTextColor(console, 11);
  const bool answer = ReadYesNo(console, keys);
  CloseWindow(console, buffer);
  return answer;
}

bool ReadYesNo(platform::Console& console, platform::KeySource& keys) {
  console.Write("Yes");
  for (;;) {
    const platform::Key typed = keys.NextKey();
    if (typed.kind != platform::Key::Kind::kChar) continue;
    const uint8_t key = UpperAscii(typed.ch);
    if (key == platform::kKeyEnter || key == 'Y') return true;
    if (key == platform::kKeyEsc || key == 'N') {
      console.Write("\b\b\bNo ");
      return false;
    }
  }
}

}  // namespace tarvo
