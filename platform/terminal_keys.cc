#include "platform/terminal_keys.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_source.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr char kEsc = '\x1b';
// An unfinished sequence longer than this is dropped and the rest of it
// skipped, so that a terminal gone wrong cannot fill the memory.
constexpr size_t kMaxSequence = 64;
// Characters kept of one paste: no field holds more than 255.
constexpr size_t kMaxPaste = 1024;
// Numbers in sequences stop growing here.
constexpr int kMaxNumber = 100000;

std::string Extended(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The cursor and editing keys, plain and with Ctrl or Alt, as the PC
// keyboard gives them. Shift leaves them as they are.
enum EditKey { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel };
struct EditCodes {
  uint8_t plain, ctrl, alt;
};
constexpr EditCodes kEditCodes[] = {
    {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x47, 0x77, 0x97}, {0x4F, 0x75, 0x9F}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
  bool any() const { return shift || alt || ctrl; }
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifiers FromParameter(int m) {
  const int bits = m > 1 ? m - 1 : 0;
  Modifiers mods;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & 2) != 0 || (bits & 8) != 0;
  mods.ctrl = (bits & 4) != 0;
  return mods;
}

std::string EditingKey(EditKey key, Modifiers mods) {
  const EditCodes& codes = kEditCodes[key];
  return Extended(mods.ctrl ? codes.ctrl : mods.alt ? codes.alt : codes.plain);
}

// F1-F12. With a modifier they are keys we have no use for; their PC
// codes would read as letters where key bytes are taken one by one.
std::string FunctionKey(int n, Modifiers mods) {
  if (mods.any() || n < 1 || n > 12) return std::string();
  if (n <= 10) return Extended(static_cast<uint8_t>(kScanF1 + (n - 1)));
  return Extended(n == 11 ? kScanF11 : kScanF12);
}

// Alt and a letter: the PC scan code of the letter's key; 0 for any other
// character.
uint8_t AltLetterScan(char c) {
  static constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr uint8_t kFirst[] = {0x10, 0x1E, 0x2C};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (size_t r = 0; r < 3; ++r) {
    const size_t at = kRows[r].find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(kFirst[r] + at);
  }
  return 0;
}

}  // namespace

namespace {

constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", 0, kScanUp},        {"kcud1", 0, kScanDown},       {"kcub1", 0, kScanLeft},
    {"kcuf1", 0, kScanRight},     {"khome", 0, kScanHome},       {"kend", 0, kScanEnd},
    {"kfnd", 0, kScanHome},       {"kslt", 0, kScanEnd},         {"kpp", 0, kScanPgUp},
    {"knp", 0, kScanPgDn},        {"kich1", 0, kScanIns},        {"kdch1", 0, kScanDel},
    {"kLFT5", 0, kScanCtrlLeft},  {"kRIT5", 0, kScanCtrlRight},  {"kHOM5", 0, kScanCtrlHome},
    {"kEND5", 0, kScanCtrlEnd},   {"kcbt", 0, kScanShiftTab},    {"kent", '\r', 0},
    {"kf11", 0, kScanF11},        {"kf12", 0, kScanF12},         {"kf1", 0, kScanF1},
    {"kf2", 0, kScanF1 + 1},      {"kf3", 0, kScanF1 + 2},       {"kf4", 0, kScanF1 + 3},
    {"kf5", 0, kScanF1 + 4},      {"kf6", 0, kScanF1 + 5},       {"kf7", 0, kScanF1 + 6},
    {"kf8", 0, kScanF1 + 7},      {"kf9", 0, kScanF1 + 8},       {"kf10", 0, kScanF10},
};

}  // namespace

std::string KeyCapability::Bytes() const {
  return character != 0 ? std::string(1, character) : Extended(scan);
}

std::span<const KeyCapability> KeyCapabilities() { return kKeyCapabilities; }

