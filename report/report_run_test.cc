// End-to-end runs of the built tarvo in a temporary directory: the report
// file is compared byte for byte, the console transcript line for line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "config/config_record.h"
#include "testing/platform_test_util.h"
#include "report/state/reported_pairs.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::CopyFile;
using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::SourceDir;
using testing_support::TempDir;
using testing_support::TestDataDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

// The date as the report shows it, MM/DD/YY, from the test's own clock.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];  // room for any int, so that no build warns of a cut
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  return text;
}

// Expected report text: LF lines become CR LF, a "|" at the end of a line
// marks where trailing blanks end, "{TODAY}" is the date.
std::string Expected(std::string text) {
  // A raw string that opens with a line end would give the report an empty first line, so one
  // leading LF is dropped, and no more than one. A text that must really begin with an empty line
  // needs two.
  if (!text.empty() && text[0] == '\n') text.erase(0, 1);
  const std::string today = Today();
  // The search starts from the front again after each replacement. It comes to an end because the
  // date itself holds no mark. The 7 below is the length of the mark with its braces.
  for (size_t p = text.find("{TODAY}"); p != std::string::npos; p = text.find("{TODAY}")) {
    text.replace(p, 7, today);
  }
  std::string out;
  size_t start = 0;
  // Each pass takes one line. A text that ends in LF gives no extra empty line, because start then
  // equals the size; a last line without LF still gets its CR LF. So "a\nb" and "a\nb\n" have the
  // same result.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // One bar goes and the blanks before it stay, which keeps trailing blanks visible in the
    // source. "2       Down |" therefore expects a line that ends in one blank. A line that should
    // end in a real bar would need two.
    if (!line.empty() && line.back() == '|') line.pop_back();
    out += line + "\r\n";
    start = end + 1;
  }
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The transcript of the banner and the memory lines, as every run starts.
std::string BannerTranscript() {
  // The frame's characters take three bytes each in UTF-8 but one column on the screen, so the
  // width is counted in repetitions: 76 between the two corners.
  const std::string bar = Repeat("\xE2\x94\x80", 76);
  const std::string side = "\xE2\x94\x82";
  // One blank, the text and its padding make 1 + 75 = 76 columns, the width of the bar. The text
  // may have at most 75 bytes, since the unsigned subtraction would wrap beyond that, and it must
  // be plain ASCII for bytes to equal columns.
  auto row = [&](const std::string& text) {
    return side + " " + text + std::string(75 - text.size(), ' ') + side + "\n";
  };
  // The node figure follows from the memory figure by the rule of ComputeMaxNodes: 1000000 / 178
  // is 5617.98, which rounds to 5618. If one of the two numbers changes, the other has to change
  // with it.
  return "\xE2\x94\x8C" + bar + "\xE2\x94\x90\n" +
         row("Tarvo 1.00  -  Nodelist Change Report Generator") +
         row("Copyright (c) the Tarvo developers. Free software.") + row("") +
         "\xE2\x94\x94" + bar + "\xE2\x94\x98\n" +
         "\n"
         "Available Memory : 1000000 bytes\n"
         "Maximum Nodes    : 5618\n"
         "\n";
}

// Gives each test its own directory and its own configuration in memory. A test puts editions into
// dir, changes fields of config, and calls Run, which writes NET.CFG and starts the built program
// there. A change to config made after Run has no effect until the next Run. googletest builds a
// new object for each test, so nothing set here carries over to another one.
class TarvoRunTest : public ::testing::Test {
 protected:
  // The smallest job that can succeed: net 2:250, editions named NODELIST with some extension, and
  // the report in NET.RPT. Fields not set here keep the defaults of ConfigRecord, and with those a
  // run inserts no texts and sends no message, as kDone shows. Report reads NET.RPT by name, so a
  // test that changes outputFile can't use it for the new file.
  TarvoRunTest() {
    config.zoneNumber = "2";
    config.netNumber = "250";
    config.nodelistPath = "NODELIST";
    config.outputFile = "NET.RPT";
  }

  // An edition dated day (of March 2024); later days are newer.
  void Edition(const std::string& name, const std::string& text, int day) {
    // The file is written before its time is set, because writing stamps it with the present time.
    // In the other order each edition would carry the moment of the test, and the choice of new
    // and old would no longer follow day.
    WriteFileText(dir.File(name), text);
    SetFileTime(dir.File(name), 2024, 3, day);
  }

  // A real edition of the test data (folder/name) copied in as `as`,
  // dated as its header says.
  void RealEdition(const std::string& source, const std::string& as, int year, int month,
                   int day) {
    // As in Edition, the stamp comes after the copy, so that the date given here is the one the
    // program sees.
    CopyFile(TestDataDir() + "/nodelists/" + source, dir.File(as));
    SetFileTime(dir.File(as), year, month, day);
  }

  // Encodes the present state of config into one record of fixed size. Tests that start the
  // program through RunProgram in dir, and not through Run, have to call this themselves unless
  // they bring a configuration of their own.
  void WriteConfig(const std::string& name = "NET.CFG") {
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(dir.File(name), bytes);
  }

  // The record is written anew before each start, so a test can change a field and run again. The
  // arguments given replace the default list, so a test that passes an option must name NET.CFG as
  // well. NET.CFG exists in dir even when the arguments name another file.
  RunResult Run(const std::vector<std::string>& args = {"NET.CFG"}) {
    WriteConfig();
    return RunProgram(BinDir() + "/tarvo", args, dir.path());
  }

  // Reads what is on disk now. After a run that should write no report, a file left from an
  // earlier run would still be read, which is why some tests remove NET.RPT between runs.
  std::string Report() { return ReadFileText(dir.File("NET.RPT")); }

  // The transcript of a run that reads NET.CFG and both editions.
  static std::string RunTranscript(const std::string& newName, const std::string& oldName,
                                   const std::string& tail) {
    // The new edition is read before the old one, so its name comes first. Everything after the
    // two readings belongs in tail, from notes such as a net not found up to the closing empty
    // line.
    return BannerTranscript() + "Reading NET.CFG (Config File) ... Finished.\n" + "Reading " +
           newName + " (New Nodelist) ... Finished.\n" + "Reading " + oldName +
           " (Old Nodelist) ... Finished.\n" + tail;
  }

  TempDir dir;
  // Reaches the program through NET.CFG alone: a field set here counts once WriteConfig has
  // encoded it.
  ConfigRecord config;
};

// The end of a run that writes NET.RPT and sends no message; with a message, a line for the
// sending stands before the empty one. It is a plain array, so joining it to a literal needs a
// std::string on one side.
const char kDone[] =
    "Building Report ...  Finished.\n"
    "Creating NET.RPT (Report File) ... Finished!\n"
    "\n";

TEST_F(TarvoRunTest, BundledExampleReportsNet250BetweenTwoRealEditions) {
  // The example of the README: the 2014 and the 2024 FidoNet lists. The
  // old edition's net is the last of its region: the Region line after it
  // ends the net and is no node of it.
  const std::string example = SourceDir() + "/examples/net250/";
  // The example has its own configuration, so this test starts the program directly and leaves the
  // fixture's record out of it.
  for (const char* name : {"NET250.CFG", "NODELIST.122", "NODELIST.351", "TOP.TXT", "BOTTOM.TXT"}) {
    CopyFile(example + name, dir.File(name));
  }
  // The choice of new and old goes by time stamp, so the stamps are set after copying. By
  // extension alone .351 would also be the higher one, but here the years 2014 and 2024 settle it.
  SetFileTime(dir.File("NODELIST.122"), 2014, 5, 2);
  SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
  const RunResult r = RunProgram(BinDir() + "/tarvo", {"NET250.CFG"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET250.CFG (Config File) ... Finished.\n"
                       "Reading NODELIST.351 (New Nodelist) ... Finished.\n"
                       "Reading NODELIST.122 (Old Nodelist) ... Finished.\n"
                       "Building Report ...  Finished.\n"
                       "Creating NET250.RPT (Report File) ... Finished!\n"
                       "Sending message (MAIL/NLCHANGE) ... Finished!\n"
                       "\n");
  const std::string report = ReadFileText(dir.File("NET250.RPT"));
  // The stored report has LF line ends and a mark for the date, so it passes through Expected
  // before the comparison by bytes.
  EXPECT_EQ(report, Expected(ReadFileText(SourceDir() + "/report/testdata/net250_122_351.txt")));
  // The JAM base the run created, with the report as its one message.
  EXPECT_EQ((std::vector<std::string>{"nlchange.jdt", "nlchange.jdx", "nlchange.jhr",
                                      "nlchange.jlr"}),
            ListDirectory(dir.File("MAIL")));
  std::string text;
  // The message text ends its lines with CR alone. Dropping each LF from the report's CR LF pairs
  // leaves exactly that, so the text can be built from the report instead of being stored a second
  // time.
  for (char c : report) {
    if (c != '\n') text += c;
  }
  // The base was new, so its text file holds this one message and nothing else. The tear line and
  // the origin line follow the report directly and end with CR too.
  EXPECT_EQ(text + "\r--- Tarvo 1.00\r * Origin: British Net (2:250/0)\r",
            ReadFileText(dir.File("MAIL/nlchange.jdt")));
  // The work file is gone after a good run, so the directory keeps the report and the message base
  // and no intermediate copy.
  EXPECT_FALSE(FileExistsExactly(dir.File("TARVO.TMP")));
}

TEST_F(TarvoRunTest, RegionLineEndsTheLastNetOfItsRegion) {
  // FidoNet's net 2:469 is followed by Region 48 in the 2014 list and by
  // Region 50 in the 2024 one, each with independent nodes of its own:
  // none of them belongs to the net.
  RealEdition("fidonet/NODELIST.122", "NODELIST.122", 2014, 5, 2);
  RealEdition("fidonet/NODELIST.351", "NODELIST.351", 2024, 12, 16);
  // Everything else stays as the constructor set it, so the zone is 2 and the report goes to
  // NET.RPT.
  config.netNumber = "469";
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, RunTranscript("NODELIST.351", "NODELIST.122", kDone));
  EXPECT_EQ(Report(), Expected(ReadFileText(SourceDir() + "/report/testdata/net469_122_351.txt")));
}

