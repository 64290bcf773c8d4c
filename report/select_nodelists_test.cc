#include <string>

#include <gtest/gtest.h>

#include "report/edition_probe.h"

namespace tarvo {
namespace {

TEST(LooksLikeTextNodelistTest, ArchiveSignaturesAndNulBytesAreNoEditions) {
  const std::string text = ";A FidoNet Nodelist for Friday, May 2, 2014\r\nZone,2,Europe\r\n";
  const struct {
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
      {"BZh, a name", true},
      {"-lh5-", true},  // the LHA method only counts after two header bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LooksLikeTextNodelist(c.head), c.text) << c.head;
  }
}

}  // namespace
}  // namespace tarvo