// One unit of input: a character, a key, a paste marker, a mouse report,
// or bytes to drop.
struct KeyDecoder::Token {
  enum Kind { kDrop, kChar, kKey, kPasteStart, kPasteEnd, kMouse, kSkip } kind = kDrop;
  std::string bytes;
  MouseReport mouse;
};

namespace {

using Token = KeyDecoder::Token;

// Parsing answers the bytes the token took, or 0 when they are not all
// there yet (never with expired set).
size_t Key(std::string bytes, size_t used, Token* t) {
  t->kind = bytes.empty() ? Token::kDrop : Token::kKey;
  t->bytes = std::move(bytes);
  return used;
}

size_t Drop(size_t used, Token* t) {
  t->kind = Token::kDrop;
  return used;
}

bool InRange(char c, int low, int high) {
  const int b = static_cast<unsigned char>(c);
  return b >= low && b <= high;
}

// The numbers of a parameter string "1;5" (an empty one is 0); false for
// anything but digits and semicolons.
bool ParseNumbers(std::string_view params, std::vector<int>* numbers) {
  numbers->assign(1, 0);
  for (char c : params) {
    if (c == ';') {
      numbers->push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& n = numbers->back();
      n = std::min(n * 10 + (c - '0'), kMaxNumber);
    } else {
      return false;
    }
  }
  if (params.empty()) numbers->clear();
  return true;
}

size_t Mouse(int code, int column, int row, bool sgrRelease, size_t used, Token* t) {
  if (column < 1 || row < 1 || code < 0) return Drop(used, t);
  t->kind = Token::kMouse;
  t->mouse = MouseReport();
  t->mouse.column = column;
  t->mouse.row = row;
  t->mouse.button = code & 3;
  t->mouse.motion = (code & 32) != 0;
  t->mouse.wheel = (code & 64) != 0 || (code & 128) != 0;
  t->mouse.release = sgrRelease || (t->mouse.button == 3 && !t->mouse.motion && !t->mouse.wheel);
  return used;
}

// The modifiers of an xterm sequence whose key number comes first
// ("1;5D"); a single number above 1 is taken as the modifier too ("5D").
Modifiers CursorModifiers(const std::vector<int>& numbers) {
  if (numbers.size() >= 2) return FromParameter(numbers[1]);
  if (numbers.size() == 1 && numbers[0] > 1) return FromParameter(numbers[0]);
  return Modifiers();
}

// A complete control sequence: Esc [ params intermediates final.
size_t CsiKey(std::string_view params, std::string_view intermediates, char final, size_t used,
              Token* t) {
  if (!intermediates.empty()) return Drop(used, t);
  std::vector<int> n;
  if (!params.empty() && params[0] == '<') {  // SGR mouse
    if ((final != 'M' && final != 'm') || !ParseNumbers(params.substr(1), &n) || n.size() != 3) {
      return Drop(used, t);
    }
    return Mouse(n[0], n[1], n[2], final == 'm', used, t);
  }
  if (!ParseNumbers(params, &n) || n.size() > 3) return Drop(used, t);
  switch (final) {
    case '~':
    case '^':  // rxvt: with Ctrl
    case '$':  // rxvt: with Shift
    case '@': {  // rxvt: with Ctrl and Shift
      if (n.empty() || n.size() > 2) return Drop(used, t);
      if (final == '~' && n.size() == 1 && (n[0] == 200 || n[0] == 201)) {
        t->kind = n[0] == 200 ? Token::kPasteStart : Token::kPasteEnd;
        return used;
      }
      Modifiers mods = n.size() == 2 ? FromParameter(n[1]) : Modifiers();
      if (final == '^' || final == '@') mods.ctrl = true;
      if (final == '$' || final == '@') mods.shift = true;
      switch (n[0]) {
        case 1: case 7: return Key(EditingKey(kHome, mods), used, t);
        case 2: return Key(EditingKey(kIns, mods), used, t);
        case 3: return Key(EditingKey(kDel, mods), used, t);
        case 4: case 8: return Key(EditingKey(kEnd, mods), used, t);
        case 5: return Key(EditingKey(kPgUp, mods), used, t);
        case 6: return Key(EditingKey(kPgDn, mods), used, t);
        case 11: case 12: case 13: case 14: case 15:
          return Key(FunctionKey(n[0] - 10, mods), used, t);
        case 17: case 18: case 19: case 20: case 21:
          return Key(FunctionKey(n[0] - 11, mods), used, t);
        case 23: case 24:
          return Key(FunctionKey(n[0] - 12, mods), used, t);
        default: return Drop(used, t);
      }
    }
    case 'A': return Key(EditingKey(kUp, CursorModifiers(n)), used, t);
    case 'B': return Key(EditingKey(kDown, CursorModifiers(n)), used, t);
    case 'C': return Key(EditingKey(kRight, CursorModifiers(n)), used, t);
    case 'D': return Key(EditingKey(kLeft, CursorModifiers(n)), used, t);
    case 'H': return Key(EditingKey(kHome, CursorModifiers(n)), used, t);
    case 'F': return Key(EditingKey(kEnd, CursorModifiers(n)), used, t);
    case 'P': case 'Q': case 'R': case 'S':
      return Key(FunctionKey(final - 'P' + 1, CursorModifiers(n)), used, t);
    case 'a': case 'b': case 'c': case 'd': {  // rxvt: Shift and an arrow
      if (!n.empty()) return Drop(used, t);
      static constexpr EditKey kArrows[] = {kUp, kDown, kRight, kLeft};
      return Key(EditingKey(kArrows[final - 'a'], Modifiers()), used, t);
    }
    case 'Z': return n.empty() ? Key(Extended(kScanShiftTab), used, t) : Drop(used, t);
    case 'M':  // urxvt mouse: the X10 numbers in decimal
      if (n.size() != 3) return Drop(used, t);
      return Mouse(n[0] - 32, n[1], n[2], false, used, t);
    default: return Drop(used, t);
  }
}

// A sequence grown past kMaxSequence from position at: dropped up to and
// with its final byte, whether that is here already or comes later (the
// decoder then skips to it). The same bytes are dropped however the input
// is cut into pieces.
size_t SkipToFinal(std::string_view in, size_t at, Token* t) {
  while (at < in.size() && InRange(in[at], 0x20, 0x3F)) ++at;
  if (at == in.size()) {
    t->kind = Token::kSkip;
    return at;
  }
  return Drop(InRange(in[at], 0x40, 0x7E) ? at + 1 : at, t);
}

// Esc [ ...: in starts with it.
size_t ParseCsi(std::string_view in, bool expired, Token* t) {
  if (in.size() == 2) return expired ? Drop(2, t) : 0;
  if (in[2] == 'M') {  // X10 mouse: three bytes, each 32 more than its number
    if (in.size() < 6) return expired ? Drop(in.size(), t) : 0;
    return Mouse(static_cast<unsigned char>(in[3]) - 32, static_cast<unsigned char>(in[4]) - 32,
                 static_cast<unsigned char>(in[5]) - 32, false, 6, t);
  }
  if (in[2] == '[') {  // the Linux console's F1-F5: Esc [ [ A-E
    if (in.size() == 3) return expired ? Drop(3, t) : 0;
    if (in[3] >= 'A' && in[3] <= 'E') return Key(FunctionKey(in[3] - 'A' + 1, {}), 4, t);
    return Drop(InRange(in[3], 0x40, 0x7E) ? 4 : 3, t);
  }
  size_t i = 2;
  while (i < in.size() && InRange(in[i], 0x30, 0x3F)) ++i;
  const size_t paramsEnd = i;
  // rxvt ends its shifted keys with "$", which would be an intermediate.
  if (i - 2 <= kMaxSequence && i < in.size() && in[i] == '$') {
    return CsiKey(in.substr(2, i - 2), "", '$', i + 1, t);
  }
  while (i < in.size() && InRange(in[i], 0x20, 0x2F)) ++i;
  if (i - 2 > kMaxSequence) return SkipToFinal(in, i, t);
  if (i == in.size()) return expired ? Drop(i, t) : 0;
  // A byte that cannot be in a sequence ends it unfinished; it is read on
  // its own.
  if (!InRange(in[i], 0x40, 0x7E)) return Drop(i, t);
  return CsiKey(in.substr(2, paramsEnd - 2), in.substr(paramsEnd, i - paramsEnd), in[i], i + 1,
                t);
}

// Esc O ...: in starts with it.
size_t ParseSs3(std::string_view in, bool expired, Token* t) {
  size_t i = 2;
  while (i < in.size() && (InRange(in[i], '0', '9') || in[i] == ';')) ++i;
  if (i - 2 > kMaxSequence) return SkipToFinal(in, i, t);
  if (i == in.size()) {
    if (i == 2 && expired) return Key(Extended(AltLetterScan('O')), 2, t);
    return expired ? Drop(i, t) : 0;
  }
  const char final = in[i];
  if (!InRange(final, 0x40, 0x7E)) {
    // Esc O and something that is no sequence: Alt+O, the rest on its own.
    if (i == 2) return Key(Extended(AltLetterScan('O')), 2, t);
    return Drop(i, t);
  }
  std::vector<int> n;
  Modifiers mods;
  if (ParseNumbers(in.substr(2, i - 2), &n) && !n.empty()) mods = FromParameter(n.back());
  const size_t used = i + 1;
  switch (final) {
    case 'A': return Key(EditingKey(kUp, mods), used, t);
    case 'B': return Key(EditingKey(kDown, mods), used, t);
    case 'C': return Key(EditingKey(kRight, mods), used, t);
    case 'D': return Key(EditingKey(kLeft, mods), used, t);
    case 'H': return Key(EditingKey(kHome, mods), used, t);
    case 'F': return Key(EditingKey(kEnd, mods), used, t);
    case 'P': case 'Q': case 'R': case 'S': return Key(FunctionKey(final - 'P' + 1, mods), used, t);
    case 'a': return Key(EditingKey(kUp, {false, false, true}), used, t);  // rxvt: Ctrl and an arrow
    case 'b': return Key(EditingKey(kDown, {false, false, true}), used, t);
    case 'c': return Key(EditingKey(kRight, {false, false, true}), used, t);
    case 'd': return Key(EditingKey(kLeft, {false, false, true}), used, t);
    case 'M': return Key(std::string(1, '\r'), used, t);  // the keypad's Enter
    default: break;
  }
  // The keypad in application mode: its characters.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // j .. y
  if (final >= 'j' && final <= 'y') {
    t->kind = Token::kChar;
    t->bytes = std::string(1, kKeypad[static_cast<size_t>(final - 'j')]);
    return used;
  }
  if (final == 'X') {
    t->kind = Token::kChar;
    t->bytes = "=";
    return used;
  }
  return Drop(used, t);
}

// A sequence of the terminal's description at the start of in: its length
// (0 for none), or waits (answers true) while in could still become one.
bool MatchNamed(const std::vector<NamedKey>& named, std::string_view in, bool expired,
                size_t* length, const std::string** bytes) {
  *length = 0;
  bool couldGrow = false;
  for (const NamedKey& key : named) {
    const std::string_view s = key.sequence;
    if (s.size() > in.size()) {
      if (s.substr(0, in.size()) == in) couldGrow = true;
    } else if (in.substr(0, s.size()) == s && s.size() > *length) {
      *length = s.size();
      *bytes = &key.bytes;
    }
  }
  return couldGrow && !expired;
}

size_t Parse(std::string_view in, bool expired, const std::vector<NamedKey>& named, Token* t) {
  const char c = in[0];
  if (c != kEsc) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return Drop(1, t);  // Ctrl+Space: a zero would start an extended key
    if (b == 0x7F) return Key(std::string(1, static_cast<char>(kKeyBackspace)), 1, t);
    if (b < 0x20) return Key(std::string(1, c), 1, t);
    uint32_t cp = b;
    size_t used = DecodeUtf8(in, &cp);
    // A character cut short waits for the rest, until the wait is over.
    if (used == 0) {
      if (!expired) return 0;
      used = in.size();
    }
    const uint8_t ch = cp != kNotACharacter ? Cp437FromCodePoint(cp) : 0;
    if (ch < 0x20) return Drop(used, t);  // a character the PC cannot show
    t->kind = Token::kChar;
    t->bytes = std::string(1, static_cast<char>(ch));
    return used;
  }
  if (in.size() == 1) {
    return expired ? Key(std::string(1, kEsc), 1, t) : 0;
  }
  size_t length = 0;
  const std::string* bytes = nullptr;
  if (MatchNamed(named, in, expired, &length, &bytes)) return 0;
  if (length > 0) return Key(*bytes, length, t);