// Reports of the real editions of three networks, byte for byte: the first
// and the last net of a file, the last of a zone, the first of a zone two
// editions apart, a network of one zone and its last net; a net whose only
// change is a changed node; and one edition under two names, which has no
// changes at all. The names on disk are taken as they are (tqwNet's are
// lower case), the configured base name is upper case.
TEST_F(TarvoRunTest, RealEditionsGiveTheirReports) {
  struct Case {
    const char* network;
    const char* newer;
    const char* older;
    const char* zone;
    const char* net;
    const char* olderCopyOf = nullptr;  // the older edition is this one renamed
  } cases[] = {
      {"fidonet", "NODELIST.353", "NODELIST.351", "1", "102"},
      {"fidonet", "NODELIST.353", "NODELIST.351", "1", "396"},
      {"fidonet", "NODELIST.353", "NODELIST.351", "2", "5030"},
      {"fidonet", "NODELIST.353", "NODELIST.351", "4", "930"},
      {"fidonet", "NODELIST.351", "NODELIST.122", "2", "201"},
      // 2:292/80 and /854 changed their names; nothing else in the net changed.
      {"fidonet", "NODELIST.353", "NODELIST.351", "2", "292"},
      {"fsxnet", "FSXNET.135", "FSXNET.128", "21", "1"},
      {"fsxnet", "FSXNET.135", "FSXNET.128", "21", "5"},
      {"tqwnet", "tqwnet.030", "tqwnet.023", "1337", "3"},
      {"tqwnet", "tqwnet.023", "tqwnet.002", "1337", "1"},
      {"tqwnet", "tqwnet.030", "tqwnet.029", "1337", "2", "tqwnet.030"},
  };
  for (const Case& c : cases) {
    TempDir job;
    const std::string newer = c.newer;
    const std::string older = c.older;
    const std::string source = TestDataDir() + "/nodelists/" + c.network + "/";
    CopyFile(source + (c.olderCopyOf != nullptr ? c.olderCopyOf : c.older), job.File(older));
    CopyFile(source + newer, job.File(newer));
    SetFileTime(job.File(older), 2026, 1, 1);
    SetFileTime(job.File(newer), 2026, 1, 8);
    std::string base = newer.substr(0, newer.find('.'));
    for (char& ch : base) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    config.nodelistPath = base;
    config.zoneNumber = c.zone;
    config.netNumber = c.net;
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(job.File("NET.CFG"), bytes);
    const RunResult r = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, job.path());
    // fidonet_353_351_1-102.txt: the network, the two editions' extensions, the net.
    const std::string golden = std::string(c.network) + "_" + newer.substr(newer.size() - 3) + "_" +
                               older.substr(older.size() - 3) + "_" + c.zone + "-" + c.net + ".txt";
    EXPECT_EQ(r.exitCode, 0) << golden;
    // The console shows the names found on disk; the report its own way.
    EXPECT_EQ(r.out, RunTranscript(newer, older, kDone)) << golden;
    EXPECT_EQ(ReadFileText(job.File("NET.RPT")),
              Expected(ReadFileText(SourceDir() + "/report/testdata/real/" + golden)))
        << golden;
  }
}

// The start of a ZIP archive as a nodelist hub ships it (a local header,
// with its NUL bytes) and then noise where the packed member should be.
std::vector<uint8_t> ZipArchive(const std::string& member) {
  std::vector<uint8_t> bytes = {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0x31, 0x5A, 0x8E, 0x58,
                                0x10, 0x7A, 0x2B, 0x4C, 0x00, 0x20, 0x00, 0x00, 0x70, 0x8D,
                                0x00, 0x00, static_cast<uint8_t>(member.size()), 0, 0, 0};
  // Byte by byte: GCC 12 at -O2 sees a copy past the header in insert().
  for (char c : member) bytes.push_back(static_cast<uint8_t>(c));
  for (uint32_t i = 0; i < 4000; ++i) bytes.push_back(static_cast<uint8_t>(i * 2654435761u >> 24));
  return bytes;
}

TEST_F(TarvoRunTest, ADamagedArchiveEndsTheRunUnlessOlderThanTheTwoNewest) {
  // fsxNet ships FSXNET.Z35 beside FSXNET.135; the archive came in last,
  // and it is damaged.
  config.zoneNumber = "21";
  config.netNumber = "1";
  config.nodelistPath = "FSXNET";
  RealEdition("fsxnet/FSXNET.128", "FSXNET.128", 2026, 5, 8);
  RealEdition("fsxnet/FSXNET.135", "FSXNET.135", 2026, 5, 15);
  RunResult r = Run();
  const std::string withoutArchives = Report();
  EXPECT_EQ(r.out, RunTranscript("FSXNET.135", "FSXNET.128", kDone));

  WriteFileBytes(dir.File("FSXNET.Z35"), ZipArchive("FSXNET.135"));
  SetFileTime(dir.File("FSXNET.Z35"), 2026, 5, 15, 13);
  // An older archive would not have been chosen anyway: not named.
  WriteFileBytes(dir.File("FSXNET.Z21"), ZipArchive("FSXNET.121"));
  SetFileTime(dir.File("FSXNET.Z21"), 2026, 5, 1);
  // The newest is damaged: passing over it could report a pair reported
  // before, so the run ends and says why.
  std::filesystem::remove(dir.File("NET.RPT"));
  r = Run();
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET.CFG (Config File) ... Finished.\n"
                       "Damaged nodelist edition: FSXNET.Z35 (damaged archive)\n\n");
  EXPECT_EQ(r.err, "tarvo: cannot read new nodelist edition FSXNET.Z35: damaged archive\n");
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
  // Older than the two newest, it is not looked at.
  SetFileTime(dir.File("FSXNET.Z35"), 2026, 5, 1);
  r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, RunTranscript("FSXNET.135", "FSXNET.128", kDone));
  EXPECT_EQ(Report(), withoutArchives);
  EXPECT_NE(Report().find("Last nodelist (FSXNET.128) : "), std::string::npos);
}

TEST_F(TarvoRunTest, TextEditionsCountWhateverTheirExtension) {
  // A network that ships NODELIST.TXT: the newest text file is the new
  // edition even with a newer binary file beside it; a newer damaged gzip
  // ends the run.
  RealEdition("fidonet/NODELIST.351", "NODELIST.351", 2024, 12, 16);
  RealEdition("fidonet/NODELIST.353", "NODELIST.TXT", 2024, 12, 18);
  WriteFileBytes(dir.File("nodelist.gz"), {0x1F, 0x8B, 8, 0, 'x', 'y'});
  SetFileTime(dir.File("nodelist.gz"), 2024, 12, 19);
  WriteFileBytes(dir.File("NODELIST.IDX"), {'2', ':', '2', '5', '0', 0, 0, 1});
  SetFileTime(dir.File("NODELIST.IDX"), 2024, 12, 20);
  const RunResult damaged = Run();
  EXPECT_EQ(damaged.exitCode, 65);
  EXPECT_EQ(damaged.out, BannerTranscript() +
                             "Reading NET.CFG (Config File) ... Finished.\n"
                             "Damaged nodelist edition: nodelist.gz (damaged archive)\n\n");
  std::filesystem::remove(dir.File("nodelist.gz"));
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET.CFG (Config File) ... Finished.\n"
                       "Skipping NODELIST.IDX (not a text nodelist)\n"
                       "Reading NODELIST.TXT (New Nodelist) ... Finished.\n"
                       "Reading NODELIST.351 (Old Nodelist) ... Finished.\n" +
                       kDone);
  EXPECT_NE(Report().find("This nodelist (NODELIST.TXT) :  15\r\n"), std::string::npos);

  // With only a file that is no edition left, there is nothing to process.
  std::filesystem::remove(dir.File("NODELIST.351"));
  std::filesystem::remove(dir.File("NODELIST.TXT"));
  const RunResult none = Run();
  EXPECT_EQ(none.exitCode, 66);
  EXPECT_EQ(none.out, BannerTranscript() +
                          "Reading NET.CFG (Config File) ... Finished.\n"
                          "Skipping NODELIST.IDX (not a text nodelist)\n"
                          "NO NODELISTS TO PROCESS!\n");
  EXPECT_EQ(none.err, "tarvo: no nodelist edition NODELIST.* in " + dir.path() +
                          "/: none of the files found is one\n");
}

TEST_F(TarvoRunTest, NetMissingFromAnEditionIsNamed) {
  RealEdition("fidonet/NODELIST.351", "NODELIST.351", 2024, 12, 16);
  RealEdition("fidonet/NODELIST.353", "NODELIST.353", 2024, 12, 18);
  // In neither edition: a wrong number, not an empty report.
  config.netNumber = "9999";
  // Sending is turned on so that the checks below mean something: with it off, a missing MAIL
  // directory would not show that the run stopped before posting.
  config.sendMessage = 1;
  config.messageBase = "MAIL";
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 65);
  // The first miss is noted at once with the name of the new edition. After the second, one line
  // speaks of both, so the old edition gets no line of its own. Nothing is built or created after
  // that.
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET.CFG (Config File) ... Finished.\n"
                       "Reading NODELIST.353 (New Nodelist) ... Finished.\n"
                       "Net 2:9999 not found in NODELIST.353\n"
                       "Reading NODELIST.351 (Old Nodelist) ... Finished.\n"
                       "Net 2:9999 not found in either edition\n"
                       "\n");
  EXPECT_EQ(r.err, "tarvo: net 2:9999 not found in NODELIST.353 or NODELIST.351\n");
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
  EXPECT_FALSE(FileExistsExactly(dir.File("MAIL")));
  // Turned off again because the next run succeeds, and kDone has no line about a message.
  config.sendMessage = 0;

  // A net that is new in the newer edition: only the older one lacks it.
  config.netNumber = "250";
  // The list is cut down to its Zone line, so zone 2 exists in it but has no net 250.
  WriteFileText(dir.File("NODELIST.351"), "Zone,2,Europe,X,Y,-Unpublished-,300,CM\r\n");
  // Rewriting the file gave it the present time, which is later than the stamp of NODELIST.353.
  // Without this line the two would change places and the cut-down list would be the new edition.
  SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
  r = Run();
  // A net missing from one edition is a note and no failure: the run goes on to build and write
  // the report.
  EXPECT_EQ(r.out, RunTranscript("NODELIST.353", "NODELIST.351",
                                 "Net 2:250 not found in NODELIST.351\n" + std::string(kDone)));
}

