/*
 * Checks how the start of an edition is judged, on strings built in memory instead of files on
 * disk. One group sorts archive signatures into kinds, one takes the day number out of a header
 * line, and one tells text from binary content. The tests share no state.
 */
#include <string>

#include <gtest/gtest.h>

#include "report/editions/edition_probe.h"

namespace tarvo {
namespace {

TEST(ArchiveKindTest, ArcAndArjAreArchivesNotRead) {
  EXPECT_EQ(ArchiveKindOf("\x1A\x08NODELIST.A51"), ArchiveKind::kUnsupported);
  // The literal converts up to its first NUL, so only the three bytes before it are tested.
  EXPECT_EQ(ArchiveKindOf("\x60\xEA\x29\x00"), ArchiveKind::kUnsupported);
  EXPECT_EQ(ArchiveKindOf(std::string("PK\x03\x04", 4)), ArchiveKind::kReadable);
  // A tar header has its magic at offset 257, behind the name and number fields.
  EXPECT_EQ(ArchiveKindOf(std::string(257, '\0') + "ustar"), ArchiveKind::kReadable);
  EXPECT_EQ(ArchiveKindOf(";A FidoNet Nodelist"), ArchiveKind::kNone);
  EXPECT_EQ(ArchiveKindOf("\x1A"), ArchiveKind::kNone);  // a lone Ctrl-Z ends an empty text
}

TEST(DayNumberTest, TheThreeDigitsOfTheFirstLine) {
  EXPECT_EQ(DayNumberOf(";A tqwnet Nodelist for Friday, January 30, 2026 -- Day number 030 : 49967"),
            "030");
  // 2024 is a leap year, so December 16 is day 335 + 16 = 351.
  EXPECT_EQ(DayNumberOf(";A FidoNet Nodelist for Monday, December 16, 2024 -- Day number 351 : 9738"),
            "351");
  // Two digits or four give an empty result, not a padded or cut number.
  EXPECT_EQ(DayNumberOf(";A Nodelist -- Day number 30 : 1"), "");
  EXPECT_EQ(DayNumberOf(";A Nodelist -- Day number 0300 : 1"), "");
  EXPECT_EQ(DayNumberOf(";A Nodelist for Friday"), "");
}

TEST(LooksLikeTextNodelistTest, ArchiveSignaturesAndNulBytesAreNoEditions) {
  const std::string text = ";A FidoNet Nodelist for Friday, May 2, 2014\r\nZone,2,Europe\r\n";
  const struct {
    // A std::string, since some heads contain NUL bytes.
    std::string head;
    bool text;
  } cases[] = {
      {text, true},
      {text + "\x1A", true},  // Ctrl-Z at the end of a text edition
      {"", true},
      {"Host,250,\xC4\xFC,X\r\n", true},  // high bytes are text too
      {std::string("PK\x03\x04", 4) + text, false},
      {std::string("PK\x05\x06", 4) + text, false},
      {"\x60\xEA" + text, false},
      {"\x1A\x08NODELIST.Z51" + text, false},  // ARC
      {"!\x9A-lh5-" + text, false},            // LHA
      {"\x21\x33-lzs-" + text, false},
      {"Rar!\x1A\x07\x01" + text, false},
      {"7z\xBC\xAF\x27\x1C" + text, false},
      {"\x1F\x8B\x08" + text, false},
      {"BZh91AY&SY" + text, false},
      {"\xFD" "7zXZ" + text, false},
      {text + std::string(1, '\0') + text, false},
      {std::string(257, 'x') + "ustar", true},  // a tar header has NULs
      {std::string(257, '\0') + "ustar", false},
      {"BZh, a name", true},
      {"-lh5-", true},  // the LHA method only counts after two header bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LooksLikeTextNodelist(c.head), c.text) << c.head;
  }
}

}  // namespace
}  // namespace tarvo
