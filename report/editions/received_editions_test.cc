// Editions as networks hand them out: nodediffs and archives beside the
// editions, read by the built tarvo in a temporary directory. Each report
// must be byte for byte the one the same two editions give as text files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "platform/archive.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"
#include "platform/screen.h"
#include "report/editions/nodelist_crc.h"
#include "report/reading/nodelist_reader.h"
#include "report/report_run.h"
#include "report/editions/select_nodelists.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::CopyFile;
using testing_support::ListDirectory;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::TempDir;
using testing_support::TestDataDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

std::string Real(const std::string& name) {
  return ReadFileText(TestDataDir() + "/nodelists/" + name);
}

void Put(const std::string& dir, const std::string& name, const std::string& bytes, int day) {
  WriteFileText(dir + "/" + name, bytes);
  SetFileTime(dir + "/" + name, 2026, 1, day);
}

// The console from the configuration's line on (the banner is another
// test's business).
std::string Progress(const std::string& out) {
  const size_t at = out.find("Reading NET.CFG");
  return at == std::string::npos ? out : out.substr(at);
}

std::string Progress(const std::string& newLine, const std::string& oldLine,
                     const std::string& skipped = "") {
  return "Reading NET.CFG (Config File) ... Finished.\n" + skipped + "Reading " + newLine +
         " ... Finished.\nReading " + oldLine +
         " ... Finished.\nBuilding Report ...  Finished.\n"
         "Creating NET.RPT (Report File) ... Finished!\n\n";
}

class ReceivedEditionsTest : public ::testing::Test {
 protected:
  ReceivedEditionsTest() : work(dir.File("work")) {
    std::filesystem::create_directory(work);
    config.zoneNumber = "1337";
    config.netNumber = "3";  // the net that grows from 002 to 023 and 030
    config.nodelistPath = "TQWNET";
    config.outputFile = "NET.RPT";
  }

  static void WriteConfig(const ConfigRecord& config, const std::string& path) {
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(path, bytes);
  }

  RunResult Run() {
    WriteConfig(config, work + "/NET.CFG");
    return RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, work);
  }

  // The report of two editions given as text files under these names.
  std::string PlainReport(const std::string& oldEdition, const std::string& oldName,
                          const std::string& newEdition, const std::string& newName) {
    TempDir plain;
    Put(plain.path(), oldName, Real(oldEdition), 1);
    Put(plain.path(), newName, Real(newEdition), 2);
    WriteConfig(config, plain.File("NET.CFG"));
    const RunResult r = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, plain.path());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return ReadFileText(plain.File("NET.RPT"));
  }

  std::string Report() { return ReadFileText(work + "/NET.RPT"); }

  TempDir dir;  // holds work and nothing else, so a file written beside it shows
  const std::string work;
  ConfigRecord config;
};

TEST_F(ReceivedEditionsTest, ANodediffBesideItsOldEditionIsTheNewEdition) {
  Put(work, "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(work, "tqwnet.d30", Real("received/tqwnet.d30"), 30);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.d30 (New Nodelist, tqwnet.023 + nodediff)",
                                      "tqwnet.023 (Old Nodelist)"));
  const std::string plain =
      PlainReport("tqwnet/tqwnet.023", "TQWNET.023", "tqwnet/tqwnet.030", "TQWNET.030");
  EXPECT_EQ(Report(), plain);
  EXPECT_NE(plain.find("The X-Bit BBS"), std::string::npos);  // a report with changes
}

TEST_F(ReceivedEditionsTest, NodediffsInARowAreAppliedInTurn) {
  // Edition 002 and the two nodediffs after it: the newest editions are
  // 030 and 023, made one on the other.
  Put(work, "tqwnet.002", Real("tqwnet/tqwnet.002"), 2);
  Put(work, "tqwnet.d23", Real("received/tqwnet.d23"), 23);
  Put(work, "tqwnet.d30", Real("received/tqwnet.d30"), 30);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.d30 (New Nodelist, TQWNET.023 + nodediff)",
                                      "tqwnet.d23 (Old Nodelist, tqwnet.002 + nodediff)"));
  EXPECT_EQ(Report(),
            PlainReport("tqwnet/tqwnet.023", "TQWNET.023", "tqwnet/tqwnet.030", "TQWNET.030"));
}

