// The report posted by the built tarvo into a *.MSG directory, compared
// byte for byte; the body writer on its own through the area's reader.
#include "common/text.h"
#include "report/output/report_posting.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/file_services.h"
#include "config/config_record.h"
#include "msgarea/area_factory.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "platform/file.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"
#include "report/output/work_file.h"

namespace tarvo {
namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileText;

using posting_test::DateBytes;
using posting_test::kA;
using posting_test::TodaySlashes;

bool IsDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

class PostingTest : public posting_test::PostingRun {
 protected:
  PostingTest() { config.messageType = 0; }

  // Compares the stored message with the header and text expected; the
  // time of posting and the MSGID value are taken from the file once their
  // form has been checked.
  void ExpectMessage(const std::string& file, const FidoAddress* orig, const FidoAddress* dest,
                     const std::string& subject, std::string text) {
    if (CrossedMidnight()) GTEST_SKIP() << "run crossed midnight";
    std::vector<uint8_t> got = ReadFileBytes(file);
    ASSERT_GT(got.size(), 190u);
    const std::string time(got.begin() + 155, got.begin() + 163);
    ASSERT_TRUE(IsDigits(time.substr(0, 2)) && time[2] == ':' && IsDigits(time.substr(3, 2)) &&
                time[5] == ':' && IsDigits(time.substr(6, 2)))
        << time;
    size_t id = text.find("{MSGID}");
    if (id != std::string::npos) {
      const std::string gotText(got.begin() + 190, got.end());
      size_t at = gotText.find("MSGID: ");
      ASSERT_NE(std::string::npos, at);
      at = gotText.find(' ', at + 7);
      ASSERT_NE(std::string::npos, at);
      const std::string hex = gotText.substr(at + 1, 8);
      ASSERT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef")) << hex;
      // The packed date of the MSGID value is the posting date.
      const uint32_t packed = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      EXPECT_EQ(static_cast<uint32_t>(before.tm_mday), (packed >> 16) & 0x1F);
      text.replace(id, 7, hex);
    }

    std::vector<uint8_t> want(190, 0);
    PutFixed(&want[0], 36, config.messageFrom);
    PutFixed(&want[36], 36, config.messageTo);
    PutFixed(&want[72], 72, subject);
    PutFixed(&want[144], 20, DateBytes(before) + time);
    if (dest) {
      PutU16(&want[166], static_cast<uint16_t>(dest->node));
      PutU16(&want[174], static_cast<uint16_t>(dest->net));
      PutU16(&want[176], static_cast<uint16_t>(dest->zone));
      PutU16(&want[180], static_cast<uint16_t>(dest->point));
    }
    if (orig) {
      PutU16(&want[168], static_cast<uint16_t>(orig->node));
      PutU16(&want[172], static_cast<uint16_t>(orig->net));
      PutU16(&want[178], static_cast<uint16_t>(orig->zone));
      PutU16(&want[182], static_cast<uint16_t>(orig->point));
    }
    PutU16(&want[186], 0x0100);
    std::vector<uint8_t> wantHeader = want;
    want.insert(want.end(), text.begin(), text.end());
    want.push_back(0);
    EXPECT_EQ(wantHeader, std::vector<uint8_t>(got.begin(), got.begin() + 190));
    EXPECT_EQ(text + '\0', std::string(got.begin() + 190, got.end()));
    EXPECT_EQ(want, got);
  }

};

// The flushes of whole runs, as docs/flushes.md lists them: none for the
// report alone (the work file is deleted at the end) once the user's state
// is there and the pair is recorded, the output copy's file and directory,
// the MSGID serial, the pair's record before and after each format's save
// (appended to the list: one flush each), and at the first post the
// base's creation (here with the directory "mail" it makes). A flush
// more, or one left out, shows here.
TEST_F(PostingTest, RunsFlushWhatDurabilityNeeds) {
  TempDir state;
  const std::string home = state.File("home");
  testing_support::ScopedEnvironment xdg("XDG_STATE_HOME", home.c_str());
  config.sendMessage = 0;
  config.outputFile = "";
  // The state directory and its parent made, the serial file's name, the
  // pair reported (the file, its name).
  EXPECT_EQ(CountedOps("flush"), 2u + 1 + 2) << "the report alone, the user's first run";
  EXPECT_EQ(CountedOps("flush"), 0u) << "the report alone";
  config.outputFile = "NET.RPT";
  EXPECT_EQ(CountedOps("flush"), 2u) << "with the output copy";
  EXPECT_EQ(CountedOps("flush"), 2u) << "the output copy replaced";
  config.sendMessage = 1;
  config.messageType = 1;  // echomail: a MSGID, and so the serial
  const struct {
    uint8_t format;
    const char* name;
    // A Squish save behind an earlier message flushes its frame before
    // the link to it: one more than the first message's.
    uint64_t creation, firstSave, save;
  } formats[] = {{0, "*.MSG", 2, 2, 2}, {1, "JAM", 4, 5, 5}, {2, "Squish", 4, 3, 4}};
  for (const auto& f : formats) {
    config.messageFormat = f.format;
    config.messageBase = std::string("mail") + static_cast<char>('0' + f.format) + "/area";
    // The pair is recorded as being posted before the save and as posted
    // after it, each record appended to the list's log and flushed once.
    EXPECT_EQ(CountedOps("flush"), 2 + f.creation + 1 + 1 + f.firstSave + 1)
        << f.name << ", creating the base";
    EXPECT_EQ(CountedOps("flush"), 2 + 1 + 1 + f.save + 1) << f.name << ", a second post";
  }
}

TEST_F(PostingTest, LocalMessage) {
  config.messageType = 0;
  config.messageSubject = "";  // the default subject
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("", r.err);
  EXPECT_NE(std::string::npos, r.out.find(Console(" Finished!"))) << r.out;
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(dir.File("mail/area")));
  const std::string report = ReportAsText();
  ASSERT_NE(std::string::npos, report.find("\r \x8DSoft start\r"));
  ExpectMessage(dir.File("mail/area/2.msg"), nullptr, nullptr,
                "Nodelist Changes for " + TodaySlashes(before),
                kA + "PID: Tarvo 0.99\r" + report + "\r--- Tarvo 1.00\r");
}