// Opens with the line end of the raw string, so the lists built from it begin with an empty line,
// and closes with one, so entries can be appended directly. Its Host line counts as an entry of
// net 250, which adds one to the totals in the reports below.
const char kHead[] = R"(
;A hand-made list
Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM
Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM
)";

TEST_F(TarvoRunTest, OnlyDownNodesStillReportNoChanges) {
  // Net 250 has three entries here: the Host, node 1 and node 5. The Host line of net 251 ends it,
  // and that line is in neither total.
  const std::string list = std::string(kHead) +
                           ",1,Stays_Same,London,Sysop_One,-Unpublished-,300,CM\n"
                           "Down,5,Down_Already,Leeds,Sysop_Five,-Unpublished-,300,CM\n"
                           "Host,251,Other_Net,York,Other,-Unpublished-,300,CM\n";
  Edition("NODELIST.100", list, 1);
  // The same text on both days, so node 5 is down in both editions. It is still listed, because
  // the down section shows the state of the new edition and not a change. The report then says in
  // addition that nothing changed.
  Edition("NODELIST.107", list, 2);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Report(), Expected(R"(
                              Zone #2  Net #250
                     Network Changes Report for {TODAY}



-[ DOWN NODES ]-------------------------------------------------------------

    Node    BBS Name                       SysOp Name
    ----    ------------------------------ ------------------------------
    5       Down Already                   Sysop Five                    |


Total number of down nodes    : 1



There were no changes to report in the nodelist for NET 250!


-[ TOTAL NODES FOR NET 250 ]------------------------------------------------

Last nodelist (NODELIST.100) :   3
This nodelist (NODELIST.107) :   3



This report was automatically generated by Tarvo 1.00.
Copyright (c) the Tarvo developers.

)"));
}

// New, deleted, down and changed nodes at once: node 2 goes down, node 3
// comes back from Down, node 6 is new and down, node 7 has a long name and
// no sysop, node 4 goes; lines with a semicolon never count.
const char kOldList[] = R"(
,1,Stays_Same,London,Sysop_One,-Unpublished-,300,CM
,2,Goes_Down,Leeds,Sysop_Two,-Unpublished-,300,CM
Down,3,Comes_Back,York,Sysop_Three,-Unpublished-,300,CM
,4,Gets_Deleted,Bath,Sysop_Four,-Unpublished-,300,CM
Host,251,Other_Net,York,Other,-Unpublished-,300,CM
)";
// Counting by hand gives the totals below. The old list has the Host and nodes 1 to 4, so 5. The
// new one has the Host and nodes 1, 2, 3, 6, 7 and 8, so 7: node 9 drops out because its line
// contains a semicolon, and for that reason it is not among the new nodes either.
const char kNewList[] = R"(
,1,Stays_Same,London,Sysop_One,-Unpublished-,300,CM
; a comment between the entries
,9,Has;Semicolon,Bath,Sysop_Nine,-Unpublished-,300,CM
Down,2,Goes_Down,Leeds,Sysop_Two,-Unpublished-,300,CM
,3,Comes_Back,York,Sysop_Three,-Unpublished-,300,CM
Down,6,Brand_New_and_Down,Hull,Sysop_Six,-Unpublished-,300,CM
,7,A_New_System_With_A_Very_Long_Name,Hull,,-Unpublished-,9600,CM,XA,INA:x.example
Hub,8,Hub_Eight,Hull,Sysop_Eight,44-1-2345,33600,CM,XA
)";

// The expected report with a mark where each text file may be inserted; WithInserts fills the
// marks and Expected does the rest. The name column is 30 wide, so node 7's name ends after "Long"
// and a blank. Node 6 is both new and down and appears in both sections. Node 3 lost its "Down",
// so its changed field is now empty and the bar alone shows the blank.
const char kAllChangesReport[] = R"(
                              Zone #2  Net #250
                     Network Changes Report for {TODAY}


{TOP}

-[ NEW NODES ]--------------------------------------------------------------

    Node    BBS Name                       SysOp Name
    ----    ------------------------------ ------------------------------
    6       Brand New and Down             Sysop Six                     |
    7       A New System With A Very Long                                |
    8       Hub Eight                      Sysop Eight                   |


Total number of NEW nodes     : 3

{NEW}


-[ DELETED NODES ]----------------------------------------------------------

    Node    BBS Name                       SysOp Name
    ----    ------------------------------ ------------------------------
    4       Gets Deleted                   Sysop Four                    |

Total number of deleted nodes : 1

{DELETED}


-[ DOWN NODES ]-------------------------------------------------------------

    Node    BBS Name                       SysOp Name
    ----    ------------------------------ ------------------------------
    2       Goes Down                      Sysop Two                     |
    6       Brand New and Down             Sysop Six                     |


Total number of down nodes    : 2

{DOWN}


-[ CHANGED NODES (changed fields listed) ]----------------------------------

    Node    Changes
    ----    -------------------------------------------------------------
    2       Down |
    3        |

Total number of changed nodes : 2

{CHANGED}


-[ TOTAL NODES FOR NET 250 ]------------------------------------------------

Last nodelist (NODELIST.100) :   5
This nodelist (NODELIST.107) :   7

{BOTTOM}


This report was automatically generated by Tarvo 1.00.
Copyright (c) the Tarvo developers.

)";

// Fills the places of the inserted files; each text ends with a line end.
std::string WithInserts(std::string text, const std::vector<std::pair<std::string, std::string>>& inserts) {
  // Each mark given must still be in the text. For one that isn't, find answers npos and the
  // replace below throws std::out_of_range. Giving the same mark twice has that result too, since
  // the first pass uses it up.
  for (const auto& [mark, lines] : inserts) {
    const size_t p = text.find(mark);
    // The mark stands on its own line: an absent file leaves no line at all.
    text.replace(p, mark.size() + 1, lines);
  }
  return text;
}

TEST_F(TarvoRunTest, ReportsNewDeletedDownAndChangedNodes) {
  // The + 1 steps over the line end that opens the raw string. kHead already ends its last line,
  // so without it an empty line would stand between the Host and its nodes.
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, RunTranscript("NODELIST.107", "NODELIST.100", kDone));
  // All six marks are filled with nothing, which takes out their lines. Leaving one out of the
  // list would leave its mark in the expected text and fail the comparison.
  EXPECT_EQ(Report(), Expected(WithInserts(kAllChangesReport, {{"{TOP}", ""},
                                                               {"{NEW}", ""},
                                                               {"{DELETED}", ""},
                                                               {"{DOWN}", ""},
                                                               {"{CHANGED}", ""},
                                                               {"{BOTTOM}", ""}})));
}

TEST_F(TarvoRunTest, InsertsTheSixTextFilesWhateverTheirLineEnds) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  // Longer than the 255 characters that an inserted line keeps, so the expected text further down
  // has 255 of them. The other 45 are dropped and do not start a line of their own.
  const std::string longLine(300, 'x');
  WriteFileText(dir.File("top.txt"), "Top line one\r\nTop line two\r\n");
  WriteFileText(dir.File("new.txt"), "Written with LF\nline ends\n");
  // The last line has no line end in the file but gets one in the report, so whatever follows the
  // insert starts on a new line.
  WriteFileText(dir.File("deleted.txt"), longLine + "\r\nafter the long line");
  // The literal is split after \x1A because the a and f of "after" are hexadecimal digits and
  // would be read as part of the escape. What stands behind the Ctrl-Z does not reach the report:
  // the text ends there.
  WriteFileText(dir.File("down.txt"), "CR only\rlines\r\x1A" "after Ctrl-Z\r\n");
  WriteFileText(dir.File("changed.txt"), "\r\nChanged text\r\n");
  WriteFileText(dir.File("bottom.txt"), "Bottom\n");
  config.topFile = "top.txt";
  config.newNodesFile = "NEW.TXT";  // found without regard to case
  config.deletedNodesFile = "deleted.txt";
  config.downNodesFile = "down.txt";
  config.changedNodesFile = "changed.txt";
  config.bottomFile = "bottom.txt";
  // The texts as they should arrive, with LF for each kind of line end; Expected turns them into
  // CR LF. The mark {BOTTOM} has to stay last, because the second half of the test changes it
  // through back().
  std::vector<std::pair<std::string, std::string>> inserts = {
      {"{TOP}", "Top line one\nTop line two\n"},
      {"{NEW}", "Written with LF\nline ends\n"},
      {"{DELETED}", std::string(255, 'x') + "\nafter the long line\n"},
      {"{DOWN}", "CR only\nlines\n"},
      {"{CHANGED}", "\nChanged text\n"},
      {"{BOTTOM}", "Bottom\n"}};
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Report(), Expected(WithInserts(kAllChangesReport, inserts)));

  // A missing file is skipped without a word.
  config.bottomFile = "missing.txt";
  // An absent file has the same effect as no file configured: the line of the mark disappears.
  inserts.back().second = "";
  r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // Neither the console nor the exit code mentions the missing text, so a job can name a file that
  // exists only at times.
  EXPECT_EQ(r.out, RunTranscript("NODELIST.107", "NODELIST.100", kDone));
  EXPECT_EQ(Report(), Expected(WithInserts(kAllChangesReport, inserts)));
}

