#include "platform/terminal_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include <curses.h>

#include "platform/cp437.h"
#include "platform/key_source.h"

namespace platform {
namespace {

// The high half of code page 437, sorted by code point.
const std::array<std::pair<uint16_t, uint8_t>, 128>& HighHalfByCodePoint() {
  static const auto table = [] {
    std::array<std::pair<uint16_t, uint8_t>, 128> t{};
    for (int b = 0x80; b <= 0xFF; ++b) {
      t[static_cast<size_t>(b - 0x80)] = {Cp437CodePoint(static_cast<uint8_t>(b)),
                                          static_cast<uint8_t>(b)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

void Extended(uint8_t scan, std::string* out) {
  out->push_back('\0');
  out->push_back(static_cast<char>(scan));
}

}  // namespace

uint8_t Cp437FromCodePoint(uint32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  const auto& table = HighHalfByCodePoint();
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<uint16_t, uint8_t>(
                                                             static_cast<uint16_t>(cp), 0));
  if (cp > 0xFFFF || it == table.end() || it->first != cp) return 0;
  return it->second;
}

bool TranslateKey(uint32_t key, bool functionKey, const ExtendedKeyCodes& extended,
                  std::string* out) {
  if (!functionKey) {
    if (key == 0x7F) {  // the terminal's Backspace
      out->push_back(static_cast<char>(kKeyBackspace));
      return true;
    }
    if (key == 0) {  // Ctrl+Space: a zero byte would read as an extended key
      return false;
    }
    const uint8_t ch = Cp437FromCodePoint(key);
    if (ch == 0) return false;
    out->push_back(static_cast<char>(ch));
    return true;
  }
  const int code = static_cast<int>(key);
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    Extended(static_cast<uint8_t>(kScanF1 + (code - KEY_F(1))), out);
    return true;
  }
  switch (code) {
    case KEY_UP: Extended(kScanUp, out); return true;
    case KEY_DOWN: Extended(kScanDown, out); return true;
    case KEY_LEFT: Extended(kScanLeft, out); return true;
    case KEY_RIGHT: Extended(kScanRight, out); return true;
    case KEY_HOME:
    case KEY_FIND: Extended(kScanHome, out); return true;
    case KEY_END:
    case KEY_SELECT: Extended(kScanEnd, out); return true;
    case KEY_PPAGE: Extended(kScanPgUp, out); return true;
    case KEY_NPAGE: Extended(kScanPgDn, out); return true;
    case KEY_IC: Extended(kScanIns, out); return true;
    case KEY_DC: Extended(kScanDel, out); return true;
    case KEY_F(11): Extended(kScanF11, out); return true;
    case KEY_F(12): Extended(kScanF12, out); return true;
    case KEY_BACKSPACE: out->push_back(static_cast<char>(kKeyBackspace)); return true;
    case KEY_ENTER: out->push_back(static_cast<char>(kKeyEnter)); return true;
    default: break;
  }
  if (code != 0) {
    if (code == extended.ctrlLeft) { Extended(kScanCtrlLeft, out); return true; }
    if (code == extended.ctrlRight) { Extended(kScanCtrlRight, out); return true; }
    if (code == extended.ctrlHome) { Extended(kScanCtrlHome, out); return true; }
    if (code == extended.ctrlEnd) { Extended(kScanCtrlEnd, out); return true; }
  }
  return false;
}

}  // namespace platform