TEST_F(ReceivedEditionsTest, AZipBesideItsOwnTextEditionCountsOnce) {
  Put(work, "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(work, "tqwnet.z30", Real("received/tqwnet.z30"), 30);
  RunResult r = Run();
  EXPECT_EQ(Progress(r.out),
            Progress("tqwnet.z30 (New Nodelist, TQWNET.030)", "tqwnet.023 (Old Nodelist)"));
  const std::string plain =
      PlainReport("tqwnet/tqwnet.023", "TQWNET.023", "tqwnet/tqwnet.030", "TQWNET.030");
  EXPECT_EQ(Report(), plain);

  // Unpacked beside it (a day earlier, as unzip dates it): one edition,
  // read from the text file; the nodediff of the same edition counts once
  // too.
  Put(work, "tqwnet.030", Real("tqwnet/tqwnet.030"), 29);
  Put(work, "tqwnet.d30", Real("received/tqwnet.d30"), 30);
  r = Run();
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.030 (New Nodelist)", "tqwnet.023 (Old Nodelist)"));
  EXPECT_EQ(Report(), plain);
}

TEST_F(ReceivedEditionsTest, NodediffsAreFoundUnderTheNodediffNamePlainOrArchived) {
  config.nodelistPath = "NODELIST";
  Put(work, "NODELIST.023", Real("tqwnet/tqwnet.023"), 23);
  Put(work, "NODEDIFF.030", Real("received/tqwnet.d30"), 30);
  RunResult r = Run();
  EXPECT_EQ(Progress(r.out), Progress("NODEDIFF.030 (New Nodelist, NODELIST.023 + nodediff)",
                                      "NODELIST.023 (Old Nodelist)"));
  const std::string plain =
      PlainReport("tqwnet/tqwnet.023", "NODELIST.023", "tqwnet/tqwnet.030", "NODELIST.030");
  EXPECT_EQ(Report(), plain);

  TempDir make;
  Put(make.path(), "NODEDIFF.030", Real("received/tqwnet.d30"), 30);
  ASSERT_EQ(RunProgram("zip", {"-q", "NODEDIFF.Z30", "NODEDIFF.030"}, make.path()).exitCode, 0);
  std::filesystem::remove(work + "/NODEDIFF.030");
  Put(work, "NODEDIFF.Z30", ReadFileText(make.File("NODEDIFF.Z30")), 30);
  r = Run();
  EXPECT_EQ(Progress(r.out), Progress("NODEDIFF.Z30 (New Nodelist, NODELIST.023 + nodediff)",
                                      "NODELIST.023 (Old Nodelist)"));
  EXPECT_EQ(Report(), plain);
}

void AppendLittleEndian(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// An LHA archive of one stored member (method -lh0-, a level 0 header), as
// lha itself writes one: Debian has no LHA packer, so the test makes it.
std::string LhaArchive(const std::string& name, const std::string& data) {
  uint16_t crc = 0;  // CRC-16 of the data: polynomial A001h, low bit first
  for (const char c : data) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  std::string header = "-lh0-";
  AppendLittleEndian(&header, static_cast<uint32_t>(data.size()), 4);  // packed
  AppendLittleEndian(&header, static_cast<uint32_t>(data.size()), 4);  // original
  AppendLittleEndian(&header, 0x5C3C9080, 4);  // 2026-01-28 18:04:00, DOS form
  header += std::string("\x20\x00", 2);        // attribute, header level 0
  header += static_cast<char>(name.size());
  header += name;
  AppendLittleEndian(&header, crc, 2);
  uint8_t sum = 0;
  for (const char c : header) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return std::string(1, static_cast<char>(header.size())) + static_cast<char>(sum) + header +
         data + std::string(1, '\0');
}

std::string FirstLineOf030() {
  const std::string text = Real("tqwnet/tqwnet.030");
  return text.substr(0, text.find_first_of("\r\n"));
}

TEST_F(ReceivedEditionsTest, ArchivesOfEveryPackerGiveThePlainReport) {
  const std::string plain =
      PlainReport("tqwnet/tqwnet.023", "TQWNET.023", "tqwnet/tqwnet.030", "TQWNET.030");
  TempDir make;
  Put(make.path(), "tqwnet.030", Real("tqwnet/tqwnet.030"), 28);
  WriteFileText(make.File("tqwnet.lzh"), LhaArchive("tqwnet.030", Real("tqwnet/tqwnet.030")));
  // lhasa's own test of the archive made above: it is a real LHA file.
  const RunResult lha = RunProgram("lha", {"t", "tqwnet.lzh"}, make.path());
  ASSERT_EQ(lha.exitCode, 0) << lha.out << lha.err;

  const struct {
    std::vector<std::string> command;  // packs tqwnet.030 into `made`
    std::string made;
  } packers[] = {
      {{"gzip", "-k", "-9", "tqwnet.030"}, "tqwnet.030.gz"},
      {{"bzip2", "-k", "tqwnet.030"}, "tqwnet.030.bz2"},
      {{"xz", "-k", "tqwnet.030"}, "tqwnet.030.xz"},
      {{"zip", "-q", "-9", "tqwnet.zip", "tqwnet.030"}, "tqwnet.zip"},
      {{"7z", "a", "-bd", "-bso0", "tqwnet.7z", "tqwnet.030"}, "tqwnet.7z"},
      {{"tar", "-cf", "tqwnet.tar", "tqwnet.030"}, "tqwnet.tar"},
      {{"tar", "-czf", "tqwnet.tgz", "tqwnet.030"}, "tqwnet.tgz"},
      {{}, "tqwnet.lzh"},
  };
  for (const auto& packer : packers) {
    if (!packer.command.empty()) {
      const RunResult packed = RunProgram(
          packer.command[0], {packer.command.begin() + 1, packer.command.end()}, make.path());
      ASSERT_EQ(packed.exitCode, 0) << packer.command[0] << packed.err;
    }
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    Put(work, "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
    Put(work, "tqwnet.a30", ReadFileText(make.File(packer.made)), 30);
    TempDir stateHome;  // the run's pair alone on record
    testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", stateHome.path().c_str());
    const RunResult r = Run();
    EXPECT_EQ(Progress(r.out),
              Progress("tqwnet.a30 (New Nodelist, TQWNET.030)", "tqwnet.023 (Old Nodelist)"))
        << packer.made;
    EXPECT_EQ(Report(), plain) << packer.made;
    // The pair on record names the member's first line, not the archive's
    // first bytes.
    const std::string state = ReadFileText(stateHome.File("tarvo/reported"));
    EXPECT_NE(state.find(FirstLineOf030()), std::string::npos) << packer.made;
  }
}

// The bytes of s with every `from` (of the same length) made `to`.
std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

void SetLittleEndian32(std::string* s, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(ReceivedEditionsTest, BrokenArchivesAndNodediffsEndTheRunOrAreSkippedWithTheirReason) {
  TempDir make;
  const std::string edition = Real("tqwnet/tqwnet.030");
  auto zipOf = [&](const std::vector<std::string>& names, const std::string& as) {
    std::vector<std::string> args = {"-q", "-0", as};
    args.insert(args.end(), names.begin(), names.end());
    EXPECT_EQ(RunProgram("zip", args, make.path()).exitCode, 0);
    return ReadFileText(make.File(as));
  };
  Put(make.path(), "tqwnet.030", edition, 28);
  std::filesystem::create_directory(make.File("xx"));
  Put(make.path(), "xx/tqwnet.030", edition, 28);
  Put(make.path(), "README.TXT", "tqwNet nodelist\r\n", 28);
  Put(make.path(), "FILES.BBS", "tqwnet.030 The nodelist\r\n", 28);
  // 40 MB of nodelist lines: a zip bomb of a text.
  std::string bomb;
  while (bomb.size() < (40u << 20)) bomb += ";S " + std::string(77, '=') + "\r\n";
  Put(make.path(), "big.030", bomb, 28);

  const std::string zip = Real("received/tqwnet.z30");
  std::string declaredLarger = zipOf({"tqwnet.030"}, "stored.zip");
  // The sizes in the local header and in the directory, both 4 GB less a bit.
  for (const size_t at : {size_t{18}, size_t{22}}) SetLittleEndian32(&declaredLarger, at, 0xF0000000);
  const size_t central = declaredLarger.find("PK\x01\x02");
  for (const size_t at : {central + 20, central + 24}) {
    SetLittleEndian32(&declaredLarger, at, 0xF0000000);
  }
  ASSERT_EQ(RunProgram("zip", {"-q", "-9", "bomb.zip", "big.030"}, make.path()).exitCode, 0);
  const std::string d30 = Real("received/tqwnet.d30");
  // A damaged file that would be the newest edition ends the run: passing
  // over it would report the pair before it, which was reported before.
  // What is no edition at all is passed over.
  const struct {
    std::string name;
    std::string bytes;
    std::string reason;
    bool damaged;
  } cases[] = {
      {"tqwnet.z30", zip.substr(0, zip.size() / 2), "damaged archive", true},
      {"tqwnet.z30", declaredLarger, "damaged archive", true},
      {"tqwnet.z30", Replaced(zipOf({"xx/tqwnet.030"}, "climbs.zip"), "xx/", "../"),
       "unsafe member name in the archive", false},
      {"tqwnet.z30", zipOf({"README.TXT", "FILES.BBS"}, "other.zip"), "no nodelist in the archive",
       false},
      {"tqwnet.z30", ReadFileText(make.File("bomb.zip")), "nodelist in the archive too large", true},
      {"tqwnet.a30", "\x1A\x08tqwnet.030" + std::string(40, '\0'), "archive type not supported",
       false},
      {"tqwnet.d30", Replaced(d30, "Rob_McGee", "Rob_McGeh"),
       "fails its CRC (its first line says 49967, its text sums to 52891)", true},
      {"tqwnet.d30", Replaced(d30, "C54\r\n", "C99\r\n"),
       "nodediff runs past the end of tqwnet.023", true},
      {"tqwnet.d30", Replaced(d30, "Day number 023 : 45010", "Day number 016 : 45010"),
       "nodediff for an edition not on disk", false},
      {"tqwnet.d30", Replaced(d30, "C176\r\n", "X176\r\n"), "damaged nodediff", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    Put(work, "tqwnet.002", Real("tqwnet/tqwnet.002"), 2);
    Put(work, "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
    Put(work, c.name, c.bytes, 30);
    const RunResult r = Run();
    std::vector<std::string> expected = {"NET.CFG", "tqwnet.002", "tqwnet.023", c.name};
    if (c.damaged) {
      EXPECT_EQ(r.exitCode, 65) << c.reason << r.err;
      EXPECT_NE(r.err.find(" nodelist edition " + c.name), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      // Said where it was found: when its first blocks were looked at, or
      // as it was read.
      EXPECT_TRUE(Progress(r.out) == "Reading NET.CFG (Config File) ... Finished.\n"
                                     "Damaged nodelist edition: " + c.name + " (" + c.reason +
                                         ")\n\n" ||
                  Progress(r.out).find(" ... ERROR!\n\n") != std::string::npos)
          << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.reason << r.err;
      EXPECT_EQ(Progress(r.out),
                Progress("tqwnet.023 (New Nodelist)", "tqwnet.002 (Old Nodelist)",
                         "Skipping " + c.name + " (" + c.reason + ")\n"))
          << c.reason;
      expected.push_back("NET.RPT");
    }
    // Nothing unpacked, nothing written but the report.
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"work"}) << c.reason;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDirectory(work), expected) << c.reason;
  }
}

TEST_F(ReceivedEditionsTest, AnEditionNamedOnTheCommandLineIsRefusedWhereTheChoiceSkipsIt) {
  Put(work, "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(work, "tqwnet.z30", Real("received/tqwnet.z30"), 30);
  WriteConfig(config, work + "/NET.CFG");
  auto run = [&](const std::string& oldEdition, const std::string& newEdition) {
    return RunProgram(BinDir() + "/tarvo", {"--old", oldEdition, "--new", newEdition, "NET.CFG"},
                      work);
  };
  RunResult r = run("tqwnet.023", "tqwnet.z30");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out),
            Progress("tqwnet.z30 (New Nodelist, tqwnet.030)", "tqwnet.023 (Old Nodelist)"));
  EXPECT_EQ(Report(),
            PlainReport("tqwnet/tqwnet.023", "TQWNET.023", "tqwnet/tqwnet.030", "TQWNET.030"));
  std::filesystem::remove(work + "/NET.RPT");

  // Read as a text, any of these would make every node of the net look
  // deleted, and the run would pass for a sound one.
  const std::string zip = Real("received/tqwnet.z30");
  const struct {
    std::string name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"tqwnet.x30", zip.substr(0, zip.size() / 2), "damaged archive"},
      {"tqwnet.a30", "\x1A\x08tqwnet.030" + std::string(40, '\0'), "archive type not supported"},
      {"tqwnet.b30", ";A Nodelist\r\n" + std::string(8, '\0'), "not a text nodelist"},
  };
  for (const auto& c : cases) {
    Put(work, c.name, c.bytes, 30);
    for (const bool asNew : {true, false}) {
      r = asNew ? run("tqwnet.023", c.name) : run(c.name, "tqwnet.023");
      EXPECT_EQ(r.exitCode, 65) << c.reason;
      EXPECT_EQ(Progress(r.out), "Reading NET.CFG (Config File) ... Finished.\n"
                                 "Not a nodelist edition: " + c.name + " (" + c.reason + ")\n\n")
          << c.reason;
      EXPECT_EQ(r.err, "tarvo: cannot read " + std::string(asNew ? "new" : "old") +
                           " nodelist edition " + c.name + ": " + c.reason + "\n")
          << c.reason;
      std::vector<std::string> expected = {"NET.CFG", "tqwnet.023", "tqwnet.z30"};
      for (const auto& other : cases) {
        if (&other <= &c) expected.push_back(other.name);
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ListDirectory(work), expected) << c.reason;
    }
  }
}

TEST_F(ReceivedEditionsTest, NodediffsInARowAreAppliedSixteenAtMost) {
  // Edition 001 and a nodediff for each day after it, each changing only
  // the first line: the 17th on top of the others is one too many, and
  // the two before it are the editions.
  config.zoneNumber = "2";
  config.netNumber = "250";
  const std::string rest = "Zone,2,Europe\r\nHost,250,British_Net\r\n,1,One\r\n";
  const std::string crc = std::to_string(UpdateNodelistCrc(0, rest));
  auto first = [&](int day) {
    return ";A Test Nodelist -- Day number 0" + std::string(day < 10 ? "0" : "") +
           std::to_string(day) + " : " + crc;
  };
  Put(work, "tqwnet.001", first(1) + "\r\n" + rest, 1);
  for (int day = 2; day <= 18; ++day) {
    Put(work, "tqwnet.n" + std::to_string(day + 10),
        first(day - 1) + "\r\nD1\r\nA1\r\n" + first(day) + "\r\nC3\r\n", day);
  }
  const RunResult r = Run();
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.n27 (New Nodelist, TQWNET.016 + nodediff)",
                                      "tqwnet.n26 (Old Nodelist, TQWNET.015 + nodediff)",
                                      "Skipping tqwnet.n28 (too many nodediffs in a row)\n"));
}