TEST_F(PostingTest, OutputFileNamingTheRunsOwnFilesIsRefused) {
  // Named in another case, through a path, a serial file left in the
  // directory (there or not), the list of reported pairs, or the state's
  // own files: the copy would replace the report it is made from, or what
  // the runs share.
  config.messageType = 1;
  ASSERT_EQ(0, Run().exitCode);
  const std::string report = ReportAsText();
  const std::string state = testing_support::TestStateHome() + "/tarvo/";
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"tarvo.tmp", "TARVO.TMP"},
      {"./mail/../TARVO.TMP", "./mail/../TARVO.TMP"},
      {"Tarvo.Ser", "Tarvo.Ser"},
      {"tarvo.rep", "tarvo.rep"},
      {state + "serial", state + "serial"},
      {state + "REPORTED", state + "reported"},
  };
  int posted = kFirstNewNumber;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.outputFile = c.name;
    const RunResult r = Run();
    EXPECT_EQ(73, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("Building Report ...  Finished.\nCreating " + c.shown +
                         " (Report File) ... ERROR!\nSending message (mail/area) ... Finished!\n"))
        << r.out;
    ++posted;
    const std::string text = ReadFileText(dir.File("mail/area/" + std::to_string(posted) + ".msg"));
    EXPECT_NE(std::string::npos, text.find(kA + "PID: Tarvo 0.99\r" + report)) << text;
  }
  EXPECT_FALSE(testing_support::FileExistsExactly(dir.File("TARVO.TMP")));
  EXPECT_FALSE(testing_support::FileExistsExactly(dir.File("Tarvo.Ser")));
  EXPECT_EQ(4u, testing_support::ReadFileBytes(state + "serial").size());
}