// A text to insert that names the work file, however: reading the report
// while it is written would copy it into itself without end. The top text
// is long enough that part of the report is on disk when the next text is
// inserted; the size limit turns a run that never ends into a failure.
TEST_F(TarvoRunTest, InsertedTextThatIsTheWorkFileIsRefused) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  std::string top;
  // Each line has 36 characters before the number, then one to four digits and CR LF, so the whole
  // comes to 166890 bytes. The lines stay far below the 255 characters where an insert is cut, so
  // the text can later be found in the report unchanged.
  for (int i = 0; i < 4000; ++i) {
    top += "A line of the long top text, number " + std::to_string(i) + "\r\n";
  }
  WriteFileText(dir.File("TOP.TXT"), top);
  // The link points at a file that does not exist yet. The run itself creates TARVO.TMP, and from
  // then on the link leads to the file being written. Comparing names would not find this case.
  std::filesystem::create_symlink("TARVO.TMP", dir.File("LINK.TXT"));
  config.topFile = "TOP.TXT";
  // A row points at the field of config to fill, so the loop can set and empty it without knowing
  // which insert it is. The last member is the name as the message shows it: a bare name as it is
  // on disk, a path as it was given.
  const struct {
    std::string* field;
    const char* name;
    const char* shown;
  } cases[] = {
      {&config.bottomFile, "tarvo.tmp", "TARVO.TMP"},
      {&config.changedNodesFile, "./TARVO.TMP", "./TARVO.TMP"},
      {&config.newNodesFile, "LINK.TXT", "LINK.TXT"},
  };
  // Sets 64 MiB, more than these reports need, and stays in force to the end of the test, so the
  // last run below is held to it as well.
  testing_support::ScopedFileSizeLimit limit(64u << 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *c.field = c.name;
    // The field is emptied right after this run, so the next row has one bad name and not two, and
    // the run after the loop has none.
    const RunResult r = Run();
    *c.field = "";
    EXPECT_EQ(r.exitCode, 66) << r.out << r.err;
    EXPECT_NE(r.out.find("Building Report ...  ERROR!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, std::string("tarvo: cannot insert text file ") + c.shown +
                         ": it is the work file of tarvo\n");
    EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
  }
  // A long text inserted twice, the second time with part of the report
  // on disk, is inserted whole both times.
  config.bottomFile = "TOP.TXT";
  // The top text is still configured from before, so the same file is now inserted at both ends of
  // the report. Reading one file twice is allowed; what counts is whether it is the file being
  // written.
  ASSERT_EQ(Run().exitCode, 0);
  const std::string report = Report();
  const size_t first = report.find(top);
  ASSERT_NE(first, std::string::npos);
  // The search begins behind the first copy, so a single copy can't be counted twice.
  EXPECT_NE(report.find(top, first + top.size()), std::string::npos);
}

