#include "setup/command_line.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/replace_file_test_util.h"
#include "config/config_record.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SourceDir;

// --show of a record created new.
constexpr const char kNewRecordShown[] =
    "description=\n"
    "zoneNumber=\n"
    "netNumber=\n"
    "nodelistPath=\n"
    "topFile=\n"
    "newNodesFile=\n"
    "deletedNodesFile=\n"
    "downNodesFile=\n"
    "changedNodesFile=\n"
    "bottomFile=\n"
    "outputFile=\n"
    "messageBase=\n"
    "messageFormat=0 # MSG\n"
    "messageType=0 # local\n"
    "messageFrom=\n"
    "messageTo=\n"
    "messageSubject=\n"
    "originLine=\n"
    "originAddress=0:0/0.0\n"
    "destinationAddress=0:0/0.0\n"
    "sendMessage=0\n";

// The command of examples/README.md that wrote the bundled example.
const std::vector<std::string> kExampleAssignments = {
    "description=British Net - Nodelist Changes", "zoneNumber=2", "netNumber=250",
    "nodelistPath=NODELIST", "topFile=TOP.TXT", "bottomFile=BOTTOM.TXT", "outputFile=NET250.RPT",
    "messageBase=MAIL/NLCHANGE", "messageFormat=1", "messageType=1", "messageFrom=Tarvo",
    "messageTo=All", "originLine=British Net", "originAddress=2:250/0", "sendMessage=1"};

class TarvocfgTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;

  RunResult Run(const std::vector<std::string>& args) {
    return RunProgram(BinDir() + "/tarvocfg", args, dir.path());
  }
  CommandLineResult Set(const std::string& file, std::vector<std::string> assignments) {
    assignments.insert(assignments.begin(), {"--set", dir.File(file)});
    return RunCommandLine(assignments);
  }
};

TEST_F(TarvocfgTest, SetWritesTheBundledExampleByteForByteAndShowPrintsIt) {
  std::vector<std::string> args = {"--set", "NET250.CFG"};
  args.insert(args.end(), kExampleAssignments.begin(), kExampleAssignments.end());
  RunResult r = Run(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(dir.File("NET250.CFG")),
            ReadFileBytes(SourceDir() + "/examples/net250/NET250.CFG"));

  r = Run({"--show", "net250.cfg"});  // found whatever the case, like every file
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "description=British Net - Nodelist Changes\n"
            "zoneNumber=2\n"
            "netNumber=250\n"
            "nodelistPath=NODELIST\n"
            "topFile=TOP.TXT\n"
            "newNodesFile=\n"
            "deletedNodesFile=\n"
            "downNodesFile=\n"
            "changedNodesFile=\n"
            "bottomFile=BOTTOM.TXT\n"
            "outputFile=NET250.RPT\n"
            "messageBase=MAIL/NLCHANGE\n"
            "messageFormat=1 # JAM\n"
            "messageType=1 # echomail\n"
            "messageFrom=Tarvo\n"
            "messageTo=All\n"
            "messageSubject=\n"
            "originLine=British Net\n"
            "originAddress=2:250/0.0\n"
            "destinationAddress=0:0/0.0\n"
            "sendMessage=1\n");
}

TEST_F(TarvocfgTest, SetWithoutValuesCreatesARecordOfZeros) {
  const CommandLineResult r = Set("NEW.CFG", {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir.File("NEW.CFG")), std::vector<uint8_t>(kConfigRecordSize, 0));
  EXPECT_EQ(RunCommandLine({"--show", dir.File("NEW.CFG")}).out, kNewRecordShown);
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"NEW.CFG"});
}