// What choosing and reading the editions of a directory came to.
struct Outcome {
  bool fileError = false;
  uint16_t error = 0;
  bool goOn = false;
  std::string newName, oldName;
  int newCount = 0, oldCount = 0;
};

Outcome ChooseAndRead(const std::string& base) {
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  ctx.config.nodelistPath = base;
  ctx.zoneText = "1337";
  ctx.netText = "3";
  ctx.maxNodes = ComputeMaxNodes(1000000);
  Outcome outcome;
  RunStatus status = SelectNodelists(ctx);
  if (status.goOn()) status = LoadNodelist(ctx, ctx.newEdition, Edition::kNew);
  if (status.goOn()) status = LoadNodelist(ctx, ctx.oldEdition, Edition::kOld);
  outcome.fileError = status.isFileError();
  outcome.error = status.error();
  outcome.goOn = status.goOn();
  outcome.newName = ctx.newEdition.name;
  outcome.oldName = ctx.oldEdition.name;
  outcome.newCount = ctx.newTable.count();
  outcome.oldCount = ctx.oldTable.count();
  return outcome;
}

TEST(ReceivedEditionsFaultTest, AReadFailingAnywhereEndsTheRunWithItsError) {
  // Every read of choosing and reading the editions fails in turn: the run
  // ends with the error (or the open's "ERROR!"), never with another
  // choice of editions as if the file were not there or damaged.
  TempDir dir;
  Put(dir.path(), "tqwnet.002", Real("tqwnet/tqwnet.002"), 2);
  Put(dir.path(), "tqwnet.d23", Real("received/tqwnet.d23"), 23);
  Put(dir.path(), "tqwnet.z30", Real("received/tqwnet.z30"), 29);
  Put(dir.path(), "tqwnet.d30", Real("received/tqwnet.d30"), 30);
  const std::string base = dir.File("TQWNET");
  const Outcome sound = ChooseAndRead(base);
  ASSERT_TRUE(sound.goOn);
  EXPECT_EQ(sound.newName, base + ".030");
  EXPECT_EQ(sound.oldName, base + ".023");

  platform::fault::Plan count;
  count.ops = platform::fault::Bit(platform::fault::Op::kRead);
  uint64_t reads = 0;
  {
    platform::fault::ScopedPlan counting(count);
    ChooseAndRead(base);
    reads = platform::fault::Count();
  }
  ASSERT_GT(reads, 10u);
  for (uint64_t at = 1; at <= reads; ++at) {
    platform::fault::Plan plan = count;
    plan.at = at;
    plan.action = platform::fault::Action::kFail;
    plan.error = platform::kErrAccessDenied;
    platform::fault::ScopedPlan armed(plan);
    const Outcome o = ChooseAndRead(base);
    if (o.fileError) {
      EXPECT_EQ(o.error, platform::kErrAccessDenied) << "read " << at;
    } else {
      // An edition that no longer opens ends the run in order with "ERROR!".
      EXPECT_FALSE(o.goOn) << "read " << at << " failed unseen";
      EXPECT_EQ(o.newName, sound.newName) << "read " << at;
      EXPECT_EQ(o.oldName, sound.oldName) << "read " << at;
    }
  }
}

