// The built tarvo against files that are not what a run expects: every kind
// of file as the output file, the run's own files with second names, inserted
// texts and editions that are devices, FIFOs or directories, and message
// base names that name no base. Nothing is written outside what the
// configuration names, and no run waits for ever.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/replace_file_test_util.h"
#include "config/config_record.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
namespace rt = replace_test;
using testing_support::BinDir;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileText;

const char kOldEdition[] =
    "Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300,CM\r\n"
    "Host,250,Net_250,London,Host_Sysop,-Unpublished-,300,CM\r\n"
    ",1,Stays,London,Sysop_One,-Unpublished-,300,CM\r\n"
    ",2,Goes,Leeds,Sysop_Two,-Unpublished-,300,CM\r\n";
const char kNewEdition[] =
    "Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300,CM\r\n"
    "Host,250,Net_250,London,Host_Sysop,-Unpublished-,300,CM\r\n"
    ",1,Stays,London,Sysop_One,-Unpublished-,300,CM\r\n"
    ",3,Comes,York,Sysop_Three,-Unpublished-,300,CM\r\n";

// A job directory: two editions of net 2:250 and NET.CFG from config.
ConfigRecord Job(const TempDir& dir, const std::string& outputFile) {
  WriteFileText(dir.File("NODELIST.100"), kOldEdition);
  WriteFileText(dir.File("NODELIST.107"), kNewEdition);
  testing_support::SetFileTime(dir.File("NODELIST.100"), 2024, 3, 1);
  testing_support::SetFileTime(dir.File("NODELIST.107"), 2024, 3, 8);
  ConfigRecord config;
  config.zoneNumber = "2";
  config.netNumber = "250";
  config.nodelistPath = "NODELIST";
  config.outputFile = outputFile;
  return config;
}

void WriteConfig(const TempDir& dir, const ConfigRecord& config) {
  std::vector<uint8_t> bytes(kConfigRecordSize);
  EncodeConfigRecord(config, bytes.data());
  testing_support::WriteFileBytes(dir.File("NET.CFG"), bytes);
}

// Runs program with args after the prefix words (a timeout, setpriv).
RunResult RunWith(std::vector<std::string> words, const std::string& program,
                  const std::vector<std::string>& args, const std::string& cwd) {
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  const std::string first = words.front();
  words.erase(words.begin());
  return RunProgram(first, words, cwd);
}

RunResult Tarvo(const std::string& cwd,
                const std::vector<std::string>& prefix = {"/usr/bin/timeout", "60"}) {
  return RunWith(prefix, BinDir() + "/tarvo", {"NET.CFG"}, cwd);
}

// The counted operations of a run of tarvo_fault, from its last line.
uint64_t FaultOps(const RunResult& r) {
  const size_t at = r.err.rfind("fault-ops ");
  return at == std::string::npos ? 0 : std::stoull(r.err.substr(at + 10));
}

// Every path below root, directories with a trailing "/".
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string p = fs::relative(it->path(), root).string();
    if (it->is_directory(ec) && !it->is_symlink(ec)) p += "/";
    paths.insert(p);
  }
  return paths;
}

