#include "platform/terminal_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_source.h"

namespace platform {
namespace {

std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// What the decoder made of the input: key bytes as they are, a paste as
// [paste:TEXT], a mouse report as [mouse COLUMN,ROW bBUTTON and flags].
std::string Drain(KeyDecoder& decoder) {
  std::string out;
  TerminalInput input;
  while (decoder.Next(&input)) {
    switch (input.kind) {
      case TerminalInput::Kind::kKey:
        out += input.bytes;
        break;
      case TerminalInput::Kind::kPaste:
        out += "[paste:" + input.bytes + "]";
        break;
      case TerminalInput::Kind::kMouse: {
        const MouseReport& m = input.mouse;
        out += "[mouse " + std::to_string(m.column) + "," + std::to_string(m.row) + " b" +
               std::to_string(m.button) + (m.release ? " up" : "") + (m.motion ? " moved" : "") +
               (m.wheel ? " wheel" : "") + "]";
        break;
      }
    }
  }
  return out;
}

// The input in one piece, then nothing more: what waits is expired.
std::string Decode(const std::string& bytes, const std::vector<NamedKey>& named = {}) {
  KeyDecoder decoder(named);
  decoder.Feed(bytes);
  decoder.Expire();
  return Drain(decoder);
}

// The same, one byte at a time, as a slow line delivers it.
std::string DecodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::string out;
  for (char c : bytes) {
    decoder.Feed(std::string(1, c));
    out += Drain(decoder);
  }
  decoder.Expire();
  return out + Drain(decoder);
}

struct Case {
  const char* what;
  std::string in;
  std::string out;
};

TEST(KeyDecoderTest, EverySequenceIsOneKeyOrNothing) {
  const Case cases[] = {
      // Home and End in every form terminals send.
      {"Home", "\x1b[1~", Ext(0x47)},
      {"Home rxvt", "\x1b[7~", Ext(0x47)},
      {"Home xterm", "\x1b[H", Ext(0x47)},
      {"Home app", "\x1bOH", Ext(0x47)},
      {"Shift+Home", "\x1b[1;2H", Ext(0x47)},
      {"End", "\x1b[4~", Ext(0x4F)},
      {"End rxvt", "\x1b[8~", Ext(0x4F)},
      {"End xterm", "\x1b[F", Ext(0x4F)},
      {"End app", "\x1bOF", Ext(0x4F)},
      // Arrows, plain and with modifiers.
      {"Up", "\x1b[A", Ext(0x48)},
      {"Up app", "\x1bOA", Ext(0x48)},
      {"Down", "\x1b[B", Ext(0x50)},
      {"Right", "\x1b[C", Ext(0x4D)},
      {"Left", "\x1bOD", Ext(0x4B)},
      {"Shift+Up", "\x1b[1;2A", Ext(0x48)},
      {"Shift+Up rxvt", "\x1b[a", Ext(0x48)},
      {"Alt+Up", "\x1b[1;3A", Ext(0x98)},
      {"Ctrl+Up", "\x1b[1;5A", Ext(0x8D)},
      {"Ctrl+Left", "\x1b[1;5D", Ext(0x73)},
      {"Ctrl+Right", "\x1b[1;5C", Ext(0x74)},
      {"Ctrl+Shift+Left", "\x1b[1;6D", Ext(0x73)},
      {"Ctrl+Left old xterm", "\x1b[5D", Ext(0x73)},
      {"Ctrl+Left app", "\x1bO5D", Ext(0x73)},
      {"Ctrl+Left rxvt", "\x1bOd", Ext(0x73)},
      {"Ctrl+Right rxvt", "\x1bOc", Ext(0x74)},
      {"Ctrl+Home", "\x1b[1;5H", Ext(0x77)},
      {"Ctrl+End", "\x1b[1;5F", Ext(0x75)},
      {"Ctrl+Home rxvt", "\x1b[7^", Ext(0x77)},
      {"Ctrl+End rxvt", "\x1b[8^", Ext(0x75)},
      // Editing keys.
      {"Ins", "\x1b[2~", Ext(0x52)},
      {"Del", "\x1b[3~", Ext(0x53)},
      {"Shift+Del", "\x1b[3;2~", Ext(0x53)},
      {"Shift+Del rxvt", "\x1b[3$", Ext(0x53)},
      {"Ctrl+Del", "\x1b[3;5~", Ext(0x93)},
      {"PgUp", "\x1b[5~", Ext(0x49)},
      {"PgDn", "\x1b[6~", Ext(0x51)},
      {"Ctrl+PgUp", "\x1b[5;5~", Ext(0x84)},
      {"Shift+Tab", "\x1b[Z", Ext(0x0F)},
      // F1-F12; with a modifier they are dropped.
      {"F1", "\x1bOP", Ext(0x3B)},
      {"F4", "\x1bOS", Ext(0x3E)},
      {"F1 vt220", "\x1b[11~", Ext(0x3B)},
      {"F1 linux", "\x1b[[A", Ext(0x3B)},
      {"F5 linux", "\x1b[[E", Ext(0x3F)},
      {"F5", "\x1b[15~", Ext(0x3F)},
      {"F6", "\x1b[17~", Ext(0x40)},
      {"F10", "\x1b[21~", Ext(0x44)},
      {"F11", "\x1b[23~", Ext(0x85)},
      {"F12", "\x1b[24~", Ext(0x86)},
      {"Shift+F1", "\x1b[1;2P", ""},
      {"Shift+F6", "\x1b[17;2~", ""},
      {"Ctrl+F12", "\x1b[24;5~", ""},
      // The keypad in application mode.
      {"keypad Enter", "\x1bOM", "\r"},
      {"keypad 0", "\x1bOp", "0"},
      {"keypad 9", "\x1bOy", "9"},
      {"keypad +", "\x1bOk", "+"},
      {"keypad .", "\x1bOn", "."},
      {"keypad 5", "\x1b[E", ""},
      // Alt and a letter is an extended key.
      {"Alt+a", "\x1b" "a", Ext(0x1E)},
      {"Alt+Q", "\x1bQ", Ext(0x10)},
      {"Alt+m", "\x1bm", Ext(0x32)},
      {"Alt+O", "\x1bO", Ext(0x18)},
      {"Alt+O and Enter", "\x1bO\r", Ext(0x18) + "\r"},
      {"Alt+[", "\x1b[", ""},
      // Esc alone, twice, and before a key that is no letter, as keystrokes
      // typed or pasted fast come: Esc, and the key.
      {"Esc", "\x1b", "\x1b"},
      {"Esc Esc", "\x1b\x1b", "\x1b\x1b"},
      {"Esc Up", "\x1b\x1b[A", "\x1b" + Ext(0x48)},
      {"Esc Down app", "\x1b\x1bOB", "\x1b" + Ext(0x50)},
      {"Esc Ctrl+Left", "\x1b\x1b[1;5D", "\x1b" + Ext(0x73)},
      {"Esc F1 linux", "\x1b\x1b[[A", "\x1b" + Ext(0x3B)},
      {"Esc 1", "\x1b" "1", "\x1b" "1"},
      {"Esc Enter", "\x1b\r", "\x1b\r"},
      {"Esc Tab", "\x1b\t", "\x1b\t"},
      {"Esc Backspace", "\x1b\x7f", "\x1b\x08"},
      {"Esc blank", "\x1b ", "\x1b "},
      {"Esc a-umlaut", "\x1b\xc3\xa4", "\x1b\x84"},
      {"Esc Esc Up", "\x1b\x1b\x1b[A", "\x1b\x1b" + Ext(0x48)},
      // Sequences nobody asked for, read to their end and dropped.
      {"unknown final", "\x1b[99;99z", ""},
      {"device attributes", "\x1b[?1;2c", ""},
      {"focus in", "\x1b[I", ""},
      {"CSI u", "\x1b[97;5u", ""},
      {"modifyOtherKeys", "\x1b[27;5;97~", ""},
      {"unknown tilde", "\x1b[99~", ""},
      {"intermediate", "\x1b[1 q", ""},
      {"too many numbers", "\x1b[1;5;3;4A", ""},
      {"unknown SS3", "\x1bOz", ""},
      {"unfinished", "\x1b[1;", ""},
      {"unfinished SS3", "\x1bO1;", ""},
      {"cut by a control", "\x1b[1;\rx", "\rx"},
      // Ordinary keys and characters.
      {"letter", "a", "a"},
      {"Enter", "\r", "\r"},
      {"Backspace DEL", "\x7f", "\x08"},
      {"Backspace BS", "\x08", "\x08"},
      {"Ctrl+P", "\x10", "\x10"},
      {"Ctrl+Space", std::string(1, '\0'), ""},
      {"a-umlaut", "\xc3\xa4", "\x84"},
      {"light shade", "\xe2\x96\x91", "\xb0"},
      {"no PC glyph", "\xe4\xb8\xad", ""},
      {"not UTF-8", "\xff" "a", "a"},
      {"cut UTF-8", "\xc3", ""},
      {"keys in a row", "\x1b[1~x\x1b[4~\x1bOA", Ext(0x47) + "x" + Ext(0x4F) + Ext(0x48)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.in), c.out) << c.what;
    EXPECT_EQ(DecodeByteByByte(c.in), c.out) << c.what << " (byte by byte)";
  }
}