// Only whole editions make a report: beside real editions, the files that
// end up next to them (an edition cut short, a copy kept as .bak, a
// README, links, a FIFO), and a nodediff named on the command line.

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class WholeEditionsTest : public ::testing::Test {
 protected:
  WholeEditionsTest() {
    config.zoneNumber = "1337";
    config.netNumber = "3";
    config.nodelistPath = "tqwnet";
    config.outputFile = "NET.RPT";
  }

  RunResult Run(std::vector<std::string> args = {}) {
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(dir.File("NET.CFG"), bytes);
    args.push_back("NET.CFG");
    return RunProgram(BinDir() + "/tarvo", args, dir.path());
  }

  // The report of 023 and 030 as text files of their own names.
  std::string PlainReport() {
    TempDir plain;
    Put(plain.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
    Put(plain.path(), "tqwnet.030", Real("tqwnet/tqwnet.030"), 30);
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(plain.File("NET.CFG"), bytes);
    const RunResult r = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, plain.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadFileText(plain.File("NET.RPT"));
  }

  std::string Zip(const std::string& member, const std::string& bytes) {
    TempDir make;
    Put(make.path(), member, bytes, 20);
    EXPECT_EQ(RunProgram("zip", {"-q", "-9", "a.zip", member}, make.path()).exitCode, 0);
    return ReadFileText(make.File("a.zip"));
  }

  TempDir dir;
  ConfigRecord config;
};

TEST_F(WholeEditionsTest, AnEditionCutShortEndsTheRunWithItsCrc) {
  // A transfer cut short, or the ticker still writing: cut at a line end
  // and inside a line, as the new and as the old edition, plain and zipped.
  config.sendMessage = 1;
  config.messageBase = "MAIL";
  struct Cut {
    const char* what;
    bool insideLine;
  };
  for (const Cut cut : {Cut{"at a line end", false}, Cut{"inside a line", true}}) {
    for (const bool zipped : {false, true}) {
      for (const bool asNew : {true, false}) {
        SCOPED_TRACE(std::string(cut.what) + (zipped ? ", zipped" : "") +
                     (asNew ? ", new" : ", old"));
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        // 002 is older than both and never read.
        Put(dir.path(), "tqwnet.002", Real("tqwnet/tqwnet.002"), 2);
        const std::string day = asNew ? "030" : "023";
        const std::string whole = Real("tqwnet/tqwnet." + day);
        const size_t lineEnd = whole.find("\r\n", whole.size() / 2) + 2;
        const std::string bytes = whole.substr(0, lineEnd + (cut.insideLine ? 7 : 0));
        const std::string name = zipped ? "tqwnet.z" + day.substr(1) : "tqwnet." + day;
        Put(dir.path(), name, zipped ? Zip("tqwnet." + day, bytes) : bytes, asNew ? 30 : 23);
        if (asNew) {
          Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
        } else {
          Put(dir.path(), "tqwnet.030", Real("tqwnet/tqwnet.030"), 30);
        }
        const RunResult r = Run();
        EXPECT_EQ(r.exitCode, 65) << r.out << r.err;
        EXPECT_EQ(r.err.rfind("tarvo: nodelist edition " + name + " fails its CRC (its first " +
                                  "line says " + (asNew ? "49967" : "45010") +
                                  ", its text sums to ",
                              0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find("): damaged, or still being written\n"), std::string::npos) << r.err;
        const std::string line = "Reading " + name + (asNew ? " (New Nodelist" : " (Old Nodelist") +
                                 (zipped ? ", tqwnet." + day : std::string()) + ") ... ERROR!\n\n";
        const std::string out = Progress(r.out);
        ASSERT_GE(out.size(), line.size()) << r.out;
        EXPECT_EQ(out.substr(out.size() - line.size()), line) << r.out;
        EXPECT_FALSE(Exists(dir.File("NET.RPT")));
        EXPECT_FALSE(Exists(dir.File("MAIL")));
      }
    }
  }
  // Named with --new, the same.
  const std::string e030 = Real("tqwnet/tqwnet.030");
  Put(dir.path(), "cut.030", e030.substr(0, e030.size() / 2), 30);
  Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  RunResult r = Run({"--old", "tqwnet.023", "--new", "cut.030"});
  EXPECT_EQ(r.exitCode, 65) << r.err;
  EXPECT_EQ(r.err.rfind("tarvo: nodelist edition cut.030 fails its CRC", 0), 0u) << r.err;
  EXPECT_FALSE(Exists(dir.File("NET.RPT")));

  // The whole editions give the ordinary report.
  config.sendMessage = 0;
  std::filesystem::remove(dir.File("tqwnet.z23"));
  std::filesystem::remove(dir.File("cut.030"));
  r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFileText(dir.File("NET.RPT")), PlainReport());
}

TEST_F(WholeEditionsTest, ANodediffNamedAsTheNewEditionIsAppliedOverItsEdition) {
  const std::string plain = PlainReport();
  Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(dir.path(), "tqwnet.d30", Real("received/tqwnet.d30"), 30);
  // Over --old, which is its edition.
  RunResult r = Run({"--old", "tqwnet.023", "--new", "tqwnet.d30"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.d30 (New Nodelist, tqwnet.023 + nodediff)",
                                      "tqwnet.023 (Old Nodelist)"));
  EXPECT_EQ(ReadFileText(dir.File("NET.RPT")), plain);

  // Over its edition found under nodelistPath when --old is another one.
  Put(dir.path(), "old.002", Real("tqwnet/tqwnet.002"), 2);
  r = Run({"--old", "old.002", "--new", "tqwnet.d30"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.d30 (New Nodelist, tqwnet.023 + nodediff)",
                                      "old.002 (Old Nodelist)"));

  // --old a nodediff too: d23 over 002, found under nodelistPath.
  Put(dir.path(), "tqwnet.002", Real("tqwnet/tqwnet.002"), 2);
  Put(dir.path(), "tqwnet.d23", Real("received/tqwnet.d23"), 23);
  std::filesystem::remove(dir.File("tqwnet.023"));
  r = Run({"--old", "tqwnet.d23", "--new", "tqwnet.d30"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.d30 (New Nodelist, tqwnet.023 + nodediff)",
                                      "tqwnet.d23 (Old Nodelist, tqwnet.002 + nodediff)"));
  EXPECT_EQ(ReadFileText(dir.File("NET.RPT")), plain);

  // Its edition nowhere.
  std::filesystem::remove(dir.File("NET.RPT"));
  std::filesystem::remove(dir.File("tqwnet.d23"));
  r = Run({"--old", "old.002", "--new", "tqwnet.d30"});
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.err,
            "tarvo: tqwnet.d30 is a nodediff for the edition of day 023, which is not on disk\n");
  EXPECT_FALSE(Exists(dir.File("NET.RPT")));
}

