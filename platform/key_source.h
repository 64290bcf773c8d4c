// The keyboard. Readers take one Key at a time (NextKey): a character, an
// extended key with its PC scan code, or a paste with its text. Underneath,
// a source hands out the bytes DOS programs read, one per call: an ordinary
// key as its character (Backspace 08h, Enter 0Dh, Esc 1Bh), an extended key
// as a zero byte followed, on the next call, by its scan code.
#ifndef TARVO_PLATFORM_KEY_SOURCE_H_
#define TARVO_PLATFORM_KEY_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// PC scan codes of the extended keys the terminal delivers.
enum ScanCode : uint8_t {
  kScanShiftTab = 0x0F,
  kScanF1 = 0x3B,  // F1-F10 are 3Bh-44h
  kScanF10 = 0x44,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanIns = 0x52,
  kScanDel = 0x53,
  kScanCtrlLeft = 0x73,
  kScanCtrlRight = 0x74,
  kScanCtrlEnd = 0x75,
  kScanCtrlHome = 0x77,
  kScanF11 = 0x85,
  kScanF12 = 0x86,
  // Not a PC key: the key that announces a paste (see KeySource::TakePaste).
  // A reader that does not ask for the text drops it as any extended key it
  // has no use for; no table of PC codes gives it a meaning.
  kScanPaste = 0xFF,
};

constexpr uint8_t kKeyBackspace = 0x08;
constexpr uint8_t kKeyEnter = 0x0D;
constexpr uint8_t kKeyEsc = 0x1B;

// One key the user pressed.
struct Key {
  enum class Kind : uint8_t {
    kChar,      // ch: the character (control keys among them)
    kExtended,  // scanCode: an extended key's PC scan code
    kPaste,     // pasted: the text of a paste (scanCode is kScanPaste)
  };
  Kind kind = Kind::kChar;
  uint8_t ch = 0;
  uint8_t scanCode = 0;
  std::string pasted;  // code page 437, no control characters

  static Key Char(uint8_t c) { return Key{Kind::kChar, c, 0, std::string()}; }
  static Key Extended(uint8_t scan) { return Key{Kind::kExtended, 0, scan, std::string()}; }
  static Key Paste(std::string text) { return Key{Kind::kPaste, 0, kScanPaste, std::move(text)}; }

  bool IsChar(uint8_t c) const { return kind == Kind::kChar && ch == c; }
  bool IsExtended(uint8_t scan) const { return kind == Kind::kExtended && scanCode == scan; }
};

// Key bytes waiting to be read, with the text of each paste among them.
class KeyBuffer {
 public:
  void Push(std::string_view bytes);
  // The extended key kScanPaste, carrying text.
  void PushPaste(std::string text);
  // Appends what other holds and empties it.
  void MoveFrom(KeyBuffer& other);
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }
  // The next byte (the buffer must not be empty). Handing out the second
  // byte of a paste's key makes its text the one TakePaste answers; any
  // other byte forgets a text nobody took.
  uint8_t Pop();
  std::string TakePaste();

 private:
  std::deque<uint8_t> bytes_;
  std::deque<std::string> pastes_;  // one per kScanPaste key in bytes_
  std::string current_;
  bool afterLead_ = false;  // the byte handed out last was an extended key's zero
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, waiting for one; the display is brought up to date before
  // waiting. Every reader of keys goes through it.
  Key NextKey();

  // The byte form underneath NextKey, which each source implements.
  // True when ReadKey would answer at once (the second byte of an extended
  // key counts). A display behind the source shows the grid first.
  virtual bool KeyPressed() = 0;
  // The next byte, waiting for a key when none is there; the display is
  // brought up to date before waiting.
  virtual uint8_t ReadKey() = 0;
  // Right after ReadKey handed out kScanPaste: the pasted characters as
  // code page 437 bytes (no control characters, no line ends), once. Empty
  // at any other time: the text of a paste its reader ignored is gone.
  virtual std::string TakePaste() { return std::string(); }
  // Shows the grid now (before a pause that reads no key).
  virtual void Refresh() {}
};

// Keys given in advance, for driving the screens in-process.
class KeyQueue : public KeySource {
 public:
  // Bytes as ReadKey hands them out (a zero byte and a scan code for an
  // extended key).
  void Push(std::string_view bytes);
  void PushKey(uint8_t ch);
  void PushExtended(uint8_t scanCode);
  // A paste of text, as the terminal delivers one.
  void PushPaste(std::string text) { keys_.PushPaste(std::move(text)); }
  // Bytes as a terminal sends them (escape sequences, paste markers),
  // decoded as the full-screen terminal decodes them, with nothing more to
  // come after them; mouse reports are left out.
  void PushTerminalBytes(std::string_view bytes);

  bool KeyPressed() override { return !keys_.empty(); }
  // An empty queue answers Esc, so that every loop ends; readsPastEnd()
  // tells a test that happened.
  uint8_t ReadKey() override;
  std::string TakePaste() override { return keys_.TakePaste(); }
  void Refresh() override { ++refreshes_; }

  size_t pending() const { return keys_.size(); }
  int readsPastEnd() const { return readsPastEnd_; }
  int refreshes() const { return refreshes_; }

 private:
  KeyBuffer keys_;
  int readsPastEnd_ = 0;
  int refreshes_ = 0;
};

}  // namespace platform

#endif  // TARVO_PLATFORM_KEY_SOURCE_H_