TEST_F(PostingTest, EchomailMessage) {
  config.messageType = 1;
  config.messageSubject = "Net 250 changes";
  config.destinationAddress = {1, 2, 3, 4};  // not used for echomail
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_NE(std::string::npos, r.out.find(Console(" Finished!"))) << r.out;
  const FidoAddress orig = config.originAddress;
  ExpectMessage(dir.File("mail/area/2.msg"), &orig, nullptr, "Net 250 changes",
                kA + "MSGID: 2:250/5.0 {MSGID}\r" + kA + "PID: Tarvo 0.99\r" + ReportAsText() +
                    "\r--- Tarvo 1.00\r * Origin: The Test BBS (2:250/5)\r");
}

TEST_F(PostingTest, NetmailMessages) {
  struct Case {
    FidoAddress orig;
    FidoAddress dest;
    const char* lines;  // between the MSGID and the PID line
    const char* originText;
  };
  const Case cases[] = {
      // To a point; an origin in zone 2 always gets INTL.
      {{2, 250, 5, 0}, {2, 250, 10, 3}, "\x01TOPT 3\r\x01INTL 2:250/10 2:250/5\r", "2:250/5"},
      // From a point, within zone 1.
      {{1, 250, 5, 2}, {1, 250, 10, 0}, "\x01" "FMPT 2\r", "1:250/5.2"},
      // Across zones from zone 1.
      {{1, 1, 1, 0}, {3, 33, 3, 0}, "\x01INTL 3:33/3 1:1/1\r", "1:1/1"},
      // Within zone 1, no points: no address lines.
      {{1, 1, 1, 0}, {1, 2, 3, 0}, "", "1:1/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.originText);
    TempDir area;
    config.messageType = 2;
    config.messageSubject = "To the host";
    config.messageBase = area.path();
    config.originAddress = c.orig;
    config.destinationAddress = c.dest;
    const RunResult r = Run();
    EXPECT_EQ(0, r.exitCode);
    EXPECT_NE(std::string::npos, r.out.find(") ... Finished!\n")) << r.out;
    ExpectMessage(area.File("2.msg"), &c.orig, &c.dest, "To the host",
                  kA + "MSGID: " + AddressText4D(c.orig) + " {MSGID}\r" + c.lines + kA +
                      "PID: Tarvo 0.99\r" + ReportAsText() + "\r--- Tarvo 1.00\r * Origin: " +
                      "The Test BBS (" + c.originText + ")\r");
  }
}

TEST_F(PostingTest, AreasThatDoNotOpen) {
  WriteFileText(dir.File("plain"), "a file, not a directory");
  struct Case {
    const char* base;
    uint8_t format;
    const char* shown;
  };
  const Case cases[] = {
      {"plain/area", 0, "plain/area"},  // cannot be created
      {"mail/area", 3, "mail/area"},    // hand-made format byte
  };
  for (const Case& c : cases) {
    config.messageBase = c.base;
    config.messageFormat = c.format;
    const RunResult r = Run();
    EXPECT_EQ(74, r.exitCode);
    EXPECT_NE(std::string::npos,
              r.out.find(std::string("Creating NET.RPT (Report File) ... Finished!\n"
                                     "Sending message (") +
                         c.shown + ") ...Error opening Message Base!\n\n"))
        << r.out;
  }
  EXPECT_FALSE(DirectoryExists(dir.File("mail")));
  EXPECT_EQ((std::vector<std::string>{"NET.CFG", "NET.RPT", "NODELIST.100", "NODELIST.107",
                                      "TOP.TXT", "plain"}),
            ListDirectory(dir.path()));
}

TEST_F(PostingTest, DirectoryThatTakesNoFilesReportsError) {
  if (!DirectoryExists("/proc")) GTEST_SKIP() << "no /proc";
  config.messageBase = "/proc";
  const RunResult r = Run();
  EXPECT_EQ(74, r.exitCode);
  EXPECT_NE(std::string::npos, r.out.find("Sending message (/proc) ... ERROR!\n\n")) << r.out;
  EXPECT_EQ(0u, r.err.rfind("tarvo: cannot save the message in /proc: ", 0)) << r.err;
  EXPECT_FALSE(FileExists("/proc/2.msg"));
}

TEST_F(PostingTest, NothingIsPostedWhenSendMessageIsOff) {
  config.sendMessage = 0;
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(std::string::npos, r.out.find("Sending")) << r.out;
  EXPECT_FALSE(DirectoryExists(dir.File("mail")));
}

TEST_F(PostingTest, NulInANodelistEntryReachesEveryBaseAsABlank) {
  // Past the first block of the edition, so the file still counts as text.
  std::string list = "Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM\n"
                     "Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM\n";
  while (list.size() < 2000) list += ";S " + std::string(60, '-') + "\n";
  list += ",2,New" + std::string(1, '\0') + "Node,York,Sysop_Two,-Unpublished-,300,CM\n";
  list += ",3,After_It,Hull,Sysop_Three,-Unpublished-,300,CM\n";
  WriteFileText(dir.File("NODELIST.107"), list);
  testing_support::SetFileTime(dir.File("NODELIST.107"), 2024, 3, 8);
  const struct {
    uint8_t format;
    char letter;
  } formats[] = {{0, 'F'}, {1, 'J'}, {2, 'S'}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.letter);
    config.messageFormat = f.format;
    config.messageBase = std::string("mail") + f.letter + "/area";
    const RunResult r = Run();
    ASSERT_EQ(0, r.exitCode);
    ASSERT_NE(std::string::npos, r.out.find(") ... Finished!\n")) << r.out;
    std::string expected = kA + "PID: Tarvo 0.99\r" + ReportAsText() + ClosingLines();
    ASSERT_NE(std::string::npos, expected.find("New" + std::string(1, '\0') + "Node"));
    for (char& c : expected) {
      if (c == '\0') c = ' ';
    }
    std::unique_ptr<MessageArea> area;
    ASSERT_TRUE(OpenOrCreateArea(area, f.letter + dir.File(config.messageBase)));
    area->GoToNumber(1);
    ASSERT_TRUE(area->PositionValid());
    area->LoadHeader();
    std::string text;
    area->RewindText();
    // The readers differ on when they say the text is used up; a NUL read
    // at the end is none of the text (the text holds none).
    for (int i = 0; i < 100000 && !area->TextExhausted(); ++i) {
      const char c = area->ReadTextChar();
      if (c == '\0' && area->TextExhausted()) break;
      text += c;
    }
    EXPECT_EQ(expected, text);
    DisposeArea(area);
  }
}