TEST_F(TarvocfgTest, ValuesAtTheLimitsOfTheirFields) {
  const std::string description(78, 'd');
  const std::string path(79, 'P');
  ASSERT_EQ(Set("A.CFG", {"description=" + description, "nodelistPath=" + path,
                          "zoneNumber=32767", "netNumber=00250", "messageFrom=" + std::string(36, 'f'),
                          "originAddress=65535:65535/65535.65535", "destinationAddress=2:250/1",
                          "messageType=2", "sendMessage=1", "messageSubject=caf\xe9 ="})
                .exitCode,
            0);
  const std::string shown = RunCommandLine({"--show", dir.File("A.CFG")}).out;
  EXPECT_NE(shown.find("description=" + description + "\n"), std::string::npos);
  EXPECT_NE(shown.find("nodelistPath=" + path + "\n"), std::string::npos);
  EXPECT_NE(shown.find("zoneNumber=32767\nnetNumber=00250\n"), std::string::npos);
  EXPECT_NE(shown.find("originAddress=65535:65535/65535.65535\n"), std::string::npos);
  EXPECT_NE(shown.find("destinationAddress=2:250/1.0\n"), std::string::npos);
  EXPECT_NE(shown.find("messageSubject=caf\xe9 =\n"), std::string::npos);

  // A later value replaces an earlier one; empty texts clear.
  ASSERT_EQ(Set("A.CFG", {"zoneNumber=1", "zoneNumber=", "description="}).exitCode, 0);
  const std::vector<uint8_t> bytes = ReadFileBytes(dir.File("A.CFG"));
  EXPECT_EQ(bytes[0], 0);   // description's length
  EXPECT_EQ(bytes[79], 0);  // zoneNumber's length
  EXPECT_EQ(bytes[85], 5);  // netNumber kept
}

TEST_F(TarvocfgTest, RefusedValuesWriteNothing) {
  struct Case {
    std::string assignment;
    int exitCode;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"colour=blue", 1, "tarvocfg: unknown field 'colour'"},
      {"netnumbr=250", 1, "tarvocfg: unknown field 'netnumbr'; did you mean netNumber?"},
      {"zoneNubmer=2", 1, "tarvocfg: unknown field 'zoneNubmer'; did you mean zoneNumber?"},
      {"messageFromm=x", 1, "tarvocfg: unknown field 'messageFromm'; did you mean messageFrom?"},
      {"sendMesage=1", 1, "tarvocfg: unknown field 'sendMesage'; did you mean sendMessage?"},
      {"topFiles=T", 1, "tarvocfg: unknown field 'topFiles'; did you mean topFile?"},
      {"netNo=250", 1, "tarvocfg: unknown field 'netNo'"},
      {"description", 64, "tarvocfg: 'description' is not NAME=VALUE"},
      {"description=a\tb", 1,
       "tarvocfg: description: control byte 09h at character 2 of the value"},
      {"description=" + std::string(79, 'x'), 1,
       "tarvocfg: description: value is 79 characters long, at most 78 fit"},
      {"messageTo=" + std::string(37, 'x'), 1,
       "tarvocfg: messageTo: value is 37 characters long, at most 36 fit"},
      {"outputFile=" + std::string(80, 'x'), 1,
       "tarvocfg: outputFile: value is 80 characters long, at most 79 fit"},
      {"zoneNumber=0", 1, "tarvocfg: zoneNumber: '0' is not a number from 1 to 32767"},
      {"netNumber=32768", 1, "tarvocfg: netNumber: '32768' is not a number from 1 to 32767"},
      {"netNumber=+25", 1, "tarvocfg: netNumber: '+25' is not a number from 1 to 32767"},
      {"zoneNumber=123456", 1, "tarvocfg: zoneNumber: '123456' is not a number from 1 to 32767"},
      {"messageFormat=3", 1,
       "tarvocfg: messageFormat: '3' is not a number from 0 to 2 or a name (MSG, JAM, Squish)"},
      {"MESSAGEFORMAT=Hudson", 1,
       "tarvocfg: messageFormat: 'Hudson' is not a number from 0 to 2 or a name (MSG, JAM, "
       "Squish)"},
      {"messageType=JAM", 1,
       "tarvocfg: messageType: 'JAM' is not a number from 0 to 2 or a name (local, echomail, "
       "netmail)"},
      {"sendMessage=2", 1, "tarvocfg: sendMessage: '2' is not a number from 0 to 1"},
      {"sendMessage=", 1, "tarvocfg: sendMessage: '' is not a number from 0 to 1"},
      {"originAddress=250/1", 1,
       "tarvocfg: originAddress: '250/1' is not an address of the form zone:net/node[.point]"},
      {"originAddress=2:250", 1,
       "tarvocfg: originAddress: '2:250' is not an address of the form zone:net/node[.point]"},
      {"originAddress=2/250:1", 1,
       "tarvocfg: originAddress: '2/250:1' is not an address of the form zone:net/node[.point]"},
      {"destinationAddress=2:250/1.", 1,
       "tarvocfg: destinationAddress: '2:250/1.' is not an address of the form "
       "zone:net/node[.point]"},
      {"destinationAddress=2:65536/1", 1,
       "tarvocfg: destinationAddress: '2:65536/1' is not an address of the form "
       "zone:net/node[.point]"},
      {"destinationAddress=2:250/1@fidonet", 1,
       "tarvocfg: destinationAddress: '2:250/1@fidonet' is not an address of the form "
       "zone:net/node[.point]"},
  };
  ASSERT_EQ(Set("OLD.CFG", kExampleAssignments).exitCode, 0);
  const std::vector<uint8_t> before = ReadFileBytes(dir.File("OLD.CFG"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    // A good value before the bad one is not written either.
    CommandLineResult r = Set("OLD.CFG", {"netNumber=251", c.assignment});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileBytes(dir.File("OLD.CFG")), before);
    r = Set("MISSING.CFG", {c.assignment});
    EXPECT_EQ(r.exitCode, c.exitCode);
  }
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"OLD.CFG"});
}

