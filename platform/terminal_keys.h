// What a terminal sends, as DOS keys, pastes and mouse reports. An
// ordinary key is its code page 437 byte, an extended key a zero byte and
// its PC scan code. Every escape sequence is taken whole: the keys, pastes
// and mouse reports terminals send are decoded, anything else is read to
// its final byte and dropped, never split into Esc and characters.
#ifndef TARVO_PLATFORM_TERMINAL_KEYS_H_
#define TARVO_PLATFORM_TERMINAL_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One mouse report as the terminal sent it (SGR, X10 or urxvt form).
struct MouseReport {
  int column = 0;  // the pointer's cell, from 1
  int row = 0;
  int button = 0;  // 0 left, 1 middle, 2 right, 3 none (an X10 release)
  bool release = false;
  bool motion = false;  // the pointer moved (with or without a button held)
  bool wheel = false;
};

struct TerminalInput {
  enum class Kind { kKey, kPaste, kMouse };
  Kind kind = Kind::kKey;
  // kKey: the key's DOS bytes (one byte, or a zero and a scan code).
  // kPaste: pasted characters as code page 437 bytes, control characters
  // and line ends left out.
  std::string bytes;
  MouseReport mouse;  // kMouse
};

// A sequence the terminal's description gives for a key, with the DOS
// bytes of that key. These win over the common forms, so a terminal whose
// keys differ from them (a VT52's Esc A for Up) is still understood.
struct NamedKey {
  std::string sequence;
  std::string bytes;
};

// The terminfo capabilities of the keys we understand (kcuu1, khome, kf1,
// kLFT5, ...), with the key each gives: an ordinary key by its character,
// an extended one (character 0) by its PC scan code.
struct KeyCapability {
  const char* name;
  char character;
  uint8_t scan;
  // The key's DOS bytes: the character, or a zero and the scan code.
  std::string Bytes() const;
};
std::span<const KeyCapability> KeyCapabilities();

class KeyDecoder {
 public:
  // named: the terminal description's own sequences; only those that
  // begin with Esc are used.
  explicit KeyDecoder(const std::vector<NamedKey>& named = {});

  // Bytes as read from the terminal, in any pieces.
  void Feed(std::string_view bytes);
  // The next input decoded; false when there is none yet.
  bool Next(TerminalInput* input);
  // True when the bytes of an unfinished sequence wait for the rest, which
  // comes within a few milliseconds if it comes at all. Never inside a
  // paste: that waits for its closing marker.
  bool Waiting() const;
  // Nothing more came in time: the waiting bytes are taken as they stand.
  // A lone Esc is the Esc key, Esc and a letter Alt and the letter, an
  // unfinished sequence is dropped. (Esc and any other byte are two keys
  // whether or not the time is up.)
  void Expire();
  // True inside a paste whose closing marker has not come yet.
  bool Pasting() const { return inPaste_; }
  // The closing marker is not coming (a terminal cut off, or one that sent
  // a lone start marker): what came is the paste, what follows is keys.
  void EndPaste();

  // One unit of the input as parsed (terminal_keys.cc).
  struct Token;

 private:
  void Decode(bool expired);
  void Take(const Token& token);
  void FlushPaste();

  std::vector<NamedKey> named_;
  std::string buffer_;  // bytes not decoded yet
  std::deque<TerminalInput> ready_;
  bool inPaste_ = false;
  bool skipping_ = false;  // in an over-long sequence, up to its final byte
  std::string paste_;      // pasted characters not handed out yet
  size_t pasteLength_ = 0;  // characters kept of the paste under way
};

}  // namespace platform

#endif  // TARVO_PLATFORM_TERMINAL_KEYS_H_