// The body writer alone: line ends, soft breaks by column, Ctrl-Z.
TEST(ReadReportBodyTest, CharactersAsTheyReachTheMessage) {
  TempDir dir;
  testing_support::ScopedCurrentDir inDir(dir.path());
  const std::string long80(80, 'x');
  const std::string long79(79, 'y');
  const std::string report = "a\r\n\x8D" + long80 + "\x8D" + long79 + "\x8Dz\r\n\x1A" "after";
  WorkFile work;
  ASSERT_EQ(0, work.Create());
  ASSERT_EQ(0, platform::WriteFile(work.handle(), report.data(),
                                   static_cast<uint32_t>(report.size())));
  // The text comes from the run's own file, not from what has its name now.
  ASSERT_EQ(0, platform::EraseFile(kWorkFileName));
  WriteFileText(dir.File(kWorkFileName), "not this run's report\r\n");
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(dir.File("area"));
  ASSERT_EQ(0, area->CreateArea(200, 10));
  ASSERT_EQ(0, area->OpenArea());
  Message m;
  ASSERT_TRUE(ReadReportBody(work, &m).goOn());
  area->ComposeMessage(m);
  ASSERT_EQ(0, area->SaveMessage());
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File("area/2.msg"));
  ASSERT_GT(bytes.size(), 190u);
  EXPECT_EQ(kA + "PID: Tarvo 0.99\ra\r \x8D" + long80 + "\x8D" + long79 + " \x8Dz\r" + '\0',
            std::string(bytes.begin() + 190, bytes.end()));

  // Without a work file the message gets neither PID line nor text.
  work.Delete();
  Message none;
  ASSERT_TRUE(ReadReportBody(work, &none).goOn());
  EXPECT_TRUE(none.controlLines.empty());
  EXPECT_TRUE(none.body.empty());
  area->ComposeMessage(none);
  ASSERT_EQ(0, area->SaveMessage());
  EXPECT_EQ(191u, ReadFileBytes(dir.File("area/3.msg")).size());
}

}  // namespace
}  // namespace tarvo