TEST_F(TarvoRunTest, EmptyNetTextIsANetInNeitherEdition) {
  // A record created new: everything empty but the output file.
  config = ConfigRecord();
  // Replacing the whole record above also cleared what the constructor had set. These two fields
  // are filled again so that the run gets as far as reading both editions.
  config.nodelistPath = "NODELIST";
  config.outputFile = "NET.RPT";
  Edition("NODELIST.001", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.002", std::string(kHead) + (kNewList + 1), 2);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 65);
  // The message has nothing on either side of the colon, because it shows the zone and net texts
  // as they are in the record.
  EXPECT_NE(r.out.find("Net : not found in either edition\n\n"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
}

TEST_F(TarvoRunTest, OnlyTheConfiguredZoneCountsAndLongDescriptionsAreNotCentred) {
  // Net 250 also exists in zones 1 and 3; only zone 2's changes would show.
  const std::string zone2 =
      "Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM\n"
      "Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM\n"
      ",1,Stays_Same,London,Sysop_One,-Unpublished-,300,CM\n"
      "Region,28,Benelux,Driebergen,Region_Coord,-Unpublished-,300,CM\n"
      "Host,280,Dutch_Net,Utrecht,Other,-Unpublished-,300,CM\n";
  // Placed after zone 2 in both editions, so a reader that does not stop at the end of its zone
  // would meet a second net 250 here.
  const std::string zone3 =
      "Zone,3,Australia,Sydney,Zone_Coord,-Unpublished-,300,CM\n"
      "Host,250,Down_Under,Perth,Other,-Unpublished-,300,CM\n";
  // The old edition has a net 250 before zone 2 and another after it, each with a node that the
  // new edition lacks. If either were counted, a deleted node or a total other than 2 would show.
  // In zone 2 the net is the Host and node 1, and the Region line ends it.
  Edition("NODELIST.100",
          "Zone,1,America,Toronto,ZC,-Unpublished-,300,CM\n"
          "Host,250,US_Net,Boston,Other,-Unpublished-,300,CM\n"
          ",1,Old_In_Zone_1,Boston,Someone,-Unpublished-,300,CM\n" +
              zone2 + zone3 + ",7,Only_In_Zone_3,Perth,Someone,-Unpublished-,300,CM\n",
          1);
  Edition("NODELIST.107", zone2 + zone3, 2);
  // With 78 characters the line starts at the left edge, where the two heading lines under it are
  // indented to stand in the middle.
  config.description = std::string(78, 'D');
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // Expected drops one leading line end. The one added here is used up by that, and the one that
  // opens the raw string then ends the description's line.
  EXPECT_EQ(Report(), Expected(std::string("\n") + std::string(78, 'D') + R"(
                              Zone #2  Net #250
                     Network Changes Report for {TODAY}



There were no changes to report in the nodelist for NET 250!


-[ TOTAL NODES FOR NET 250 ]------------------------------------------------

Last nodelist (NODELIST.100) :   2
This nodelist (NODELIST.107) :   2



This report was automatically generated by Tarvo 1.00.
Copyright (c) the Tarvo developers.

)"));
}

// A net of count entries: the Host and count - 1 nodes.
std::string NetOfSize(int count) {
  // kHead brings the Host, which is the first of the count entries. The loop adds nodes 1 to count
  // - 1, so 2700 gives nodes 1 to 2699.
  std::string list = std::string(kHead);
  for (int i = 1; i < count; ++i) {
    list += "," + std::to_string(i) + ",BBS_" + std::to_string(i) + ",Town,Sysop,-Unpublished-,300,CM\r\n";
  }
  // The Host of net 251 ends the net and is not part of count. These lines end in CR LF while
  // kHead's end in LF, so the lists mix both.
  return list + "Host,251,Other_Net,York,Other,-Unpublished-,300,CM\r\n";
}

TEST_F(TarvoRunTest, NetOfExactlyTheTableSizeFitsAndOneMoreIsRefused) {
  Edition("NODELIST.100", NetOfSize(2700), 1);
  Edition("NODELIST.107", NetOfSize(2700), 2);
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // Both totals include the Host, so they show the full 2700 and prove that the last entry was
  // kept.
  EXPECT_NE(Report().find("Last nodelist (NODELIST.100) : 2700\r\n"
                          "This nodelist (NODELIST.107) : 2700\r\n"),
            std::string::npos);

  // Removed so that the check at the end speaks about the second run and not about the report of
  // the first.
  std::filesystem::remove(dir.File("NET.RPT"));
  // One entry more than fits, with a later day so that it remains the new edition. The new edition
  // is read first, so the run ends before it opens the old one, and the transcript has no line for
  // that.
  Edition("NODELIST.107", NetOfSize(2701), 3);
  r = Run();
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.err, "tarvo: cannot read net 2:250 of NODELIST.107: more entries than the 2700 that fit\n");
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET.CFG (Config File) ... Finished.\n"
                       // The message follows the progress text; the console wraps it
                       // at column 80, the transcript keeps it one line.
                       "Reading NODELIST.107 (New Nodelist) ...Insufficient memory to process New "
                       "Nodelist.  The maximum number of entries\n"
                       "for the net is 2700.\n"
                       "\n"
                       "\n");
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
}

TEST_F(TarvoRunTest, PicksTheTwoNewestEditionsByTimeStamp) {
  const std::string list = std::string(kHead) + (kOldList + 1);
  // The stamps run against the extensions: .300 is the oldest and .100 the newest. By stamp the
  // run compares .100 with .200 and leaves .300 out, where going by number would have taken .300
  // as the new one.
  Edition("nodelist.300", list, 1);
  Edition("nodelist.100", list, 3);
  Edition("nodelist.200", list, 2);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, RunTranscript("nodelist.100", "nodelist.200", kDone));
}

TEST_F(TarvoRunTest, HelpAndVersionAndOptionsThatAreWrong) {
  RunResult r;
  for (const char* option : {"--version", "-V"}) {
    // Version and help leave out the banner, so the output starts with the text that was asked
    // for.
    r = Run({option});
    EXPECT_EQ(r.exitCode, 0);
    // The GNU form: name and version, copyright, licence, no warranty.
    EXPECT_EQ(r.out,
              "tarvo 1.00\n"
              "Copyright (C) 2026 The Tarvo developers.\n"
              "Licence MIT: the MIT licence <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(r.err, "");
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"-q", "--help", "NET.CFG"}}) {
    // The last row has -q and a configuration besides --help. Help still wins, is printed in spite
    // of -q, and no report is made.
    r = Run(args);
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 can match at the start alone, so this tests for a prefix without
    // searching the rest of the text.
    EXPECT_EQ(r.out.rfind("Usage: tarvo [OPTION]... CONFIG-FILE\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  -V, --version     show the version and exit\n"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  // After "--" every argument is a file, a lone "-" too.
  r = Run({"--", "--help"});
  EXPECT_EQ(r.exitCode, 66);
  // The name goes through the normal path for a configuration file, banner included, which shows
  // that it was not taken as the option.
  EXPECT_EQ(r.out, BannerTranscript() + "Reading --help (Config File) ... ERROR!\n\n");
  EXPECT_EQ(r.err, "tarvo: cannot open configuration file --help: No such file or directory\n");
}

// One run of the table below: what it is given, and how it must end.
struct ExitCase {
  const char* name;
  // Fills the job directory, may change the record, and answers the program's arguments. It is
  // called before the record is encoded, so its changes reach NET.CFG. Files the case needs must
  // be put into the directory it is given, not into the fixture's.
  std::function<std::vector<std::string>(TempDir& dir, ConfigRecord& config)> prepare;
  // Across the table the codes fall into groups: 64 for the command line, 65 for content that
  // can't be used, 66 for input that can't be found or opened, 73 for the work file or the report,
  // and 74 for the message base.
  int exitCode;
  std::string err;   // "{DIR}" is the job directory
  bool reported;     // NET.RPT was written
  bool posted;       // a message went into MAIL
  // False for the cases that rest on permission bits, since root is not held back by them and the
  // run would succeed. The rows that leave it out run for all users.
  bool asRootToo = true;
};

TEST_F(TarvoRunTest, EveryWayARunEndsHasItsExitCodeAndReason) {
  const std::string list = std::string(kHead) + (kNewList + 1);
  const auto editions = [&](TempDir& d) {
    WriteFileText(d.File("NODELIST.100"), std::string(kHead) + (kOldList + 1));
    SetFileTime(d.File("NODELIST.100"), 2024, 3, 1);
    WriteFileText(d.File("NODELIST.107"), list);
    SetFileTime(d.File("NODELIST.107"), 2024, 3, 2);
  };
  using Args = std::vector<std::string>;
  const Args cfg = {"NET.CFG"};
  const std::string usage = "; try 'tarvo --help'\n";
  const ExitCase cases[] = {
      {"success", [&](TempDir& d, ConfigRecord&) { editions(d); return cfg; }, 0, "", true, true},
      {"unknown option",
       [&](TempDir& d, ConfigRecord&) { editions(d); return Args{"--frobnicate", "NET.CFG"}; }, 64,
       "tarvo: unrecognized option '--frobnicate'" + usage, false, false},
      {"unknown short option",
       [&](TempDir& d, ConfigRecord&) { editions(d); return Args{"-qx", "NET.CFG"}; }, 64,
       "tarvo: invalid option -- 'x'" + usage, false, false},
      {"no configuration", [&](TempDir& d, ConfigRecord&) { editions(d); return Args{}; }, 64,
       "tarvo: no configuration file given" + usage, false, false},
      {"two configurations",
       [&](TempDir& d, ConfigRecord&) { editions(d); return Args{"NET.CFG", "NET.CFG"}; }, 64,
       "tarvo: one configuration file expected, 2 given" + usage, false, false},
      {"old without new",
       [&](TempDir& d, ConfigRecord&) { editions(d); return Args{"--old", "NODELIST.100", "NET.CFG"}; },
       64, "tarvo: option '--old' needs '--new' beside it" + usage, false, false},
      {"short configuration",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         WriteFileText(d.File("short.cfg"), std::string(500, '\0'));
         return Args{"short.cfg"};
       },
       65, "tarvo: cannot read configuration file short.cfg: not a configuration file (500 bytes; a configuration is 1076)\n",
       false, false},
      {"empty configuration",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         WriteFileText(d.File("empty.cfg"), "");
         return Args{"empty.cfg"};
       },
       65, "tarvo: cannot read configuration file empty.cfg: not a configuration file (0 bytes; a configuration is 1076)\n",
       false, false},
      {"an edition named as configuration",
       [&](TempDir& d, ConfigRecord&) { editions(d); return Args{"NODELIST.107"}; }, 65,
       "tarvo: cannot read configuration file NODELIST.107: not a configuration file (" +
           std::to_string(list.size()) + " bytes; a configuration is 1076)\n",
       false, false},
      {"net in neither edition",
       [&](TempDir& d, ConfigRecord& c) { editions(d); c.netNumber = "9999"; return cfg; }, 65,
       "tarvo: net 2:9999 not found in NODELIST.107 or NODELIST.100\n", false, false},
      {"missing configuration",
       [&](TempDir& d, ConfigRecord&) { editions(d); return Args{"missing.cfg"}; }, 66,
       "tarvo: cannot open configuration file missing.cfg: No such file or directory\n", false, false},
      {"configuration that is a directory",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         std::filesystem::create_directory(d.File("Jobs"));
         return Args{"jobs"};
       },
       66, "tarvo: cannot open configuration file Jobs: Is a directory\n", false, false},
      {"unreadable configuration",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         WriteFileText(d.File("secret.cfg"), std::string(1076, '\0'));
         std::filesystem::permissions(d.File("secret.cfg"), std::filesystem::perms::none);
         return Args{"secret.cfg"};
       },
       66, "tarvo: cannot open configuration file secret.cfg: Permission denied\n", false, false,
       false},
      {"no edition", [&](TempDir&, ConfigRecord&) { return cfg; }, 66,
       "tarvo: no nodelist edition NODELIST.* in {DIR}/: No such file or directory\n", false, false},
      {"only one edition",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         std::filesystem::remove(d.File("NODELIST.100"));
         return cfg;
       },
       66, "tarvo: only one nodelist edition, NODELIST.107: a report compares two\n", false, false},
      {"unreadable edition",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         std::filesystem::permissions(d.File("NODELIST.107"), std::filesystem::perms::none);
         return cfg;
       },
       66, "tarvo: cannot open new nodelist edition NODELIST.107: Permission denied\n", false, false,
       false},
      {"edition given that is a directory",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         std::filesystem::create_directory(d.File("nodelist"));
         return Args{"--old", "NODELIST.100", "--new", "NODELIST", "NET.CFG"};
       },
       66, "tarvo: cannot open new nodelist edition nodelist: Is a directory\n", false, false},
      {"work file cannot be made",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         std::filesystem::create_directory(d.File("TARVO.TMP"));
         return cfg;
       },
       73, "tarvo: cannot create work file {DIR}/TARVO.TMP: Is a directory\n", false, false},
      {"work file is a symbolic link",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         WriteFileText(d.File("precious"), "not tarvo's\n");
         std::filesystem::create_symlink("precious", d.File("TARVO.TMP"));
         return cfg;
       },
       73, "tarvo: cannot create work file {DIR}/TARVO.TMP: Too many levels of symbolic links\n",
       false, false},
      {"output directory missing",
       [&](TempDir& d, ConfigRecord& c) { editions(d); c.outputFile = "out/NET.RPT"; return cfg; },
       73, "tarvo: cannot create report file out/NET.RPT: No such file or directory\n", false, true},
      {"output file is the work file",
       [&](TempDir& d, ConfigRecord& c) { editions(d); c.outputFile = "tarvo.tmp"; return cfg; },
       73, "tarvo: cannot create report file TARVO.TMP: it is the work file of tarvo\n", false, true},
      {"base cannot be made",
       [&](TempDir& d, ConfigRecord& c) {
         editions(d);
         WriteFileText(d.File("plain"), "a file, not a directory");
         c.messageBase = "plain/area";
         return cfg;
       },
       74, "tarvo: cannot open message base plain/area: Not a directory\n", true, false},
      {"base directory not writable",
       [&](TempDir& d, ConfigRecord&) {
         editions(d);
         std::filesystem::create_directory(d.File("MAIL"));
         std::filesystem::permissions(d.File("MAIL"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
         return cfg;
       },
       74, "tarvo: cannot save the message in MAIL: Permission denied\n", true, false, false},
      {"unknown message format",
       [&](TempDir& d, ConfigRecord& c) { editions(d); c.messageFormat = 3; return cfg; }, 74,
       "tarvo: cannot open message base MAIL: no message format 3\n", true, false},
      {"a copy that fails while writing, posted all the same",
       [&](TempDir& d, ConfigRecord& c) {
         editions(d);
         c.outputFile = "/dev/full";
         return cfg;
       },
       73,
       "tarvo: cannot create report file /dev/full: No space left on device; the report was "
       "written in place and may be incomplete\n",
       false, true, true},
      {"both the copy and the posting fail: the first counts",
       [&](TempDir& d, ConfigRecord& c) {
         editions(d);
         c.outputFile = "out/NET.RPT";
         c.messageFormat = 3;
         return cfg;
       },
       73,
       "tarvo: cannot create report file out/NET.RPT: No such file or directory\n"
       "tarvo: cannot open message base MAIL: no message format 3\n",
       false, false},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.asRootToo && geteuid() == 0) continue;  // root reads and writes anything
    TempDir job;
    ConfigRecord record = config;
    record.sendMessage = 1;
    record.messageBase = "MAIL";
    const std::vector<std::string> args = c.prepare(job, record);
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(record, bytes.data());
    WriteFileBytes(job.File("NET.CFG"), bytes);
    const RunResult r = RunProgram(BinDir() + "/tarvo", args, job.path());
    EXPECT_EQ(c.exitCode, r.exitCode) << r.out << r.err;
    std::string err = c.err;
    if (const size_t at = err.find("{DIR}"); at != std::string::npos) err.replace(at, 5, job.path());
    EXPECT_EQ(err, r.err);
    // The console of a failure says so where grep finds it.
    if (c.exitCode >= 64) {
      EXPECT_TRUE(r.out.find("ERROR") != std::string::npos ||
                  r.out.find("Syntax:") != std::string::npos ||
                  r.out.find("NO NODELISTS") != std::string::npos ||
                  r.out.find("not found in either") != std::string::npos ||
                  r.out.find("Error opening") != std::string::npos)
          << r.out;
    }
    EXPECT_EQ(c.reported, FileExistsExactly(job.File("NET.RPT")));
    EXPECT_EQ(c.posted, FileExistsExactly(job.File("MAIL/2.msg")));
    // Whatever the way out, no half report is left behind (a work file
    // that cannot be made is what the case put there).
    EXPECT_FALSE(FileExistsExactly(job.File("TARVO.TMP")) &&
                 std::string(c.name).rfind("work file", 0) != 0);
    std::filesystem::permissions(job.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
}

TEST_F(TarvoRunTest, FileStepThatFailsEndsWithItsDosNumber) {
  // A disk that fills while the work file is written: the step is not
  // guarded, the run ends at once with error 101 and the system's reason.
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  WriteConfig();
  RunResult r;
  {
    testing_support::ScopedFileSizeLimit limit(100);
    r = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, dir.path());
  }
  EXPECT_EQ(101, r.exitCode);
  EXPECT_EQ("tarvo: error 101 (disk write error) on file TARVO.TMP: File too large\n", r.err);
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
  // The half-written report does not stay behind.
  EXPECT_FALSE(FileExistsExactly(dir.File("TARVO.TMP")));
}