TEST_F(WholeEditionsTest, FilesBesideTheEditionsThatAreNoneArePassedOver) {
  const std::string plain = PlainReport();
  Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(dir.path(), "tqwnet.030", Real("tqwnet/tqwnet.030"), 30);
  Put(dir.path(), "tqwnet.txt", "The tqwnet nodelist, weekly.\r\n", 31);
  Put(dir.path(), "tqwnet.new", "", 31);
  // A link of another user to a file that would be the newest edition,
  // and a /proc file, which streams, behind a link of the runner's own.
  Put(dir.path(), "okay", Real("tqwnet/tqwnet.002"), 31);
  ASSERT_EQ(symlink(dir.File("okay").c_str(), dir.File("tqwnet.lnk").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/status", dir.File("tqwnet.prc").c_str()), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(lchown(dir.File("tqwnet.lnk").c_str(), 65534, 65534), 0);
  }
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string skipped =
      "Skipping tqwnet.new (not a nodelist)\n"
      "Skipping tqwnet.prc (not a nodelist)\n"
      "Skipping tqwnet.txt (not a nodelist)\n";
  if (root) {
    skipped = "Skipping tqwnet.lnk (a symbolic link of another user, not followed)\n" + skipped;
    EXPECT_EQ(Progress(r.out),
              Progress("tqwnet.030 (New Nodelist)", "tqwnet.023 (Old Nodelist)", skipped));
    EXPECT_EQ(ReadFileText(dir.File("NET.RPT")), plain);
  } else {
    std::cout << "[ SKIPPED  ] a link of another user: needs root\n";
  }
}

TEST_F(WholeEditionsTest, AnUnopenableNodediffIsPassedOverWithItsReason) {
  config.nodelistPath = "NODELIST";
  Put(dir.path(), "NODELIST.023", Real("tqwnet/tqwnet.023"), 23);
  Put(dir.path(), "NODELIST.030", Real("tqwnet/tqwnet.030"), 30);
  ASSERT_EQ(mkfifo(dir.File("NODEDIFF.037").c_str(), 0644), 0);
  SetFileTime(dir.File("NODEDIFF.037"), 2026, 1, 31);
  const RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out), Progress("NODELIST.030 (New Nodelist)", "NODELIST.023 (Old Nodelist)",
                                      "Skipping NODEDIFF.037 (not a regular file)\n"));
}

