#include "tui/color_codes.h"

namespace tarvo {
namespace {

constexpr size_t kCodeLength = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ColorCodeAt(std::string_view text, size_t pos, uint8_t* attr) {
  if (pos + kCodeLength > text.size()) return false;
  if (text[pos] != '%' || !IsDigit(text[pos + 1]) || !IsDigit(text[pos + 2]) ||
      !IsDigit(text[pos + 3]) || text[pos + 4] != '%') {
    return false;
  }
  unsigned fg = static_cast<unsigned>(text[pos + 1] - '0') * 10u +
                static_cast<unsigned>(text[pos + 2] - '0');
  unsigned bg = static_cast<unsigned>(text[pos + 3] - '0');
  if (fg >= 32) fg = 7;
  if (bg >= 8) bg = 0;
  *attr = static_cast<uint8_t>(fg < 16 ? bg * 16u + fg : bg * 16u + (fg - 16u) + 128u);
  return true;
}

int VisibleLength(std::string_view text) {
  int length = 0;
  uint8_t attr = 0;
  for (size_t i = 0; i < text.size();) {
    if (ColorCodeAt(text, i, &attr)) {
      i += kCodeLength;
    } else {
      ++length;
      ++i;
    }
  }
  return length;
}

std::string PadVisible(std::string_view text, int n) {
  std::string out(text);
  int visible = VisibleLength(out);
  if (visible < n) {
    out.append(static_cast<size_t>(n - visible), ' ');
    return out;
  }
  if (visible == n) return out;
  if (text.size() <= 4) return std::string(text.substr(0, static_cast<size_t>(n < 0 ? 0 : n)));
  out.clear();
  int counted = 0;
  uint8_t attr = 0;
  for (size_t i = 0; i < text.size() && counted < n;) {
    if (ColorCodeAt(text, i, &attr)) {
      out.append(text.substr(i, kCodeLength));
      i += kCodeLength;
    } else {
      out.push_back(text[i]);
      ++counted;
      ++i;
    }
  }
  return out;
}

uint8_t ForEachColorRun(std::string_view text, uint8_t attr,
                        const std::function<void(std::string_view run, uint8_t attr)>& write) {
  uint8_t codeAttr = 0;
  for (;;) {
    const size_t percent = text.find('%');
    if (percent == std::string_view::npos) break;
    if (ColorCodeAt(text, percent, &codeAttr)) {
      if (percent > 0) write(text.substr(0, percent), attr);
      attr = codeAttr;
      text.remove_prefix(percent + kCodeLength);
    } else {
      write(text.substr(0, percent + 1), attr);
      text.remove_prefix(percent + 1);
    }
  }
  if (!text.empty()) write(text, attr);
  return attr;
}

void WriteWithColorCodes(platform::Console& console, std::string_view text) {
  const uint8_t last = ForEachColorRun(text, console.TextAttr(),
                                       [&console](std::string_view run, uint8_t attr) {
                                         console.SetTextAttr(attr);
                                         console.Write(run);
                                       });
  console.SetTextAttr(last);
}

}  // namespace tarvo