TEST_F(TarvoRunTest, QuietRunPrintsNothingUnlessItFails) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  RunResult r = Run({"--quiet", "NET.CFG"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
  // Silence affects the console alone. The report has to be the same as in the run without the
  // option.
  const std::string report = Report();
  EXPECT_EQ(Expected(WithInserts(kAllChangesReport, {{"{TOP}", ""}, {"{NEW}", ""},
                                                     {"{DELETED}", ""}, {"{DOWN}", ""},
                                                     {"{CHANGED}", ""}, {"{BOTTOM}", ""}})),
            report);
  // A failure shows its console and its reason as without the option.
  config.outputFile = "out/NET.RPT";
  r = Run({"-q", "NET.CFG"});
  EXPECT_EQ(73, r.exitCode);
  // The whole transcript appears, from the banner on, and not just the failing line. A quiet run
  // therefore keeps its text until it knows how it ends.
  EXPECT_EQ(RunTranscript("NODELIST.107", "NODELIST.100",
                          "Building Report ...  Finished.\n"
                          "Creating out/NET.RPT (Report File) ... ERROR!\n\n"),
            r.out);
  EXPECT_EQ("tarvo: cannot create report file out/NET.RPT: No such file or directory\n", r.err);
}

// Every file under dir with its bytes, for comparing a directory before
// and after a run.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // A map sorted by path, so two snapshots compare equal whatever order the directory lists its
  // files in. Times and permissions are not in it.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // Anything that isn't a regular file gets a fixed text, so a new empty directory makes a
    // difference as well.
    files[e.path().string()] = e.is_regular_file() ? ReadFileText(e.path().string()) : "<dir>";
  }
  return files;
}

TEST_F(TarvoRunTest, DryRunPrintsTheReportAndChangesNothing) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  config.sendMessage = 1;
  config.messageType = 1;
  config.messageBase = "MAIL";
  config.originAddress = {2, 250, 5, 0};
  // A long line that the copy cuts at 255 characters, as the output file has it.
  config.bottomFile = "bottom.txt";
  WriteFileText(dir.File("bottom.txt"), std::string(300, 'b') + "\n");
  ASSERT_EQ(0, Run().exitCode);
  const std::string report = Report();
  std::filesystem::remove(dir.File("NET.RPT"));
  const auto before = Snapshot(dir.path());
  const auto stateBefore = Snapshot(testing_support::TestStateHome());

  for (const char* option : {"--dry-run", "-n"}) {
    SCOPED_TRACE(option);
    const RunResult r = Run({option, "NET.CFG"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(report, r.out);
    // The console goes to standard error; it writes and posts nothing.
    EXPECT_EQ(RunTranscript("NODELIST.107", "NODELIST.100", "Building Report ...  Finished.\n\n"),
              r.err);
    EXPECT_EQ(before, Snapshot(dir.path()));
    EXPECT_EQ(stateBefore, Snapshot(testing_support::TestStateHome()));
  }

  // Nothing at all: with --new-only and no state yet, no state directory
  // or serial file is made; in a directory that cannot be written, the
  // report is printed all the same (root writes anywhere, so the mode
  // shows nothing then).
  TempDir state;
  testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", state.File("none").c_str());
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
  const RunResult r = RunProgram(BinDir() + "/tarvo", {"--dry-run", "--new-only", "NET.CFG"}, dir.path());
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(report, r.out);
  EXPECT_EQ(before, Snapshot(dir.path()));
  EXPECT_FALSE(std::filesystem::exists(state.File("none")));
}

// A configuration that would post a message without an address or into
// no base is refused before a file is touched.
TEST_F(TarvoRunTest, AConfigurationThatCannotPostIsRefusedBeforeAnythingIsWritten) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  const std::string cfg = "tarvo: configuration NET.CFG: ";
  struct Case {
    uint8_t type;
    std::string base;
    FidoAddress origin;
    FidoAddress destination;
    std::string err;
  } cases[] = {
      {1, "MAIL", {}, {}, cfg + "originAddress 0:0/0 is no address; an echomail message needs "
                                "the address it comes from\n"},
      {2, "MAIL", {0, 250, 5, 0}, {2, 250, 1, 0},
       cfg + "originAddress 0:250/5 is no address; a netmail message needs the address it "
             "comes from\n"},
      {2, "MAIL", {2, 250, 5, 0}, {0, 0, 0, 3},
       cfg + "destinationAddress 0:0/0.3 is no address; a netmail message needs the address it "
             "goes to\n"},
      {0, "", {}, {}, cfg + "messageBase is empty; a message needs the base it is posted into\n"},
      {2, "", {}, {},
       cfg + "messageBase is empty; a message needs the base it is posted into\n" + cfg +
           "originAddress 0:0/0 is no address; a netmail message needs the address it comes "
           "from\n" +
           cfg + "destinationAddress 0:0/0 is no address; a netmail message needs the address "
                 "it goes to\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    config.sendMessage = 1;
    config.messageType = c.type;
    config.messageBase = c.base;
    config.originAddress = c.origin;
    config.destinationAddress = c.destination;
    WriteConfig();
    const auto before = Snapshot(dir.path());
    const auto stateBefore = Snapshot(testing_support::TestStateHome());
    const RunResult r = Run();
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, BannerTranscript() + "Reading NET.CFG (Config File) ... ERROR!\n\n");
    EXPECT_EQ(before, Snapshot(dir.path()));
    EXPECT_EQ(stateBefore, Snapshot(testing_support::TestStateHome()));
  }
  // Not posting, the same fields are nobody's business.
  config.sendMessage = 0;
  EXPECT_EQ(Run().exitCode, 0);
}

// --check on a job that is ready: nothing said but that, and not a byte
// written, made or changed, before its first run and after it.
TEST_F(TarvoRunTest, CheckOfAGoodJobWritesNothing) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  config.sendMessage = 1;
  config.messageType = 1;
  config.messageFormat = 1;
  config.messageBase = "MAIL/NET250";
  config.originAddress = {2, 250, 5, 0};
  config.topFile = "top.txt";
  WriteFileText(dir.File("top.txt"), "Hello\n");
  WriteConfig();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before the first run" : "after a run");
    const auto before = Snapshot(dir.path());
    const auto stateBefore = Snapshot(testing_support::TestStateHome());
    const RunResult r = RunProgram(BinDir() + "/tarvo", {"--check", "NET.CFG"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "NET.CFG: ready for a run\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(before, Snapshot(dir.path()));
    EXPECT_EQ(stateBefore, Snapshot(testing_support::TestStateHome()));
    ASSERT_EQ(Run().exitCode, 0);
  }
}

// --check names every problem it finds, one line each, and exits with the
// code of the first; it writes nothing whatever it finds.
TEST_F(TarvoRunTest, CheckNamesEachProblemOfABrokenJob) {
  const std::string list = std::string(kHead) + (kOldList + 1);
  struct Case {
    const char* name;
    std::function<void(ConfigRecord&)> breakIt;
    int exitCode;
    std::string err;
  } cases[] = {
      {"zero origin", [](ConfigRecord& c) { c.originAddress = {}; }, 65,
       "tarvo: configuration NET.CFG: originAddress 0:0/0 is no address; an echomail message "
       "needs the address it comes from\n"},
      {"net in neither edition", [](ConfigRecord& c) { c.netNumber = "9999"; }, 65,
       "tarvo: net 2:9999 not found in NODELIST.107 or NODELIST.100\n"},
      {"no edition", [](ConfigRecord& c) { c.nodelistPath = "NOLIST"; }, 66, ""},
      {"output file under a file", [](ConfigRecord& c) { c.outputFile = "top.txt/NET.RPT"; },
       73, "tarvo: cannot create report file top.txt/NET.RPT: Not a directory\n"},
      {"output file in a missing directory", [](ConfigRecord& c) { c.outputFile = "out/NET.RPT"; },
       73, "tarvo: cannot create report file out/NET.RPT: No such file or directory\n"},
      {"base under a file", [](ConfigRecord& c) { c.messageBase = "top.txt/NET250"; }, 74,
       "tarvo: cannot open message base top.txt/NET250: top.txt/NET250.JHR: Not a directory\n"},
      {"missing inserted file", [](ConfigRecord& c) { c.bottomFile = "gone.txt"; }, 66,
       "tarvo: cannot read inserted file gone.txt: No such file or directory\n"},
      {"two problems",
       [](ConfigRecord& c) {
         c.destinationAddress = {};
         c.messageType = 2;
         c.changedNodesFile = "gone.txt";
       },
       65,
       "tarvo: configuration NET.CFG: destinationAddress 0:0/0 is no address; a netmail message "
       "needs the address it goes to\n"
       "tarvo: cannot read inserted file gone.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edition("NODELIST.100", list, 1);
    Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
    WriteFileText(dir.File("top.txt"), "Hello\n");
    config = ConfigRecord();
    config.zoneNumber = "2";
    config.netNumber = "250";
    config.nodelistPath = "NODELIST";
    config.outputFile = "NET.RPT";
    config.sendMessage = 1;
    config.messageType = 1;
    config.messageFormat = 1;
    config.messageBase = "NET250";
    config.originAddress = {2, 250, 5, 0};
    config.destinationAddress = {2, 250, 1, 0};
    c.breakIt(config);
    WriteConfig();
    const auto before = Snapshot(dir.path());
    const auto stateBefore = Snapshot(testing_support::TestStateHome());
    const RunResult r = RunProgram(BinDir() + "/tarvo", {"--check", "NET.CFG"}, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.err, "");
    }
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(before, Snapshot(dir.path()));
    EXPECT_EQ(stateBefore, Snapshot(testing_support::TestStateHome()));
  }
  // --dry-run beside it changes nothing: the check is of a real run.
  const RunResult dry = RunProgram(BinDir() + "/tarvo", {"--check", "-n", "NET.CFG"}, dir.path());
  EXPECT_EQ(dry.exitCode, 65);
  EXPECT_EQ(dry.err, cases[std::size(cases) - 1].err);
  // A file that is no configuration, and one that is not there.
  for (const auto& [file, code] : {std::pair<std::string, int>{"top.txt", 65}, {"none.cfg", 66}}) {
    const RunResult r = RunProgram(BinDir() + "/tarvo", {"--check", file}, dir.path());
    EXPECT_EQ(r.exitCode, code) << file;
    EXPECT_NE(r.err.find("configuration file"), std::string::npos) << r.err;
  }
}