TEST_F(WholeEditionsTest, ACopyOfAnOldEditionMadeLaterIsOrderedByItsDate) {
  // cp tqwnet.023 tqwnet.bak after 030 came: the newest file by time stamp
  // is the older edition.
  const std::string plain = PlainReport();
  Put(dir.path(), "tqwnet.030", Real("tqwnet/tqwnet.030"), 30);
  Put(dir.path(), "tqwnet.bak", Real("tqwnet/tqwnet.023"), 31);
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out),
            Progress("tqwnet.030 (New Nodelist)", "tqwnet.bak (Old Nodelist)",
                     "tqwnet.bak is the edition of day 023: the editions are ordered by their "
                     "dates\n"));

  // With the edition under its own name too, the copy counts as that one
  // and the report is the plain one.
  Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(dir.path(), "tqwnet.002", Real("tqwnet/tqwnet.002"), 2);
  r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out),
            Progress("tqwnet.030 (New Nodelist)", "tqwnet.023 (Old Nodelist)",
                     "tqwnet.bak is the edition of day 023: the editions are ordered by their "
                     "dates\n"));
  EXPECT_EQ(ReadFileText(dir.File("NET.RPT")), plain);

  // A copy of the newest beside it counts once: the pair is still 023 and 030.
  std::filesystem::remove(dir.File("tqwnet.bak"));
  Put(dir.path(), "tqwnet.sav", Real("tqwnet/tqwnet.030"), 31);
  r = Run();
  EXPECT_EQ(Progress(r.out), Progress("tqwnet.030 (New Nodelist)", "tqwnet.023 (Old Nodelist)"));
  EXPECT_EQ(ReadFileText(dir.File("NET.RPT")), plain);
}

