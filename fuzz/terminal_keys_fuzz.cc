// Fuzz harness: the decoder of what a terminal sends. The first byte
// chooses how the rest is cut into pieces; the rest is the terminal's
// bytes. Fed in one piece and fed in those pieces, expired only at the
// end, the input must give the same keys, pastes and mouse reports (a
// paste may come in more parts): what a sequence means cannot depend on
// how the line delivered it. Every key is one byte other than zero, or a
// zero and a scan code other than zero; pasted text holds no control
// character and no more than a paste may keep.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_keys.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// The inputs as one text, adjacent pastes joined.
std::string Collect(platform::KeyDecoder& decoder, std::string* out, bool* inPaste) {
  platform::TerminalInput input;
  while (decoder.Next(&input)) {
    switch (input.kind) {
      case platform::TerminalInput::Kind::kKey: {
        const std::string& b = input.bytes;
        const bool ordinary = b.size() == 1 && b[0] != '\0';
        const bool extended = b.size() == 2 && b[0] == '\0' && b[1] != '\0';
        if (!ordinary && !extended) Fault("a key that is neither one byte nor an extended key");
        *inPaste = false;
        *out += "K" + b;
        break;
      }
      case platform::TerminalInput::Kind::kPaste:
        if (input.bytes.empty() || input.bytes.size() > 1024) Fault("a paste of a bad length");
        for (char c : input.bytes) {
          if (static_cast<unsigned char>(c) < 0x20) Fault("a control character in a paste");
        }
        if (!*inPaste) *out += "P";
        *inPaste = true;
        *out += input.bytes;
        break;
      case platform::TerminalInput::Kind::kMouse: {
        const platform::MouseReport& m = input.mouse;
        if (m.column < 1 || m.row < 1 || m.button < 0 || m.button > 3) Fault("a bad mouse report");
        *inPaste = false;
        *out += "M" + std::to_string(m.column) + "," + std::to_string(m.row) + "," +
                std::to_string(m.button) + (m.release ? "r" : "") + (m.motion ? "m" : "") +
                (m.wheel ? "w" : "") + ";";
        break;
      }
    }
  }
  return *out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<platform::NamedKey> named = {
      {"\x1b" "A", std::string("\0H", 2)}, {"\x1b[[Z", std::string("\0R", 2)}};

  platform::KeyDecoder whole(named);
  std::string once;
  bool inPaste = false;
  whole.Feed(bytes);
  whole.Expire();
  Collect(whole, &once, &inPaste);

  platform::KeyDecoder pieces(named);
  std::string cut;
  inPaste = false;
  unsigned seed = data[0];
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = 1 + (seed >> 16) % 8;
    pieces.Feed(bytes.substr(at, length));
    Collect(pieces, &cut, &inPaste);
    at += length;
  }
  pieces.Expire();
  Collect(pieces, &cut, &inPaste);
  if (once != cut) Fault("the pieces decode otherwise than the whole");
  return 0;
}
