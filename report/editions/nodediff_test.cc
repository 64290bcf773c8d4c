// Nodediffs applied to real editions, and broken ones: the lines that come
// out, the CRC check, and the reason a bad one is refused for.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/platform_test_util.h"
#include "report/editions/edition.h"
#include "report/editions/nodediff.h"
#include "report/editions/nodelist_crc.h"
#include "report/editions/nodelist_crc_fold.h"

namespace tarvo {
namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::TestDataDir;
using testing_support::WriteFileText;

std::string Real(const std::string& name) {
  return ReadFileText(TestDataDir() + "/nodelists/" + name);
}

// Every line of a source, as the nodelist reader gets them.
std::vector<std::string> AllLines(LineSource* source, uint16_t* rc) {
  // The lines read before a failure are returned too, so callers must look at rc to tell a short
  // result from a whole one.
  std::vector<std::string> lines;
  std::string_view line;
  bool got = true;
  while ((*rc = source->ReadLine(&line, &got, nullptr)) == 0 && got) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> LinesOfFile(const std::string& path) {
  TextFileReader text;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
  // functions.
  EXPECT_EQ(text.Open(path), 0);
  uint16_t rc = 0;
  std::vector<std::string> lines = AllLines(&text, &rc);
  EXPECT_EQ(rc, 0);
  return lines;
}

// The base is copied into a new shared object, so a check on which edition is meant must compare
// with edition.base.get(), not with the address of the variable passed in.
EditionSource Nodediff(const std::string& file, EditionSource base) {
  EditionSource edition;
  edition.name = "TQWNET.NEW";
  edition.file = file;
  edition.base = std::make_shared<EditionSource>(std::move(base));
  return edition;
}

TEST(NodelistCrcTest, RealEditionsCarryTheCrcOfWhatFollowsTheirFirstLine) {
  for (const char* name : {"tqwnet/tqwnet.002", "tqwnet/tqwnet.030", "fidonet/NODELIST.351",
                           "fsxnet/FSXNET.100"}) {
    std::string text = Real(name);
    // Points just past the line end, so the sum starts at the first byte of the second line.
    // Taking 2 off again gives the first line without its CR and LF.
    const size_t firstEnd = text.find("\r\n") + 2;
    // The closing Ctrl-Z is not covered by the stated CRC and has to go before the text is summed.
    ASSERT_EQ(text.back(), '\x1A') << name;
    text.pop_back();
    uint16_t stated = 0;
    ASSERT_TRUE(StatedNodelistCrc(text.substr(0, firstEnd - 2), &stated)) << name;
    EXPECT_EQ(UpdateNodelistCrc(0, std::string_view(text).substr(firstEnd)), stated) << name;
  }
  // No number at all, one past the largest 16-bit value, and a letter among the digits.
  uint16_t crc = 0;
  EXPECT_FALSE(StatedNodelistCrc(";A FidoNet Nodelist for Friday", &crc));
  EXPECT_FALSE(StatedNodelistCrc(";A Nodelist -- Day number 030 : 65536", &crc));
  EXPECT_FALSE(StatedNodelistCrc(";A Nodelist -- Day number 030 : 4x967", &crc));
}

TEST(NodelistCrcTest, TheSumOfLongRunsIsTheSumByteByByte) {
  // Long runs are summed in lanes and the lane sums joined: every length
  // and every place to cut a text in two must give the plain sum.
  std::string text(20000, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The byte is
  // taken from bit 16 up, since the low bits of such a generator repeat after short cycles.
  uint32_t seed = 12345;
  for (char& c : text) {
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>(seed >> 16);
  }
  // The reference sum, one bit at a time from the top, sharing no code with the functions under
  // test. A single byte 0x01 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth
  // shifts that bit out and leaves 0x1021.
  auto bitwise = [](std::string_view bytes) {
    uint16_t crc = 0;
    for (const char c : bytes) {
      crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
      }
    }
    return crc;
  };
  // Lengths on and beside 256 and 4096, an exact multiple (12288 is three times 4096), some with a
  // few bytes left over (4103 is 4096 and 7), and the empty text.
  for (const size_t length : {size_t{0}, size_t{7}, size_t{255}, size_t{256}, size_t{319},
                              size_t{4095}, size_t{4096}, size_t{4103}, size_t{12288},
                              size_t{20000}}) {
    const std::string_view bytes = std::string_view(text).substr(0, length);
    EXPECT_EQ(UpdateNodelistCrc(0, bytes), bitwise(bytes)) << length;
    // The tables alone, where the processor folds blocks for the sum above.
    EXPECT_EQ(UpdateNodelistCrcByTables(0, bytes), bitwise(bytes)) << length;
    // A start other than 0 shows whether the running sum is carried into the first bytes; from 0 a
    // lost start value would go unnoticed.
    EXPECT_EQ(UpdateNodelistCrc(0xBEEF, bytes), UpdateNodelistCrcByTables(0xBEEF, bytes))
        << length;
    // Summing in two calls must equal summing in one, as the applier adds to its sum line by line.
    // Cuts past the end are passed over, because substr throws there; for length 4103 the cut at
    // 4097 leaves a tail of 6 bytes.
    for (const size_t cut : {size_t{1}, size_t{4097}, length / 2}) {
      if (cut > length) continue;
      EXPECT_EQ(UpdateNodelistCrc(UpdateNodelistCrc(0, bytes.substr(0, cut)), bytes.substr(cut)),
                bitwise(bytes))
          << length << " cut at " << cut;
    }
  }
}

TEST(NodelistCrcTest, AnEditionNamesItsCrcAfterItsDayNumber) {
  // Spaces around the number are allowed, and a leading zero does not make it octal: 02348 is
  // 2348. Anything else after the number, or a day number of two digits, means no CRC is named.
  const struct {
    const char* line;
    bool names;
    uint16_t crc;
  } cases[] = {
      {";A tqwnet Nodelist for Friday, January 30, 2026 -- Day number 030 : 49967", true, 49967},
      {";A Nodelist -- Day number 002 : 02348  ", true, 2348},
      {";A Nodelist -- Day number 030 :49967", true, 49967},
      {";A WWIVnet-FTN Nodelist for Sunday, June 27, 2016 -- Day number 178", false, 0},
      {";A Nodelist -- Day number 030 : 4996", false, 0},     // five digits
      {";A Nodelist -- Day number 030 : 65536", false, 0},
      {";A Nodelist -- Day number 030 : 49967 (test)", false, 0},
      {";A Nodelist 12:30 : 49967", false, 0},               // no day number
      {";A Nodelist -- Day number 30 : 49967", false, 0},
  };
  for (const auto& c : cases) {
    uint16_t crc = 0;
    EXPECT_EQ(EditionCrcOf(c.line, &crc), c.names) << c.line;
    if (c.names) {
      EXPECT_EQ(crc, c.crc) << c.line;
    }
  }
}

TEST(NodediffCommandTest, OnlyALetterAndACountAreACommand) {
  const struct {
    const char* line;
    bool command;
    char kind;
    uint64_t count;
  } cases[] = {
      {"A3", true, 'A', 3},
      {"C175", true, 'C', 175},
      {"D0", true, 'D', 0},
      {"C54  ", true, 'C', 54},
      {"D99999999999999999999999999", true, 'D', UINT64_MAX},  // no overflow
      {"A", false, 0, 0},
      {"a3", false, 0, 0},
      {"E3", false, 0, 0},
      {"A 3", false, 0, 0},
      {"C-1", false, 0, 0},
      {",223,Yak_Station_BBS", false, 0, 0},
  };
  // Kind and count are compared for accepted lines only, since the parser leaves both untouched
  // when it refuses. The last case is an ordinary nodelist entry, which must not pass for a
  // command: that is how a wrong count in an A command comes to light.
  for (const auto& c : cases) {
    char kind = 0;
    uint64_t count = 0;
    EXPECT_EQ(ParseNodediffCommand(c.line, &kind, &count), c.command) << c.line;
    if (c.command) {
      EXPECT_EQ(kind, c.kind) << c.line;
      EXPECT_EQ(count, c.count) << c.line;
    }
  }
}

TEST(NodediffApplierTest, RealNodediffsMakeTheNextEditionsLineForLine) {
  const std::string dir = TestDataDir() + "/nodelists/";
  // 002 + d23 = 023; and d30 on top of that = 030, both applied at once.
  const EditionSource e023 =
      Nodediff(dir + "received/tqwnet.d23", PlainEdition(dir + "tqwnet/tqwnet.002"));
  // The base here is itself a nodediff on 002, so reading 030 pulls each copied line through two
  // appliers.
  const EditionSource e030 = Nodediff(dir + "received/tqwnet.d30", e023);
  for (const auto& [edition, expected] :
       {std::pair{e023, "tqwnet/tqwnet.023"}, std::pair{e030, "tqwnet/tqwnet.030"}}) {
    EditionReader reader;
    const EditionSource* failed = nullptr;
    ASSERT_EQ(reader.Open(edition, &failed), 0);
    ASSERT_EQ(reader.text(), nullptr);
    uint16_t rc = 0;
    EXPECT_EQ(AllLines(reader.nodediff(), &rc), LinesOfFile(dir + expected)) << expected;
    EXPECT_EQ(rc, 0);

    // A second reader, because the first has been read to its end; this one is opened for checking
    // and goes through the whole result itself.
    EditionReader checked;
    ASSERT_EQ(checked.Open(edition, &failed, EditionReader::Use::kCheck), 0);
    const EditionCheck check = checked.CheckWhole();
    EXPECT_EQ(check.error, 0) << expected;
    EXPECT_EQ(check.unusable, nullptr) << check.reason;
  }
}

// A small edition and its next one, each with the CRC it states.
const char kOldRest[] = "Zone,2,Europe\r\n"
                        "Host,250,British_Net\r\n"
                        ",1,One\r\n"
                        ",2,Two\r\n";
// The sum leaves out the first line, so it can be worked out before the line that states it is put
// together.
const std::string kOld = ";A Test Nodelist -- Day number 001 : " +
                         std::to_string(UpdateNodelistCrc(0, kOldRest)) + "\r\n" + kOldRest;

std::string NewFirstLine(const std::string& rest) {
  return ";A Test Nodelist -- Day number 008 : " +
         std::to_string(UpdateNodelistCrc(0, rest)) + "\r\n";
}

TEST(NodediffApplierTest, BrokenNodediffsAreRefusedWithTheirReason) {
  const std::string rest = "Zone,2,Europe\r\nHost,250,British_Net\r\n,1,One\r\n,3,Three\r\n";
  const std::string head = std::string(";A Test Nodelist -- Day number 001 : 00000\r\n") +
                           "D1\r\nA1\r\n" + NewFirstLine(rest);
  // On the old edition, D1 and A1 in head swap the first line, C3 copies the Zone, Host and
  // ",1,One" lines, D1 drops ",2,Two" and A1 adds ",3,Three". The result after its first line is
  // exactly rest, so the CRC fits.
  const std::string good = head + "C3\r\nD1\r\nA1\r\n,3,Three\r\n";
  // "Thre" applies without trouble, and the CRC alone gives it away. The extra C1 fails because
  // D1, C3 and D1 have already used up all five old lines. ",4,Four" stands where a command
  // belongs, and A5 finds one line of its five.
  const struct {
    std::string diff;
    const char* reason;  // "" for a sound one
  } cases[] = {
      {good, ""},
      {good + "\x1A", ""},                                     // Ctrl-Z after the commands
      {head + "C3\r\nD1\r\nA1\r\n,3,Thre\r\n", "nodediff result fails its CRC"},
      {head + "C3\r\nD1\r\nA1\r\n,3,Three\r\nC1\r\n", "nodediff runs past the end of TQWNET.OLD"},
      {head + "C4000000000\r\n", "nodediff runs past the end of TQWNET.OLD"},
      {head + "D99999999999999999999\r\n", "nodediff runs past the end of TQWNET.OLD"},
      {head + "C3\r\nD1\r\nA5\r\n,3,Three\r\n", "damaged nodediff"},  // cut in its A lines
      {head + "C3\r\nD1\r\nA1\r\n,3,Three\r\n,4,Four\r\n", "damaged nodediff"},
      {head + "A18446744073709551615\r\n,3,Three\r\n", "damaged nodediff"},
  };
  TempDir dir;
  WriteFileText(dir.File("OLD"), kOld);
  EditionSource old = PlainEdition(dir.File("OLD"));
  // The messages about running past the end name the old edition, so the expected texts depend on
  // this name.
  old.name = "TQWNET.OLD";
  for (const auto& c : cases) {
    WriteFileText(dir.File("DIFF"), c.diff);
    const EditionSource edition = Nodediff(dir.File("DIFF"), old);
    EditionReader reader;
    const EditionSource* failed = nullptr;
    ASSERT_EQ(reader.Open(edition, &failed, EditionReader::Use::kCheck), 0);
    const EditionCheck check = reader.CheckWhole();
    // A broken nodediff is no read error: error stays 0, and the fault is told by unusable and
    // reason.
    EXPECT_EQ(check.error, 0) << c.diff;
    EXPECT_EQ(check.reason, c.reason) << c.diff;
    EXPECT_EQ(check.unusable, *c.reason != 0 ? &edition : nullptr) << c.diff;
  }
}

TEST(NodediffApplierTest, AFaultBelowIsBlamedOnTheNodediffThatHasIt) {
  // The first of two nodediffs in a row has the wrong CRC: the second one,
  // applied on its result, is not the one to blame.
  const std::string rest = "Zone,2,Europe\r\nHost,250,British_Net\r\n,1,One\r\n,2,Two\r\n";
  TempDir dir;
  WriteFileText(dir.File("OLD"), kOld);
  // The result states 1 as its CRC, which does not fit the four lines C4 copies. The nodediff
  // after it states the right sum for the same lines, so the fault lies in this one alone.
  WriteFileText(dir.File("D8"), std::string(";A Test Nodelist -- Day number 001 : 00000\r\n") +
                                    "D1\r\nA1\r\n;A Test Nodelist -- Day number 008 : 1\r\nC4\r\n");
  WriteFileText(dir.File("D15"), ";A Test Nodelist -- Day number 008 : 1\r\nD1\r\nA1\r\n" +
                                     NewFirstLine(rest) + "C4\r\n");
  const EditionSource first = Nodediff(dir.File("D8"), PlainEdition(dir.File("OLD")));
  const EditionSource second = Nodediff(dir.File("D15"), first);
  EditionReader reader;
  const EditionSource* failed = nullptr;
  ASSERT_EQ(reader.Open(second, &failed, EditionReader::Use::kCheck), 0);
  const EditionCheck check = reader.CheckWhole();
  // second holds its own copy of first, so the edition blamed is that copy and not the variable
  // first.
  EXPECT_EQ(check.unusable, second.base.get());
  EXPECT_EQ(check.reason, "nodediff result fails its CRC");

  // A nodediff whose edition file has gone since: the open names it.
  std::remove(dir.File("OLD").c_str());
  // 2 is the error number for a file not found. Both nodediffs are still there; the missing file
  // lies two levels down, and first and the copy of it in second share that base object, so the
  // pointers agree.
  EXPECT_EQ(reader.Open(second, &failed), 2);
  EXPECT_EQ(failed, first.base.get());
}

}  // namespace
}  // namespace tarvo