TEST_F(WholeEditionsTest, ArchiveReasonsAndMemberNamesAreTheirOwn) {
  Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  // A member under a name of its own is shown by it.
  Put(dir.path(), "tqwnet.z30", Zip("other.txt", Real("tqwnet/tqwnet.030")), 30);
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Progress(r.out),
            Progress("tqwnet.z30 (New Nodelist, other.txt)", "tqwnet.023 (Old Nodelist)"));

  // --new a packed text far too large: the archive's reason, not a file error.
  std::string big;
  while (big.size() < (40u << 20)) big += ";S " + std::string(77, '=') + "\r\n";
  Put(dir.path(), "big.z30", Zip("tqwnet.030", big), 30);
  r = Run({"--old", "tqwnet.023", "--new", "big.z30"});
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.err, "tarvo: cannot read new nodelist edition big.z30: nodelist in the archive "
                   "too large\n");
}

// The unpacked bytes of choosing and reading two editions, the newer one
// packed by command into a.pack.
uint64_t UnpackedInARun(const std::vector<std::string>& command, uint64_t* memberSize) {
  TempDir work;
  Put(work.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  Put(work.path(), "tqwnet.030", Real("tqwnet/tqwnet.030"), 28);
  *memberSize = Real("tqwnet/tqwnet.030").size();
  EXPECT_EQ(RunProgram(command[0], {command.begin() + 1, command.end()}, work.path()).exitCode, 0);
  std::filesystem::remove(work.File("tqwnet.030"));
  std::filesystem::rename(work.File("a.pack"), work.File("tqwnet.a30"));
  SetFileTime(work.File("tqwnet.a30"), 2026, 1, 30);
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  ctx.config.nodelistPath = work.File("tqwnet");
  ctx.zoneText = "1337";
  ctx.netText = "3";
  ctx.maxNodes = ComputeMaxNodes(1000000);
  const uint64_t before = platform::ArchiveReader::UnpackedBytes();
  RunStatus status = SelectNodelists(ctx);
  if (status.goOn()) status = LoadNodelist(ctx, ctx.newEdition, Edition::kNew);
  if (status.goOn()) status = LoadNodelist(ctx, ctx.oldEdition, Edition::kOld);
  EXPECT_TRUE(status.goOn()) << command[0];
  EXPECT_GT(ctx.newTable.count(), 0) << command[0];
  return platform::ArchiveReader::UnpackedBytes() - before;
}

TEST(ArchiveReadOnceTest, AMemberIsUnpackedOncePerRun) {
  const std::vector<std::vector<std::string>> packers = {
      {"zip", "-q", "-9", "a.pack", "tqwnet.030"},
      {"sh", "-c", "gzip -9 -c tqwnet.030 > a.pack"},
      // A member after the one read is left unseen (passing over it would
      // unpack it).
      {"tar", "-czf", "a.pack", "tqwnet.030", "tqwnet.023"},
      {"7z", "a", "-bd", "-bso0", "-t7z", "a.pack", "tqwnet.030"},
  };
  for (const auto& packer : packers) {
    uint64_t member = 0;
    const uint64_t unpacked = UnpackedInARun(packer, &member);
    // The member once, and the first blocks the look at it took.
    EXPECT_GE(unpacked, member) << packer[0];
    EXPECT_LE(unpacked, member + 16384) << packer[0];
  }
}

}  // namespace
}  // namespace tarvo