// The file holds code page 437; what the user types and reads is in the
// locale's character set: ü is 81h in the file and ü on both sides of it.
// A character code page 437 does not have is refused, naming the field
// and the character, and nothing is written. In the C locale bytes pass.
TEST_F(TarvocfgTest, TextIsInTheLocalesCharacterSetAndCodePage437InTheFile) {
  {
    testing_support::ScopedEnvironment utf8("LC_ALL", "C.UTF-8");
    RunResult r = Run({"--set", "U.CFG", "messageFrom=J\xC3\xBCrgen", "originLine=\xE2\x95\x94 5\xC2\xB0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ConfigRecord record;
    DecodeConfigRecord(ReadFileBytes(dir.File("U.CFG")).data(), &record);
    EXPECT_EQ(record.messageFrom, "J\x81rgen");
    EXPECT_EQ(record.originLine, "\xC9 5\xF8");
    r = Run({"--show", "U.CFG"});
    EXPECT_NE(r.out.find("\nmessageFrom=J\xC3\xBCrgen\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\noriginLine=\xE2\x95\x94 5\xC2\xB0\n"), std::string::npos) << r.out;
    // --from reads what --show printed.
    testing_support::WriteFileText(dir.File("U.TXT"), r.out);
    ASSERT_EQ(Run({"--set", "V.CFG", "--from", "U.TXT"}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("V.CFG")), ReadFileBytes(dir.File("U.CFG")));

    const std::vector<uint8_t> before = ReadFileBytes(dir.File("U.CFG"));
    struct Case {
      std::vector<std::string> args;
      std::string error;
    } cases[] = {
        {{"--set", "U.CFG", "netNumber=251", "messageSubject=Net 250 \xE2\x80\x93 changes"},
         "tarvocfg: messageSubject: the character '\xE2\x80\x93' (U+2013) has no code page 437 "
         "form\n"},
        {{"--set", "U.CFG", "messageTo=J\xFCrgen"},
         "tarvocfg: messageTo: byte FCh is no character of the locale's character set\n"},
        {{"--set", "U.CFG", "--from", "DASH.TXT"},
         "tarvocfg: DASH.TXT:2: originLine: the character '\xE2\x80\x94' (U+2014) has no code "
         "page 437 form\n"},
        {{"--set", "NEW.CFG", "description=\xE2\x82\xAC"},
         "tarvocfg: description: the character '\xE2\x82\xAC' (U+20AC) has no code page 437 form\n"},
    };
    testing_support::WriteFileText(dir.File("DASH.TXT"), "netNumber=251\noriginLine=a \xE2\x80\x94 b\n");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.error);
      r = Run(c.args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, c.error);
      EXPECT_EQ(ReadFileBytes(dir.File("U.CFG")), before);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("NEW.CFG")));
  }
  testing_support::ScopedEnvironment plain("LC_ALL", "C");
  ASSERT_EQ(Run({"--set", "C.CFG", "messageFrom=J\xFCrgen \xE2\x80\x93"}).exitCode, 0);
  ConfigRecord record;
  DecodeConfigRecord(ReadFileBytes(dir.File("C.CFG")).data(), &record);
  EXPECT_EQ(record.messageFrom, "J\xFCrgen \xE2\x80\x93");
  EXPECT_NE(Run({"--show", "C.CFG"}).out.find("\nmessageFrom=J\xFCrgen \xE2\x80\x93\n"),
            std::string::npos);
}