// The output copy over every kind of file a user may name: the file stays
// the kind it was, with its links, owner, group and mode, and holds the
// old report or the new one whole; the console says which.
TEST(OutputFileKindsTest, EveryKindOfFileStaysWhatItWas) {
  // A run into a new file gives the report, and the number of its last
  // write and last flush (the copy's).
  // (Run twice: the first records the pair it reported, after the copy,
  // which the second, counted, has no need to write again.)
  TempDir reference;
  fs::create_directory(reference.File("OUT"));
  WriteConfig(reference, Job(reference, "OUT/NET.RPT"));
  ASSERT_EQ(Tarvo(reference.path()).exitCode, 0);
  RunResult r =
      RunWith({}, BinDir() + "/tarvo_fault", {"write@count", "NET.CFG"}, reference.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const uint64_t lastWrite = FaultOps(r);
  const std::string report = ReadFileText(reference.File("OUT/NET.RPT"));
  ASSERT_GT(report.size(), 500u);

  for (const rt::Case& c : rt::Cases()) {
    SCOPED_TRACE(c.name);
    // A state the run may keep whoever it runs as (some run as nobody).
    TempDir state;
    fs::permissions(state.path(), fs::perms::all);
    testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", state.path().c_str());
    TempDir job;
    const ConfigRecord config = Job(job, "");
    rt::Target target(job, c, "NET.RPT", "the report of last week\r\n");
    if (!target.skipped().empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << target.skipped() << "\n";
      continue;
    }
    ConfigRecord withOutput = config;
    withOutput.outputFile = target.path();
    WriteConfig(job, withOutput);
    if (c.kind == rt::Kind::kFullDisk) {
      // The disk fills up at the copy's last write.
      r = RunWith(target.Prefix(), BinDir() + "/tarvo_fault",
                  {"write@fail:" + std::to_string(lastWrite), "NET.CFG"}, job.path());
      EXPECT_EQ(r.exitCode, 73) << r.err;
      EXPECT_NE(r.out.find("(Report File) ... ERROR!"), std::string::npos) << r.out;
    } else {
      r = Tarvo(job.path(), target.Prefix());
      EXPECT_EQ(r.exitCode, c.expect == rt::Expect::kRefused ? 73 : 0) << r.err;
    }
    const bool finished = r.out.find("(Report File) ... Finished!") != std::string::npos;
    target.Check(finished, report);
    if (c.expect == rt::Expect::kRefused) {
      EXPECT_NE(r.out.find("(Report File) ... ERROR!"), std::string::npos) << r.out;
      EXPECT_EQ(r.err.rfind("tarvo: cannot create report file " + target.path() + ": ", 0), 0u)
          << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    // Nothing of the run stays in its directory.
    EXPECT_FALSE(fs::exists(job.File("TARVO.TMP")));
  }
}

// A failed flush after the new report took the name is an error that says
// the report is there.
TEST(OutputFileKindsTest, AFailedFlushAfterTheRenameIsAnErrorThatSaysSo) {
  TempDir job;
  WriteConfig(job, Job(job, "NET.RPT"));
  WriteFileText(job.File("NET.RPT"), "last week\r\n");
  // The first run records the pair it reported; the next ones, of the same
  // pair, have no state to write after the copy.
  ASSERT_EQ(Tarvo(job.path()).exitCode, 0);
  WriteFileText(job.File("NET.RPT"), "last week\r\n");
  RunResult r = RunWith({}, BinDir() + "/tarvo_fault", {"flush@count", "NET.CFG"}, job.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string report = ReadFileText(job.File("NET.RPT"));
  // The copy's directory flush is the run's last.
  WriteFileText(job.File("NET.RPT"), "last week\r\n");
  const std::string plan = "flush@fail:" + std::to_string(FaultOps(r));
  r = RunWith({}, BinDir() + "/tarvo_fault", {plan, "NET.CFG"}, job.path());
  EXPECT_EQ(r.exitCode, 73);
  EXPECT_NE(r.err.find("tarvo: cannot create report file NET.RPT: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; the new report is in place but may not survive a power loss"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Creating NET.RPT (Report File) ... ERROR!"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileText(job.File("NET.RPT")), report);
}

// The work file and the serial file are the run's alone: a symbolic link,
// a second hard link or a FIFO at their names is refused, never written
// through.
TEST(RunFilesTest, LinksAndFifosAtTheRunsOwnNamesAreRefused) {
  struct Case {
    const char* name;
    std::string file;  // below the job's directory
    const char* kind;
    int exitCode;
    std::string err;  // "{DIR}" the job's directory
  };
  const std::string state = testing_support::TestStateHome() + "/tarvo/";
  const Case cases[] = {
      {"work file as a symbolic link", "TARVO.TMP", "symlink", 73,
       "tarvo: cannot create work file {DIR}/TARVO.TMP: Too many levels of symbolic links\n"},
      {"work file with a second name", "TARVO.TMP", "hard link", 73,
       "tarvo: cannot create work file {DIR}/TARVO.TMP: it has a second hard link\n"},
      {"work file as a FIFO", "TARVO.TMP", "fifo", 73,
       "tarvo: cannot create work file {DIR}/TARVO.TMP: not a regular file\n"},
      // The user's serial file, and one the runs of an earlier version kept
      // in the working directory (only ever read).
      {"serial file with a second name", state + "serial", "hard link", 5,
       "tarvo: error 5 (access denied) on file " + state + "serial: it has a second hard link\n"},
      {"left-over serial file with a second name", "TARVO.SER", "hard link", 0, ""},
      {"reported pairs with a second name", state + "reported", "hard link", 5,
       "tarvo: error 5 (access denied) on file " + state + "reported: it has a second hard link\n"},
      {"reported pairs as a symbolic link", state + "reported", "symlink", 5,
       "tarvo: error 5 (access denied) on file " + state + "reported: not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir job;
    std::filesystem::remove(state + "serial");
    std::filesystem::remove(state + "reported");
    ConfigRecord config = Job(job, "");
    // The serial file is used by a post with a MSGID.
    config.sendMessage = 1;
    config.messageFormat = 1;
    config.messageType = 1;
    config.messageBase = "NET";
    config.originAddress = FidoAddress{2, 250, 0, 0};
    WriteConfig(job, config);
    const std::string precious = job.File("PRECIOUS");
    WriteFileText(precious, "not tarvo's\n");
    const std::string at = c.file[0] == '/' ? c.file : job.File(c.file);
    std::filesystem::create_directories(state);
    std::string err = c.err;
    if (const size_t dir = err.find("{DIR}"); dir != std::string::npos) {
      err.replace(dir, 5, job.path());
    }
    const std::string kind = c.kind;
    const int made = kind == "symlink"     ? symlink(precious.c_str(), at.c_str())
                     : kind == "hard link" ? link(precious.c_str(), at.c_str())
                                           : mkfifo(at.c_str(), 0644);
    ASSERT_EQ(made, 0);
    // With --new-only too, three times as cron would: each refused, and
    // nothing ever posted.
    for (int run = 0; run < (c.exitCode == 0 ? 1 : 3); ++run) {
      const RunResult r =
          run == 0 ? Tarvo(job.path())
                   : RunWith({}, BinDir() + "/tarvo", {"--new-only", "NET.CFG"}, job.path());
      EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(ReadFileText(precious), "not tarvo's\n");
      if (c.exitCode != 0) {
        EXPECT_TRUE(!fs::exists(job.File("NET.jdt")) || fs::file_size(job.File("NET.jdt")) == 0);
      }
    }
  }
}

// An inserted text that is a device, FIFO or directory, or that a link of
// another user leads to, ends the building with ERROR! and the reason; it
// is never read, so nothing waits for it.
TEST(ReadFilesTest, AnInsertedTextThatIsNoRegularFileIsAnError) {
  for (const char* kind : {"fifo", "directory", "device", "link of another user"}) {
    SCOPED_TRACE(kind);
    TempDir job;
    ConfigRecord config = Job(job, "NET.RPT");
    config.topFile = "TOP.TXT";
    WriteConfig(job, config);
    const std::string top = job.File("TOP.TXT");
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(mkfifo(top.c_str(), 0644), 0);
    } else if (std::string(kind) == "directory") {
      ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    }
    if (std::string(kind) == "device" &&
        (geteuid() != 0 || mknod(top.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)) {
      std::cout << "[ SKIPPED  ] a zero device: needs root\n";
      continue;
    }
    const bool link = std::string(kind) == "link of another user";
    if (link) {
      // To a text that would do, were the link the runner's.
      WriteFileText(job.File("REAL.TXT"), "Our net's news\r\n");
      if (geteuid() != 0 || symlink(job.File("REAL.TXT").c_str(), top.c_str()) != 0 ||
          lchown(top.c_str(), 65534, 65534) != 0) {
        std::cout << "[ SKIPPED  ] a link of another user: needs root\n";
        continue;
      }
    }
    const RunResult r = Tarvo(job.path());
    EXPECT_EQ(r.exitCode, 66);
    EXPECT_NE(r.out.find("Building Report ...  ERROR!\n\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Creating"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, std::string("tarvo: cannot insert text file TOP.TXT: ") +
                         (link ? "a symbolic link of another user, not followed"
                               : "not a regular file") +
                         "\n");
    EXPECT_FALSE(fs::exists(job.File("NET.RPT")));
  }
}

// Editions are regular files: a FIFO or a directory beside them, newer
// than both, is no edition, and an edition name that leads to one is an
// edition that does not read.
TEST(ReadFilesTest, EditionsThatAreNoRegularFilesAreNotRead) {
  TempDir job;
  WriteConfig(job, Job(job, ""));
  ASSERT_EQ(mkfifo(job.File("NODELIST.300").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(job.File("NODELIST.400").c_str(), 0755), 0);
  RunResult r = Tarvo(job.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Reading NODELIST.107 (New Nodelist) ... Finished.\n"
                       "Reading NODELIST.100 (Old Nodelist) ... Finished.\n"),
            std::string::npos)
      << r.out;

  // One edition, and "NODELIST." (the old name then) a FIFO.
  fs::remove(job.File("NODELIST.100"));
  ASSERT_EQ(mkfifo(job.File("NODELIST.").c_str(), 0644), 0);
  r = Tarvo(job.path());
  EXPECT_EQ(r.exitCode, 66);
  EXPECT_NE(r.out.find("ONLY ONE NODELIST AVAILABLE!\n"
                       "Reading NODELIST.107 (New Nodelist) ... Finished.\n"
                       "Reading NODELIST. (Old Nodelist) ... ERROR!\n"),
            std::string::npos)
      << r.out;
}

// A message base name that names no base is refused before anything is
// made, with the reason on standard error; a name that does is posted
// into, and nothing is made outside the directory it names.
TEST(MessageBaseNameTest, ANameThatNamesNoBaseIsRefusedAndNothingIsMadeOutside) {
  struct Case {
    const char* base;
    uint8_t format;  // 0 *.MSG, 1 JAM, 2 Squish
    const char* made;  // the directory that gets the new files ("": refused)
    std::set<std::string> files;  // exactly the new files, when known
  };
  const std::vector<Case> cases = {
      {"", 0, "", {}},
      {"", 1, "", {}},
      {"", 2, "", {}},
      {".", 0, "job/", {}},
      {".", 1, "", {}},
      {".", 2, "", {}},
      {"..", 0, "../", {}},  // the parent it names: the test directory itself
      {"..", 1, "", {}},
      {"..", 2, "", {}},
      {"/", 1, "", {}},
      {"/", 2, "", {}},
      {"MAIL/", 0, "job/MAIL/", {}},
      {"MAIL/", 1, "", {}},
      {"MAIL/", 2, "", {}},
      {".X", 0, "job/.X/", {}},
      {".X", 1, "job/", {"job/.x.jdt", "job/.x.jdx", "job/.x.jhr", "job/.x.jlr"}},
      {".X", 2, "", {}},  // a Squish base name ends at its first dot
      {"a.b/C", 0, "job/a.b/", {}},
      {"a.b/C", 1, "job/a.b/",
       {"job/a.b/", "job/a.b/c.jdt", "job/a.b/c.jdx", "job/a.b/c.jhr", "job/a.b/c.jlr"}},
      {"a.b/C", 2, "job/a.b/", {"job/a.b/", "job/a.b/c.sqd", "job/a.b/c.sqi", "job/a.b/c.sql"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.base + "\" in format " + std::to_string(c.format));
    TempDir outer;
    fs::create_directory(outer.File("job"));
    const std::string jobDir = outer.File("job");
    // The job in a directory of its own, so that what the run makes outside
    // it shows in the test directory.
    WriteFileText(jobDir + "/NODELIST.100", kOldEdition);
    WriteFileText(jobDir + "/NODELIST.107", kNewEdition);
    testing_support::SetFileTime(jobDir + "/NODELIST.100", 2024, 3, 1);
    testing_support::SetFileTime(jobDir + "/NODELIST.107", 2024, 3, 8);
    ConfigRecord config;
    config.zoneNumber = "2";
    config.netNumber = "250";
    config.nodelistPath = "NODELIST";
    config.sendMessage = 1;
    config.messageFormat = c.format;
    config.messageBase = c.base;
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    testing_support::WriteFileBytes(jobDir + "/NET.CFG", bytes);
    const std::set<std::string> before = Tree(outer.path());
    // The root is written by no test: names that would lead there run as
    // a user who may not write it.
    std::vector<std::string> prefix = {"/usr/bin/timeout", "60"};
    // A state that user may keep too.
    TempDir state;
    fs::permissions(state.path(), fs::perms::all);
    testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", state.path().c_str());
    if (std::string(c.base) == "/" && geteuid() == 0) {
      if (access("/usr/bin/setpriv", X_OK) != 0) continue;
      prefix.insert(prefix.end(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
      fs::permissions(outer.path(), fs::perms(0755));
      fs::permissions(jobDir, fs::perms(0777));
    }
    const RunResult r = Tarvo(jobDir, prefix);
    // An empty name is no base to post into: refused with the configuration.
    const bool empty = *c.base == '\0';
    EXPECT_EQ(r.exitCode, *c.made != '\0' ? 0 : empty ? 65 : 74) << r.err;
    std::set<std::string> made;
    for (const std::string& p : Tree(outer.path())) {
      if (before.count(p) == 0) made.insert(p);
    }
    if (empty) {
      EXPECT_NE(r.out.find("Reading NET.CFG (Config File) ... ERROR!\n"), std::string::npos)
          << r.out;
      EXPECT_EQ(r.err, "tarvo: configuration NET.CFG: messageBase is empty; a message needs the "
                       "base it is posted into\n");
      EXPECT_TRUE(made.empty()) << *made.begin();
      continue;
    }
    if (*c.made == '\0') {
      EXPECT_NE(r.out.find(") ...Error opening Message Base!\n"), std::string::npos) << r.out;
      const std::string reason = std::string("tarvo: cannot open message base ") + c.base +
                                 ": the name ";
      EXPECT_EQ(r.err.rfind(reason, 0), 0u) << r.err;
      EXPECT_TRUE(made.empty()) << *made.begin();
      continue;
    }
    EXPECT_NE(r.out.find(") ... Finished!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(made.empty());
    for (const std::string& p : made) {
      if (std::string(c.made) == "../") {
        EXPECT_EQ(p.find('/'), std::string::npos) << p;  // beside job/, not in it
      } else {
        EXPECT_EQ(p.rfind(c.made, 0), 0u) << p;
      }
    }
    if (!c.files.empty()) {
      EXPECT_EQ(made, c.files);
    }
  }
  // Nothing was made at the root by the names that lead there.
  for (const char* name : {"/.jhr", "/.jdt", "/.jdx", "/.jlr", "/.sqd", "/.sqi", "/.sql"}) {
    EXPECT_FALSE(fs::exists(name)) << name;
  }
}

}  // namespace
}  // namespace tarvo