  const char next = in[1];
  if (next == '[') return ParseCsi(in, expired, t);
  if (next == 'O') return ParseSs3(in, expired, t);
  if (const uint8_t scan = AltLetterScan(next)) return Key(Extended(scan), 2, t);
  // Esc and a byte that starts no sequence (Esc again, Enter, a digit, the
  // Esc of an arrow's sequence): two keys typed fast, so Esc is a key of
  // its own and the next one starts anew.
  return Key(std::string(1, kEsc), 1, t);
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<NamedKey>& named) {
  for (const NamedKey& key : named) {
    if (key.sequence.size() >= 2 && key.sequence[0] == kEsc && !key.bytes.empty()) {
      named_.push_back(key);
    }
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  Decode(false);
}

bool KeyDecoder::Next(TerminalInput* input) {
  if (ready_.empty()) return false;
  *input = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

bool KeyDecoder::Waiting() const { return !inPaste_ && !buffer_.empty(); }

void KeyDecoder::Expire() {
  if (!inPaste_) Decode(true);
}

void KeyDecoder::EndPaste() {
  if (!inPaste_) return;
  FlushPaste();
  inPaste_ = false;
  Decode(true);
}

void KeyDecoder::Decode(bool expired) {
  const std::string_view all = buffer_;
  size_t at = 0;
  while (at < all.size()) {
    if (skipping_) {
      const char c = all[at];
      if (InRange(c, 0x20, 0x3F)) {
        ++at;
      } else {
        if (InRange(c, 0x40, 0x7E)) ++at;  // the final byte goes with it
        skipping_ = false;
      }
      continue;
    }
    Token token;
    const size_t used = Parse(all.substr(at), expired && !inPaste_, named_, &token);
    if (used == 0) break;
    at += used;
    Take(token);
  }
  buffer_.erase(0, at);
  FlushPaste();
}

void KeyDecoder::Take(const Token& token) {
  switch (token.kind) {
    case Token::kChar:
      if (inPaste_) {
        if (pasteLength_ < kMaxPaste) {
          paste_ += token.bytes;
          ++pasteLength_;
        }
        return;
      }
      ready_.push_back({TerminalInput::Kind::kKey, token.bytes, {}});
      return;
    case Token::kKey:
      // Nothing in a paste is a key: its line ends are no Enter.
      if (!inPaste_) ready_.push_back({TerminalInput::Kind::kKey, token.bytes, {}});
      return;
    case Token::kPasteStart:
      if (!inPaste_) {
        inPaste_ = true;
        pasteLength_ = 0;
      }
      return;
    case Token::kPasteEnd:
      FlushPaste();
      inPaste_ = false;
      return;
    case Token::kMouse:
      FlushPaste();
      ready_.push_back({TerminalInput::Kind::kMouse, std::string(), token.mouse});
      return;
    case Token::kSkip:
      skipping_ = true;
      return;
    case Token::kDrop:
      return;
  }
}

void KeyDecoder::FlushPaste() {
  if (paste_.empty()) return;
  ready_.push_back({TerminalInput::Kind::kPaste, std::move(paste_), {}});
  paste_.clear();
}

}  // namespace platform