TEST_F(TarvocfgTest, DamagedOrMissingFilesAreReportedAndLeftAlone) {
  // What is no configuration is refused by both modes and left as it is: a
  // short file, a nodelist given by mistake, a device.
  const std::vector<uint8_t> nodelist = ReadFileBytes(testing_support::TestDataDir() +
                                                      "/nodelists/fidonet/NODELIST.351");
  testing_support::WriteFileBytes(dir.File("SHORT.CFG"), std::vector<uint8_t>(12, 7));
  testing_support::WriteFileBytes(dir.File("NODELIST.351"), nodelist);
  const struct {
    std::string path;
    std::string reason;
  } refused[] = {
      {dir.File("SHORT.CFG"), "not a configuration file (12 bytes; a configuration is 1076)"},
      {dir.File("NODELIST.351"), "not a configuration file (" + std::to_string(nodelist.size()) +
                                     " bytes; a configuration is 1076)"},
      {"/dev/zero", "not a configuration file (a character device; a configuration is 1076)"},
  };
  CommandLineResult r;
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--show", c.path},
          std::vector<std::string>{"--set", c.path, "zoneNumber=2"}}) {
      r = RunCommandLine(args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "tarvocfg: " + c.path + ": " + c.reason);
    }
  }
  EXPECT_EQ(ReadFileBytes(dir.File("SHORT.CFG")), std::vector<uint8_t>(12, 7));
  EXPECT_EQ(ReadFileBytes(dir.File("NODELIST.351")), nodelist);
  std::filesystem::remove(dir.File("NODELIST.351"));

  r = RunCommandLine({"--show", dir.File("NONE.CFG")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvocfg: " + dir.File("NONE.CFG") + ": file not found (DOS error 2)");

  // A directory that does not exist: nothing is made.
  r = Set("NODIR/NEW.CFG", {"zoneNumber=2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvocfg: " + dir.File("NODIR/NEW.CFG") + ": path not found (DOS error 3)");
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"SHORT.CFG"});

  // A disk that fills up while the file is written.
  platform::fault::Plan full;
  full.at = 1;
  full.action = platform::fault::Action::kFail;
  full.ops = platform::fault::Bit(platform::fault::Op::kWrite);
  {
    platform::fault::ScopedPlan plan(full);
    r = Set("FULL.CFG", {"zoneNumber=2"});
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "tarvocfg: " + dir.File("FULL.CFG") + ": disk write error (DOS error 101); nothing saved");
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"SHORT.CFG"});
}

// The built program, given a nodelist or a device for its configuration:
// refused in both modes, the file as it was.
TEST_F(TarvocfgTest, TheProgramRefusesWhatIsNoConfiguration) {
  const std::vector<uint8_t> nodelist = ReadFileBytes(testing_support::TestDataDir() +
                                                      "/nodelists/fidonet/NODELIST.351");
  testing_support::WriteFileBytes(dir.File("NODELIST.351"), nodelist);
  for (const std::string mode : {"--show", "--set"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {mode, "NODELIST.351"};
    if (mode == "--set") args.push_back("zoneNumber=2");
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tarvocfg: NODELIST.351: not a configuration file (" +
                         std::to_string(nodelist.size()) + " bytes; a configuration is 1076)\n");
    args[1] = "/dev/zero";
    r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tarvocfg: /dev/zero: not a configuration file (a character device; a "
              "configuration is 1076)\n");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("NODELIST.351")), nodelist);
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"NODELIST.351"});
}