TEST_F(TarvoRunTest, EditionsGivenAreComparedAsIfChosen) {
  const std::string example = SourceDir() + "/examples/net250/";
  for (const char* name : {"NET250.CFG", "NODELIST.122", "NODELIST.351", "TOP.TXT", "BOTTOM.TXT"}) {
    CopyFile(example + name, dir.File(name));
  }
  SetFileTime(dir.File("NODELIST.122"), 2014, 5, 2);
  SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
  RunResult r = RunProgram(BinDir() + "/tarvo", {"NET250.CFG"}, dir.path());
  ASSERT_EQ(0, r.exitCode) << r.err;
  const std::string chosen = ReadFileText(dir.File("NET250.RPT"));
  // Removed so that the comparison at the end can't read the report of the first run.
  std::filesystem::remove(dir.File("NET250.RPT"));
  // Newer by time stamp, but not the ones asked for.
  CopyFile(example + "NODELIST.351", dir.File("NODELIST.999"));
  // Uses both ways to give an option its value, with an equals sign and as the next argument, and
  // a name in lower case that the console shows as NODELIST.122.
  r = RunProgram(BinDir() + "/tarvo",
                 {"--new=NODELIST.351", "--old", "nodelist.122", "NET250.CFG"}, dir.path());
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("Reading NODELIST.351 (New Nodelist) ... Finished.\n"
                                          "Reading NODELIST.122 (Old Nodelist) ... Finished.\n"))
      << r.out;
  // The names of the editions are part of the report, so equal bytes also show that NODELIST.999
  // was not used, although its content is that of NODELIST.351.
  EXPECT_EQ(chosen, ReadFileText(dir.File("NET250.RPT")));
}

TEST_F(TarvoRunTest, EditionsOfOneTimeStampGoByTheirFirstLine) {
  // Two real FidoNet dailies copied with a plain cp: the same time stamp.
  // In directory order .351 comes first, and would be taken as the newer.
  RealEdition("fidonet/NODELIST.351", "NODELIST.351", 2024, 12, 18);
  RealEdition("fidonet/NODELIST.353", "NODELIST.353", 2024, 12, 18);
  RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(BannerTranscript() +
                "Reading NET.CFG (Config File) ... Finished.\n"
                "Same time stamp: NODELIST.353 is newer than NODELIST.351 by its first line\n"
                "Reading NODELIST.353 (New Nodelist) ... Finished.\n"
                "Reading NODELIST.351 (Old Nodelist) ... Finished.\n" +
                kDone,
            r.out);
  // The report made from the tie. The next run gives .351 an earlier stamp, so there is nothing to
  // decide, and both ways must lead to the same report.
  const std::string tied = Report();
  RealEdition("fidonet/NODELIST.351", "NODELIST.351", 2024, 12, 16);
  ASSERT_EQ(0, Run().exitCode);
  EXPECT_EQ(tied, Report());

  // The old edition between two of one time stamp, and a first line that
  // says nothing: the extension's number decides.
  RealEdition("fidonet/NODELIST.122", "NODELIST.122", 2014, 5, 2);
  // The list of .122 with one more line in front. That line names no date, so the first lines
  // can't be compared and 122 against 121 decides.
  WriteFileText(dir.File("NODELIST.121"), ";A list without its date\r\n" + ReadFileText(dir.File("NODELIST.122")));
  SetFileTime(dir.File("NODELIST.121"), 2014, 5, 2);
  // With .351 gone, .353 is the new edition without doubt, and the tie is about which of the two
  // others is the old one.
  std::filesystem::remove(dir.File("NODELIST.351"));
  r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(BannerTranscript() +
                "Reading NET.CFG (Config File) ... Finished.\n"
                "Same time stamp: NODELIST.122 is newer than NODELIST.121 by its extension\n"
                "Reading NODELIST.353 (New Nodelist) ... Finished.\n"
                "Reading NODELIST.122 (Old Nodelist) ... Finished.\n" +
                kDone,
            r.out);

  // One edition copied under a second name: the same first line, so the
  // extension tells, and the console says so.
  RealEdition("fidonet/NODELIST.353", "NODELIST.354", 2024, 12, 18);
  // Now the tie is for the newest place. NODELIST.354 has the same bytes as .353, so both are
  // used, one as new and one as old, and the two editions from 2014 no longer count.
  r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_NE(r.out.find("Same time stamp: NODELIST.354 is newer than NODELIST.353 by its "
                       "extension\n"
                       "Reading NODELIST.354 (New Nodelist) ... Finished.\n"
                       "Reading NODELIST.353 (Old Nodelist) ... Finished.\n"),
            std::string::npos)
      << r.out;
}

TEST_F(TarvoRunTest, NewOnlyReportsAPairOnce) {
  RealEdition("fidonet/NODELIST.351", "NODELIST.351", 2024, 12, 16);
  RealEdition("fidonet/NODELIST.353", "NODELIST.353", 2024, 12, 18);
  config.sendMessage = 1;
  config.messageBase = "MAIL";
  // The first run with the option finds nothing on record, so it reports, posts 2.msg and puts the
  // pair on record.
  RunResult r = Run({"--new-only", "NET.CFG"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::filesystem::remove(dir.File("NET.RPT"));
  r = Run({"--new-only", "NET.CFG"});
  // Exit code 1 says that there was nothing new. It is no failure, so standard error stays empty,
  // and with -q the console does as well.
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(BannerTranscript() +
                "Reading NET.CFG (Config File) ... Finished.\n"
                "Already reported: NODELIST.353 against NODELIST.351\n"
                "\n",
            r.out);
  EXPECT_EQ("", r.err);
  r = Run({"-q", "--new-only", "NET.CFG"});
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ("", r.out);
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(dir.File("MAIL")));

  // Without the option the pair is reported again; a new edition under
  // the same name is a new pair.
  ASSERT_EQ(0, Run().exitCode);
  EXPECT_EQ(2u, ListDirectory(dir.File("MAIL")).size());
  // Same name and, after the next line, same time stamp, but two more bytes. The run takes it as a
  // new pair, so a pair is known by more than its names and times.
  WriteFileText(dir.File("NODELIST.353"), ReadFileText(dir.File("NODELIST.353")) + "\r\n");
  SetFileTime(dir.File("NODELIST.353"), 2024, 12, 18);
  ASSERT_EQ(0, Run({"--new-only", "NET.CFG"}).exitCode);
  EXPECT_EQ(3u, ListDirectory(dir.File("MAIL")).size());

  // Runs of the job started together report a new pair once.
  RealEdition("fidonet/NODELIST.353", "NODELIST.354", 2024, 12, 19);
  // Four runs at once compete for one new pair. One of them may report it, and the other three
  // must find it already on record and end with 1.
  std::vector<int> codes = testing_support::RunInChildren(4, [&](int) {
    return RunProgram(BinDir() + "/tarvo", {"-q", "--new-only", "NET.CFG"}, dir.path()).exitCode;
  });
  // Which of the four comes first is left to chance, so the codes are sorted before the
  // comparison.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ((std::vector<int>{0, 1, 1, 1}), codes);
  // One message more than before, so the runs that ended with 1 posted nothing.
  EXPECT_EQ(4u, ListDirectory(dir.File("MAIL")).size());
}

TEST_F(TarvoRunTest, ConsoleTranscriptsOfRunsThatEndEarly) {
  // Both too few and too many file names end in this text. The console does not say which it was;
  // standard error does.
  const std::string syntax = BannerTranscript() + "Syntax:  Tarvo [Config File]\n\n\n";
  RunResult r = Run({});
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_EQ(r.out, syntax);
  r = Run({"NET.CFG", "OTHER"});
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_EQ(r.out, syntax);

  r = Run({"missing.cfg"});
  EXPECT_EQ(r.out, BannerTranscript() + "Reading missing.cfg (Config File) ... ERROR!\n\n");
  // A name is shown as it is on disk.
  r = Run({"net.cfg"});
  // No edition has been written yet, so the run ends right after the configuration. There is no
  // empty line at the end in this case.
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET.CFG (Config File) ... Finished.\n"
                       "NO NODELISTS TO PROCESS!\n");

  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  r = Run();
  // A single edition is still read as the new one. The old one has no extension to show, so its
  // name ends in the dot, and the attempt to read it fails.
  EXPECT_EQ(r.out, BannerTranscript() +
                       "Reading NET.CFG (Config File) ... Finished.\n"
                       "ONLY ONE NODELIST AVAILABLE!\n"
                       "Reading NODELIST.100 (New Nodelist) ... Finished.\n"
                       "Reading NODELIST. (Old Nodelist) ... ERROR!\n"
                       "\n");
}

TEST_F(TarvoRunTest, TheBannerIsAsciiOutsideAUtf8Locale) {
  const std::string bar(76, '-');
  auto row = [](const std::string& text) {
    return "| " + text + std::string(75 - text.size(), ' ') + "|\n";
  };
  const std::string ascii = "+" + bar + "+\n" +
                            row("Tarvo 1.00  -  Nodelist Change Report Generator") +
                            row("Copyright (c) the Tarvo developers. Free software.") + row("") +
                            "+" + bar + "+\n";
  struct Case {
    const char* lcAll;
    const char* lang;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {"C", nullptr, false},          {"POSIX", "C.UTF-8", false},
      {nullptr, nullptr, false},      {nullptr, "de_DE.ISO-8859-1", false},
      {"", "en_GB.utf8", true},       {"C.UTF-8", nullptr, true},
      {nullptr, "fi_FI.UTF-8@euro", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "(unset)") + " " + (c.lang ? c.lang : "(unset)"));
    testing_support::ScopedEnvironment lcAll("LC_ALL", c.lcAll);
    testing_support::ScopedEnvironment lang("LANG", c.lang);
    testing_support::ScopedEnvironment ctype("LC_CTYPE", nullptr);
    const RunResult r = Run({});
    EXPECT_EQ(r.exitCode, 64);
    const std::string expected =
        c.utf8 ? BannerTranscript()
               : ascii + BannerTranscript().substr(BannerTranscript().find("\nAvailable"));
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  }
}

