// Only whole editions make a report: the built tarvo, in a temporary
// directory, beside real editions and the files that end up next to them
// (an edition cut short, a copy kept as .bak, a README, links, a FIFO), and
// with a nodediff named on the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "platform/archive.h"
#include "platform/console.h"
#include "platform/platform_test_util.h"
#include "platform/screen.h"
#include "report/nodelist_reader.h"
#include "report/report_run.h"
#include "report/select_nodelists.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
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

// The console from the configuration's line on.
std::string Progress(const std::string& out) {
  const size_t at = out.find("Reading NET.CFG");
  return at == std::string::npos ? out : out.substr(at);
}

std::string Progress(const std::string& newLine, const std::string& oldLine,
                     const std::string& before = "") {
  return "Reading NET.CFG (Config File) ... Finished.\n" + before + "Reading " + newLine +
         " ... Finished.\nReading " + oldLine +
         " ... Finished.\nBuilding Report ...  Finished.\n"
         "Creating NET.RPT (Report File) ... Finished!\n\n";
}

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
  // The whole editions give the ordinary report.
  Put(dir.path(), "tqwnet.023", Real("tqwnet/tqwnet.023"), 23);
  config.sendMessage = 0;
  std::filesystem::remove(dir.File("tqwnet.z23"));
  const RunResult r = Run();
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