TEST_F(TarvocfgTest, ChangingAFileKeepsWhatTheFieldsDoNotCover) {
  // Bytes behind a length and the reserved bytes.
  std::vector<uint8_t> bytes(kConfigRecordSize, 0);
  bytes[79] = 1;
  bytes[80] = '2';
  bytes[81] = '9';
  bytes[1030] = 0xEE;
  testing_support::WriteFileBytes(dir.File("KEEP.CFG"), bytes);
  std::filesystem::permissions(dir.File("KEEP.CFG"), std::filesystem::perms(0640));

  ASSERT_EQ(Set("keep.cfg", {"netNumber=250"}).exitCode, 0);
  std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + kConfigRecordSize);
  expected[85] = 3;
  expected[86] = '2';
  expected[87] = '5';
  expected[88] = '0';
  EXPECT_EQ(ReadFileBytes(dir.File("KEEP.CFG")), expected);  // a record long, under its own name
  EXPECT_EQ(std::filesystem::status(dir.File("KEEP.CFG")).permissions(),
            std::filesystem::perms(0640));
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"KEEP.CFG"});
}

std::string RecordWithZone(const std::string& zone) {
  ConfigRecord record;
  DecodeConfigRecord(std::vector<uint8_t>(kConfigRecordSize, 0).data(), &record);
  record.zoneNumber = zone;
  std::string bytes(kConfigRecordSize, '\0');
  EncodeConfigRecord(record, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// --set over every kind of file a user may name: the file stays the kind
// it was, with its links, owner, group and mode, and holds the old record
// or the new one whole.
TEST(TarvocfgSetTest, EveryKindOfFileStaysWhatItWas) {
  namespace rt = replace_test;
  const std::string oldRecord = RecordWithZone("1");
  const std::string newRecord = RecordWithZone("2");
  for (const rt::Case& c : rt::Cases()) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir job;
    rt::Target target(job, c, "NET.CFG", oldRecord);
    if (!target.skipped().empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << target.skipped() << "\n";
      continue;
    }
    std::vector<std::string> args = target.Prefix();
    args.insert(args.end(), {BinDir() + "/tarvocfg", "--set", target.path(), "zoneNumber=2"});
    const std::string program = args.front();
    args.erase(args.begin());
    std::unique_ptr<testing_support::ScopedFileSizeLimit> full;
    if (c.kind == rt::Kind::kFullDisk) {
      full = std::make_unique<testing_support::ScopedFileSizeLimit>(512);
    }
    const RunResult r = RunProgram(program, args, job.path());
    full.reset();
    // A device, FIFO or directory holds no record to change: the load
    // refuses it before anything is written.
    const bool noRecord = c.kind == rt::Kind::kCharacterDevice || c.kind == rt::Kind::kDirectory ||
                          c.kind == rt::Kind::kFifoWithReader ||
                          c.kind == rt::Kind::kFifoWithoutReader;
    target.Check(noRecord ? rt::Expect::kRefused : c.expect, r.exitCode == 0, newRecord);
    if (r.exitCode != 0) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find("tarvocfg: " + target.path() + ": "), std::string::npos) << r.err;
    }
    if (!noRecord && *c.reason != '\0') {
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("; nothing saved"), std::string::npos) << r.err;
    }
  }
}