TEST_F(TarvoRunTest, ControlBytesOfANameAreShownEscapedOnStandardError) {
  const RunResult r = Run({"BAD\x1b[2J\r\x7f.CFG"});
  EXPECT_EQ(r.exitCode, 66);
  EXPECT_EQ(r.err,
            "tarvo: cannot open configuration file BAD\\x1b[2J\\x0d\\x7f.CFG: No such file or "
            "directory\n");
}

// The counted file operations of a run of tarvo_fault, from its last line.
uint64_t FaultOps(const RunResult& r) {
  // Searches from the end, because messages of the program itself may stand before it. The 10 is
  // the length of the text with its blank, so the number starts right there. Without such a line
  // the answer is 0, which the callers' minimum turns into a failure.
  const size_t at = r.err.rfind("fault-ops ");
  return at == std::string::npos ? 0 : std::stoull(r.err.substr(at + 10));
}

TEST_F(TarvoRunTest, OutputFileIsOldOrNewWholeWhateverStepFails) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  WriteConfig();
  const std::string fault = BinDir() + "/tarvo_fault";
  // tarvo_fault takes its plan as the first argument and then the arguments of tarvo. With count
  // nothing is made to fail; the run tells how many steps there are.
  RunResult r = RunProgram(fault, {"count", "NET.CFG"}, dir.path());
  ASSERT_EQ(0, r.exitCode) << r.err;
  const std::string fresh = Report();
  const uint64_t ops = FaultOps(r);
  // Guards the loop below: with a count of 0 it would check nothing and the test would pass.
  ASSERT_GT(ops, 5u);
  const std::string old = "the report of last week\r\n";
  // Listed after a complete run, so it includes NET.RPT. Any other name found later was left by an
  // interrupted run.
  const std::vector<std::string> files = ListDirectory(dir.path());
  for (uint64_t n = 1; n <= ops; ++n) {
    // With fail the step reports an error and the program goes on from there; with stop the
    // program is killed at it and can't tidy up.
    for (const char* action : {"fail", "stop"}) {
      SCOPED_TRACE(std::string(action) + ":" + std::to_string(n));
      // Put back before each run, because the run before may have replaced it with the new report.
      WriteFileText(dir.File("NET.RPT"), old);
      r = RunProgram(fault, {std::string(action) + ":" + std::to_string(n), "NET.CFG"}, dir.path());
      const std::string now = Report();
      // The central rule: at each point of failure the file has all of the old text or all of the
      // new, never a part or a mixture.
      EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
      // A failed step says so; only a run that ends in order may show the
      // new report, and every run that copied it says so.
      if (now == fresh && r.exitCode == 0) {
        EXPECT_NE(std::string::npos, r.out.find("(Report File) ... Finished!")) << r.out;
      }
      if (r.exitCode == 0 && r.out.find("(Report File) ... Finished!") != std::string::npos) {
        EXPECT_EQ(fresh, now);
      }
      // A failed step leaves no copy behind, whole or half made; a kill
      // may leave what it interrupts. (The work file is the next run's.)
      for (const std::string& name : ListDirectory(dir.path())) {
        if (std::find(files.begin(), files.end(), name) != files.end()) continue;
        // A killed run may leave half a copy. After a failed step a leftover is accepted only if
        // it is empty; the work file is exempt from this.
        if (std::string(action) == "fail" && name != "TARVO.TMP") {
          EXPECT_EQ("", ReadFileText(dir.File(name))) << name;
        }
        // Clears the leftovers so that the next round starts from the same directory and is not
        // blamed for files of this one.
        std::filesystem::remove(dir.File(name));
      }
    }
  }
}

// The serial a MSGID line of a stored message carries ("MSGID: 2:250/5.0
// 218548e1"); -1 when there is none.
int64_t MsgIdSerial(const std::string& message) {
  const std::string text = ReadFileText(message);
  const size_t at = text.find("MSGID: ");
  if (at == std::string::npos) return -1;
  const size_t blank = text.find(' ', at + 7);
  if (blank == std::string::npos) return -1;
  return std::stoll(text.substr(blank + 1, 8), nullptr, 16);
}

TEST_F(TarvoRunTest, StateIsOldOrNewWholeWhateverStepFails) {
  // A run with --new-only that posts echomail (so it takes a serial), each
  // counted file step failed or killed in turn, with a state of its own.
  // Whatever happens, the serial file holds the old serial (none, in a new
  // state) or the run's new one whole, a message stored carries the serial
  // on record, and a run that ended with 0 has its pair on record: the next
  // --new-only run posts nothing.
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  config.sendMessage = 1;
  config.messageType = 1;
  config.messageBase = "MAIL";
  config.originAddress = {2, 250, 5, 0};
  WriteConfig();
  const std::string fault = BinDir() + "/tarvo_fault";
  uint64_t ops = 0;
  {
    TempDir state;
    testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", state.path().c_str());
    const RunResult r = RunProgram(fault, {"count", "--new-only", "NET.CFG"}, dir.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    ops = FaultOps(r);
  }
  ASSERT_GT(ops, 10u);
  for (uint64_t n = 1; n <= ops; ++n) {
    for (const char* action : {"fail", "stop"}) {
      const std::string plan = std::string(action) + ":" + std::to_string(n);
      SCOPED_TRACE(plan);
      TempDir state;
      testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", state.path().c_str());
      const std::vector<std::string> before = ListDirectory(dir.File("MAIL"));
      // A new state's first serial is the packed time of the run.
      const uint32_t start = PackedNow();
      const RunResult r = RunProgram(fault, {plan, "--new-only", "NET.CFG"}, dir.path());
      const uint32_t end = PackedNow();
      const std::vector<uint8_t> list = ReadFileBytes(state.File("tarvo/reported"));
      std::vector<ReportedPair> pairs;
      if (!list.empty()) {
        EXPECT_TRUE(DecodeReportedPairs(list.data(), list.size(), &pairs));
      }
      EXPECT_LE(pairs.size(), 1u);

      const std::vector<uint8_t> bytes = ReadFileBytes(state.File("tarvo/serial"));
      ASSERT_TRUE(bytes.empty() || bytes.size() == 4u) << bytes.size();
      int64_t serial = -1;  // the old one: none
      if (bytes.size() == 4u) {
        serial = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<int64_t>(bytes[3]) << 24;
        EXPECT_GE(serial, start);
        EXPECT_LE(serial, end);
      }
      std::vector<std::string> stored;
      for (const std::string& name : ListDirectory(dir.File("MAIL"))) {
        if (std::find(before.begin(), before.end(), name) == before.end()) stored.push_back(name);
      }
      ASSERT_LE(stored.size(), 1u);
      if (!stored.empty()) {
        EXPECT_NE(serial, -1) << "a message stored with a serial not on record";
        EXPECT_EQ(MsgIdSerial(dir.File("MAIL/" + stored[0])), serial);
      }
      if (r.exitCode == 0) {
        EXPECT_EQ(1u, stored.size());
        EXPECT_EQ(1u, pairs.size());
      }

      const size_t posts = ListDirectory(dir.File("MAIL")).size();
      const RunResult next = RunProgram(BinDir() + "/tarvo", {"--new-only", "NET.CFG"}, dir.path());
      if (r.exitCode == 0) {
        EXPECT_EQ(1, next.exitCode) << next.out << next.err;
        EXPECT_EQ(posts, ListDirectory(dir.File("MAIL")).size());
      } else {
        EXPECT_TRUE(next.exitCode == 0 || next.exitCode == 1) << next.out << next.err;
      }
    }
  }
}

TEST_F(TarvoRunTest, ReplacedOutputFileKeepsItsPermissionBits) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  WriteConfig();
  WriteFileText(dir.File("NET.RPT"), "last week\r\n");
  namespace fs = std::filesystem;
  // Write access for the owner and read access for the group, with nothing for others. A newly
  // made file would often allow others to read, so bits that were not carried over would show.
  fs::permissions(dir.File("NET.RPT"), fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read);
  const RunResult r = Run();
  ASSERT_EQ(0, r.exitCode) << r.err;
  // Makes sure that the file was replaced. Otherwise the check of the bits would also pass on an
  // untouched file.
  EXPECT_NE("last week\r\n", Report());
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
            fs::status(dir.File("NET.RPT")).permissions());
}

TEST_F(TarvoRunTest, WorkFileThatIsASymbolicLinkIsRefused) {
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  WriteFileText(dir.File("precious"), "not tarvo's\n");
  std::filesystem::create_symlink("precious", dir.File("TARVO.TMP"));
  const RunResult r = Run();
  EXPECT_EQ(73, r.exitCode);
  // The point of the test: the file behind the link keeps its content, so the program did not
  // write through the link.
  EXPECT_EQ("not tarvo's\n", ReadFileText(dir.File("precious")));
  EXPECT_FALSE(FileExistsExactly(dir.File("NET.RPT")));
}

TEST_F(TarvoRunTest, TranscriptKeepsALongProgressLineWhole) {
  // A report path long enough that the console wraps the line in the
  // middle of its result word.
  Edition("NODELIST.100", std::string(kHead) + (kOldList + 1), 1);
  Edition("NODELIST.107", std::string(kHead) + (kNewList + 1), 2);
  // The path has 49 characters. With "Creating " before it and " (Report File) ... " after it the
  // line is at column 77, so "ERROR!" would cross column 80 after three letters.
  config.outputFile = "/nonexistent/home/fido/reports/weekly.bak/OUT.TXT";
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 73);
  // The word is whole and on the same line, so a search of the transcript for ERROR finds it
  // however long the path is.
  EXPECT_EQ(r.out, RunTranscript("NODELIST.107", "NODELIST.100",
                                 "Building Report ...  Finished.\n"
                                 "Creating /nonexistent/home/fido/reports/weekly.bak/OUT.TXT (Report "
                                 "File) ... ERROR!\n\n"));
}

}  // namespace
}  // namespace tarvo