TEST(KeyDecoderTest, EscWaitsForTheRestUntilItExpires) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(Drain(decoder), "");
  decoder.Feed("[1");
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("~");
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Drain(decoder), Ext(0x47));

  decoder.Feed("\x1b");
  decoder.Expire();
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Drain(decoder), "\x1b");
  // What comes after the delay starts anew.
  decoder.Feed("a");
  EXPECT_EQ(Drain(decoder), "a");
}

TEST(KeyDecoderTest, MouseReportsInEveryForm) {
  const Case cases[] = {
      {"SGR press", "\x1b[<0;10;5M", "[mouse 10,5 b0]"},
      {"SGR release", "\x1b[<0;10;5m", "[mouse 10,5 b0 up]"},
      {"SGR right", "\x1b[<2;200;60M", "[mouse 200,60 b2]"},
      {"SGR motion", "\x1b[<35;3;4M", "[mouse 3,4 b3 moved]"},
      {"SGR wheel", "\x1b[<64;1;1M", "[mouse 1,1 b0 wheel]"},
      {"SGR bad", "\x1b[<0;10M", ""},
      {"X10 press", "\x1b[M !!", "[mouse 1,1 b0]"},
      {"X10 release", "\x1b[M#(*", "[mouse 8,10 b3 up]"},
      {"X10 motion", "\x1b[MC\x84\x3a", "[mouse 100,26 b3 moved]"},
      {"X10 outside", "\x1b[M \x10!", ""},
      {"urxvt", "\x1b[32;10;5M", "[mouse 10,5 b0]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.in), c.out) << c.what;
    EXPECT_EQ(DecodeByteByByte(c.in), c.out) << c.what << " (byte by byte)";
  }
}

TEST(KeyDecoderTest, APasteIsTextWithoutKeys) {
  const Case cases[] = {
      {"three lines", "\x1b[200~first\r\nsecond\nthird\x1b[201~\r",
       "[paste:firstsecondthird]\r"},
      {"controls and keys inside", "\x1b[200~a\tb\x03\x1b[A\x1b\x1b[Bc\x1b[201~",
       "[paste:abc]"},
      {"characters", "\x1b[200~\xc3\xa4\xe2\x96\x91\xe4\xb8\xad\x1b[201~", "[paste:\x84\xb0]"},
      {"empty", "\x1b[200~\r\n\x1b[201~x", "x"},
      {"end without start", "\x1b[201~x", "x"},
      {"mouse inside", "\x1b[200~ab\x1b[<0;1;1Mc\x1b[201~", "[paste:ab][mouse 1,1 b0][paste:c]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.what;

  // In pieces: each piece's characters come as they arrive; an end marker
  // cut in two waits for its rest, however long, and Esc in a paste is no key.
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~ab");
  EXPECT_EQ(Drain(decoder), "[paste:ab]");
  decoder.Feed("c\x1b[20");
  EXPECT_FALSE(decoder.Waiting());
  decoder.Expire();
  EXPECT_EQ(Drain(decoder), "[paste:c]");
  decoder.Feed("1~\r");
  EXPECT_EQ(Drain(decoder), "\r");

  // A start marker whose end never comes: once the paste is ended, what
  // follows is keys again, and an end marker coming late is nothing.
  decoder.Feed("\x1b[200~de\x1b[20");
  EXPECT_EQ(Drain(decoder), "[paste:de]");
  EXPECT_TRUE(decoder.Pasting());
  decoder.EndPaste();
  EXPECT_FALSE(decoder.Pasting());
  decoder.Feed("\r\x1b[201~x");
  EXPECT_EQ(Drain(decoder), "\rx");

  // No field holds more than 255 characters: a paste keeps 1024.
  const std::string big(5000, 'x');
  EXPECT_EQ(Decode("\x1b[200~" + big + "\x1b[201~y"), "[paste:" + big.substr(0, 1024) + "]y");
}

TEST(KeyDecoderTest, TheTerminalsOwnSequencesWin) {
  // A VT52's Up is Esc A, which is Alt+A elsewhere; Esc B is Down.
  const std::vector<NamedKey> vt52 = {{"\x1b" "A", Ext(0x48)}, {"\x1b" "B", Ext(0x50)},
                                      {"\x7f", "ignored: no Esc"}};
  EXPECT_EQ(Decode("\x1b" "A\x1b" "B\x1b" "C\x7f", vt52), Ext(0x48) + Ext(0x50) + Ext(0x2E) + "\x08");
  // A longer sequence of the description is waited for.
  const std::vector<NamedKey> longer = {{"\x1b[[Z", Ext(0x52)}};
  KeyDecoder decoder(longer);
  decoder.Feed("\x1b[[");
  EXPECT_EQ(Drain(decoder), "");
  decoder.Feed("Z");
  EXPECT_EQ(Drain(decoder), Ext(0x52));
  // Every capability we read gives a key.
  for (const KeyCapability& key : KeyCapabilities()) EXPECT_FALSE(key.Bytes().empty()) << key.name;
}

TEST(KeyDecoderTest, AnOverlongSequenceIsSkippedToItsEnd) {
  const std::string digits(300, '1');
  EXPECT_EQ(Decode("\x1b[" + digits + "~x"), "x");
  KeyDecoder decoder;
  decoder.Feed("\x1b[");
  for (int i = 0; i < 10; ++i) {
    decoder.Feed(digits);
    EXPECT_EQ(Drain(decoder), "");
  }
  decoder.Feed(";2~x");
  EXPECT_EQ(Drain(decoder), "x");
  decoder.Feed("\x1bO" + digits);
  decoder.Feed("Px");
  EXPECT_EQ(Drain(decoder), "x");
}

TEST(KeyBufferTest, APastesTextBelongsToItsKey) {
  KeyBuffer keys;
  keys.PushPaste("AB");
  keys.Push("c");
  keys.PushPaste("DE");
  keys.Push("f");
  EXPECT_EQ(keys.Pop(), 0);
  EXPECT_EQ(keys.TakePaste(), "");
  EXPECT_EQ(keys.Pop(), kScanPaste);
  EXPECT_EQ(keys.TakePaste(), "AB");
  EXPECT_EQ(keys.TakePaste(), "");  // once
  EXPECT_EQ(keys.Pop(), 'c');
  // A reader that does not ask loses the text with the next key.
  EXPECT_EQ(keys.Pop(), 0);
  EXPECT_EQ(keys.Pop(), kScanPaste);
  EXPECT_EQ(keys.Pop(), 'f');
  EXPECT_EQ(keys.TakePaste(), "");
  EXPECT_TRUE(keys.empty());

  // Moved behind other keys, the texts keep their order.
  KeyBuffer first, later;
  first.PushPaste("1");
  later.PushPaste("2");
  first.MoveFrom(later);
  EXPECT_TRUE(later.empty());
  first.Pop();
  first.Pop();
  EXPECT_EQ(first.TakePaste(), "1");
  first.Pop();
  first.Pop();
  EXPECT_EQ(first.TakePaste(), "2");
}

}  // namespace
}  // namespace platform