// After the new file took its name, a failed flush says that it is there.
TEST_F(TarvocfgTest, AFailedFlushAfterTheRenameSaysTheFileIsInPlace) {
  ASSERT_EQ(Set("NET.CFG", {"zoneNumber=1"}).exitCode, 0);
  // The flushes of a save: the new file's, then the directory's.
  platform::fault::Plan plan;
  plan.at = 2;
  plan.action = platform::fault::Action::kFail;
  plan.ops = platform::fault::Bit(platform::fault::Op::kFlush);
  CommandLineResult r;
  {
    platform::fault::ScopedPlan fail(plan);
    r = Set("NET.CFG", {"zoneNumber=2"});
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvocfg: " + dir.File("NET.CFG") +
                       ": disk write error (DOS error 101); the new file is in place but may "
                       "not survive a power loss");
  EXPECT_EQ(testing_support::ReadFileText(dir.File("NET.CFG")), RecordWithZone("2"));
  EXPECT_EQ(testing_support::ListDirectory(dir.path()), std::vector<std::string>{"NET.CFG"});
}

// What --show prints goes back through --set --from to the same bytes, with
// comments, blank lines and DOS line ends about it or without.
TEST_F(TarvocfgTest, TheTextFormOfShowGivesBackTheSameFile) {
  // The bundled example, and a record with every field set (values that
  // hold '=', '#', blanks at either end, a colour code and a byte above 127).
  testing_support::CopyFile(SourceDir() + "/examples/net250/NET250.CFG", dir.File("NET250.CFG"));
  ASSERT_EQ(Set("FULL.CFG", {"description= #1 = the %140%net " + std::string(56, 'd'),
                             "zoneNumber=32767", "netNumber=00250",
                             "nodelistPath=/VAR/SPOOL/FTN/NODELIST", "topFile=#TOP.TXT",
                             "newNodesFile=NEW.TXT", "deletedNodesFile=DEL.TXT",
                             "downNodesFile=DOWN.TXT", "changedNodesFile=CHANGED.TXT",
                             "bottomFile=BOTTOM.TXT", "outputFile=" + std::string(79, 'O'),
                             "messageBase=/VAR/SPOOL/FTN/MSGBASE/NLCHANGE", "messageFormat=2",
                             "messageType=2", "messageFrom=" + std::string(36, 'f'),
                             "messageTo=Sysop ", "messageSubject=Changes caf\xe9 =",
                             "originLine=" + std::string(50, 'o'),
                             "originAddress=65535:65535/65535.65535",
                             "destinationAddress=2:250/1.7", "sendMessage=1"})
                .exitCode,
            0);
  for (const std::string name : {"NET250", "FULL"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> original = ReadFileBytes(dir.File(name + ".CFG"));
    ASSERT_EQ(original.size(), kConfigRecordSize);
    const RunResult shown = Run({"--show", name + ".CFG"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    std::string decorated = "# " + name + ", as tarvocfg --show printed it\r\n\r\n";
    for (size_t at = 0, end; (end = shown.out.find('\n', at)) != std::string::npos; at = end + 1) {
      decorated += shown.out.substr(at, end - at) + (at == 0 ? "\r\n   \r\n  # the zone\r\n" : "\r\n");
    }
    decorated.erase(decorated.size() - 2);  // the last line without its end
    // As a Windows editor saves it: a UTF-8 byte-order mark first.
    for (const std::string& text : {shown.out, decorated, "\xEF\xBB\xBF" + decorated}) {
      testing_support::WriteFileText(dir.File(name + ".TXT"), text);
      std::filesystem::remove(dir.File("NEW.CFG"));
      RunResult r = Run({"--set", "NEW.CFG", "--from", name + ".TXT"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out + r.err, "");
      EXPECT_EQ(ReadFileBytes(dir.File("NEW.CFG")), original);
      r = Run({"--set", name + ".CFG", "--from", name + ".TXT"});  // onto itself
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(ReadFileBytes(dir.File(name + ".CFG")), original);
    }
    // Values given beside the text come after it.
    ASSERT_EQ(Run({"--set", "NEW.CFG", "--from", name + ".TXT", "sendMessage=0"}).exitCode, 0);
    std::vector<uint8_t> expected = original;
    expected[1025] = 0;  // sendMessage
    EXPECT_EQ(ReadFileBytes(dir.File("NEW.CFG")), expected);
  }
}

// A line that is not a field's value stops the whole text, names its line
// and writes nothing: not the lines before it, not a new file.
TEST_F(TarvocfgTest, ABadLineOfATextFormIsNamedAndNothingIsWritten) {
  struct Case {
    std::string text;
    std::string error;  // after "tarvocfg: " and the text file's name
  };
  const std::string tooLong = "# " + std::string(65536, '-') + "\n";
  const std::vector<Case> cases = {
      {"zoneNumber=2\nbogus=1\n", ":2: unknown field 'bogus'"},
      {"# a comment\n\ndescription\nnetNumber=250\n", ":3: 'description' is not NAME=VALUE"},
      {"netNumber=32768\n", ":1: netNumber: '32768' is not a number from 1 to 32767"},
      {"  zoneNumber=2\n", ":1: unknown field '  zoneNumber'; did you mean zoneNumber?"},
      {"zoneNumber=2\r\nmessageTo=" + std::string(37, 'x') + "\r\n",
       ":2: messageTo: value is 37 characters long, at most 36 fit"},
      {"sendMessage=1\rmessageFormat=3",
       ":2: messageFormat: '3' is not a number from 0 to 2 or a name (MSG, JAM, Squish)"},
      {"netnumber=250\nnetnumbr=250\n", ":2: unknown field 'netnumbr'; did you mean netNumber?"},
      {"\xEF\xBB\xBFzoneNumber=2\n\xEF\xBB\xBFnetNumber=250\n",  // a mark only at the start
       ":2: unknown field '\xEF\xBB\xBFnetNumber'"},
      {"zoneNumber=2\n\n\noriginAddress=2:250\n",
       ":4: originAddress: '2:250' is not an address of the form zone:net/node[.point]"},
      {tooLong, ": not the text of a configuration (more than 65536 bytes)"},
      // A control byte in a text value, where an editor slipped.
      {"zoneNumber=2\ndescription=Net\t250\n",
       ":2: description: control byte 09h at character 4 of the value"},
      {"outputFile=NET250.RPT\x1a\n",
       ":1: outputFile: control byte 1Ah at character 11 of the value"},
      {"messageTo=\x7f\n", ":1: messageTo: control byte 7Fh at character 1 of the value"},
      {std::string("originLine=a\0b", 14),
       ":1: originLine: control byte 00h at character 2 of the value"},
  };
  ASSERT_EQ(Set("OLD.CFG", kExampleAssignments).exitCode, 0);
  const std::vector<uint8_t> before = ReadFileBytes(dir.File("OLD.CFG"));
  const std::string textPath = dir.File("BAD.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    testing_support::WriteFileText(textPath, c.text);
    for (const std::string target : {"OLD.CFG", "MISSING.CFG"}) {
      const CommandLineResult r = RunCommandLine({"--set", dir.File(target), "--from", textPath});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, "tarvocfg: " + textPath + c.error);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("OLD.CFG")), before);
    EXPECT_EQ(testing_support::ListDirectory(dir.path()),
              (std::vector<std::string>{"BAD.TXT", "OLD.CFG"}));
  }
  // A text file that cannot be read, and --from without a name.
  CommandLineResult r = RunCommandLine({"--set", dir.File("OLD.CFG"), "--from", dir.File("NO.TXT")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvocfg: " + dir.File("NO.TXT") + ": file not found (DOS error 2)");
  r = RunCommandLine({"--set", dir.File("OLD.CFG"), "--from", dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvocfg: " + dir.path() + ": access denied (DOS error 5)");
  r = RunCommandLine({"--set", dir.File("OLD.CFG"), "--from"});
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_EQ(r.err, "tarvocfg: --from takes a file name; try 'tarvocfg --help'");
  EXPECT_EQ(ReadFileBytes(dir.File("OLD.CFG")), before);
}

TEST_F(TarvocfgTest, FieldNamesInAnyCaseAndChoicesByName) {
  ASSERT_EQ(Set("NET.CFG", {"NETNUMBER=250", "zonenumber=2", "MessageFormat=squish",
                            "messagetype=NetMail"}).exitCode, 0);
  std::string shown = RunCommandLine({"--show", dir.File("NET.CFG")}).out;
  EXPECT_NE(shown.find("\nzoneNumber=2\nnetNumber=250\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nmessageFormat=2 # Squish\nmessageType=2 # netmail\n"), std::string::npos)
      << shown;
  // Every name, and its number, round trip through --set and --show; the
  // comment --show writes is read back as one.
  struct Case {
    std::string assignment;
    std::string shownLine;
  };
  const std::vector<Case> cases = {
      {"messageFormat=MSG", "messageFormat=0 # MSG"},
      {"messageFormat=jam", "messageFormat=1 # JAM"},
      {"messageFormat=Squish", "messageFormat=2 # Squish"},
      {"messageFormat=1 # JAM", "messageFormat=1 # JAM"},
      {"messageFormat=2   # what --show wrote", "messageFormat=2 # Squish"},
      {"messageType=local", "messageType=0 # local"},
      {"messageType=ECHOMAIL", "messageType=1 # echomail"},
      {"messageType=netmail #", "messageType=2 # netmail"},
      {"messageType=1", "messageType=1 # echomail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    ASSERT_EQ(Set("NET.CFG", {c.assignment}).exitCode, 0);
    shown = RunCommandLine({"--show", dir.File("NET.CFG")}).out;
    EXPECT_NE(shown.find("\n" + c.shownLine + "\n"), std::string::npos) << shown;
    testing_support::WriteFileText(dir.File("NET.TXT"), shown);
    ASSERT_EQ(RunCommandLine({"--set", dir.File("COPY.CFG"), "--from", dir.File("NET.TXT")}).exitCode,
              0);
    EXPECT_EQ(ReadFileBytes(dir.File("COPY.CFG")), ReadFileBytes(dir.File("NET.CFG")));
  }
  // A value no name has (a hand-made file) is shown without a comment.
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File("NET.CFG"));
  ConfigRecord record;
  DecodeConfigRecord(bytes.data(), &record);
  record.messageFormat = 7;
  EncodeConfigRecord(record, bytes.data());
  testing_support::WriteFileBytes(dir.File("ODD.CFG"), bytes);
  shown = RunCommandLine({"--show", dir.File("ODD.CFG")}).out;
  EXPECT_NE(shown.find("\nmessageFormat=7\nmessageType=1 # echomail\n"), std::string::npos)
      << shown;
}

TEST_F(TarvocfgTest, TheProgramsOptions) {
  RunResult r = Run({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "tarvocfg 1.00\n"
            "Copyright (C) 2026 The Tarvo developers.\n"
            "Licence MIT: the MIT licence <https://opensource.org/licenses/MIT>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(Run({"-V"}).out, r.out);
  r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("Usage: tarvocfg [FILE]\n       tarvocfg --show FILE\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Run({"-h"}).out, r.out);

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> misuse = {
      {{"--help", "x"}, "tarvocfg: --help takes no arguments; try 'tarvocfg --help'\n"},
      {{"-V", "x"}, "tarvocfg: -V takes no arguments; try 'tarvocfg --help'\n"},
      {{"--edit"}, "tarvocfg: unknown option '--edit'; try 'tarvocfg --help'\n"},
      {{"A.CFG", "B.CFG"},
       "tarvocfg: one configuration file to edit, not 2 arguments; try 'tarvocfg --help'\n"},
      {{"--show"}, "tarvocfg: --show takes one file name; try 'tarvocfg --help'\n"},
      {{"--show", "A.CFG", "B.CFG"}, "tarvocfg: --show takes one file name; try 'tarvocfg --help'\n"},
      {{"--set"}, "tarvocfg: --set takes a file name; try 'tarvocfg --help'\n"},
  };
  for (const Case& c : misuse) {
    r = Run(c.args);
    EXPECT_EQ(r.exitCode, 64) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.error);
  }
  r = Run({"--set", "X.CFG", "zoneNumber=0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvocfg: zoneNumber: '0' is not a number from 1 to 32767\n");
  EXPECT_TRUE(testing_support::ListDirectory(dir.path()).empty());
}

}  // namespace
}  // namespace tarvo
