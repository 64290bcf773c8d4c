// The report posted by the built tarvo into a *.MSG directory, compared
// byte for byte; the body writer on its own through the area's reader.
#include "report/report_posting.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/file_services.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "platform/test_support.h"
#include "report/config_record.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

// The \x01 byte that opens the MSGID, PID and address lines of a message. It is a std::string, not
// a literal, so that + joins it to the literals after it.
const std::string kA(1, '\x01');

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The remainder turns tm_year, which counts from 1900, into a two-digit year: 124 gives "24", and
// a day of 5 gives "05".
std::string TwoDigit(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v % 100);
  return text;
}

// MM/DD/YY as the report and the default subject show it.
std::string TodaySlashes(const std::tm& t) {
  // tm_mon counts from 0, hence the + 1: month 11, day 5, year 96 give "12/05/96".
  return TwoDigit(t.tm_mon + 1) + "/" + TwoDigit(t.tm_mday) + "/" + TwoDigit(t.tm_year);
}

// The 11 date bytes of the header: "05 Dec 96  ".
std::string DateBytes(const std::tm& t) {
  // English names written out here, so the expected bytes don't depend on a locale; tm_mon, from 0
  // to 11, indexes them directly.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return TwoDigit(t.tm_mday) + " " + kMonths[t.tm_mon] + " " + TwoDigit(t.tm_year) + "  ";
}

bool IsDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  // An empty string passes the loop untouched but is not a number.
  return !s.empty();
}

// Both editions start with these lines, so they differ only in their node lines: node 1 is in the
// older one alone, node 2 in the newer one alone.
const char kHead[] =
    "Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM\n"
    "Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM\n";

// Gives each test its own directory with two editions, a top file and a configuration that posts.
// A test changes config, calls Run, then compares the console text and the stored message;
// ExpectMessage and ReportAsText rely on a Run before them.
class PostingTest : public ::testing::Test {
 protected:
  PostingTest() {
    config.zoneNumber = "2";
    config.netNumber = "250";
    config.nodelistPath = "NODELIST";
    config.outputFile = "NET.RPT";
    config.topFile = "TOP.TXT";
    config.sendMessage = 1;
    config.messageFormat = 0;
    config.messageBase = "mail/area";
    config.messageFrom = "Tarvo Robot";
    config.messageTo = "All";
    config.originLine = "The Test BBS";
    config.originAddress = {2, 250, 5, 0};
    WriteFileText(dir.File("NODELIST.100"),
                  std::string(kHead) + ",1,Old_Node,Leeds,Sysop_One,-Unpublished-,300,CM\n");
    // The file times are set a week apart, since both files are written within moments of each
    // other.
    SetFileTime(dir.File("NODELIST.100"), 2024, 3, 1);
    WriteFileText(dir.File("NODELIST.107"),
                  std::string(kHead) + ",2,New_Node,York,Sysop_Two,-Unpublished-,300,CM\n");
    SetFileTime(dir.File("NODELIST.107"), 2024, 3, 8);
    // A soft line break at the start of a line gets a blank in front.
    WriteFileText(dir.File("TOP.TXT"), "\x8D" "Soft start\r\n");
  }

  // Encodes config afresh on each call, so a test can change fields and run again in the same
  // directory. The clock is read on both sides of the program, which lets ExpectMessage see
  // whether the date changed meanwhile.
  RunResult Run() {
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(dir.File("NET.CFG"), bytes);
    before = LocalNow();
    RunResult r = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, dir.path());
    after = LocalNow();
    return r;
  }

  // The report as message text: CR LF lines end in CR alone.
  std::string ReportAsText() {
    // Puts a blank before each \x8D, wherever it stands. That fits this fixture, whose top file
    // has its only one at the start of a line: "\x8DSoft start\r\n" becomes " \x8DSoft start\r".
    std::string report = ReadFileText(dir.File("NET.RPT"));
    std::string text;
    for (char c : report) {
      if (c == '\n') continue;
      if (c == '\x8D') text += ' ';
      text += c;
    }
    return text;
  }

  // The result brings its own leading blank, as in " Finished!". The area name is fixed, so this
  // suits only tests that keep mail/area as the message base; the program shows it in capitals.
  std::string Console(const std::string& result) {
    return "Building Report ...  Finished.\n"
           "Creating NET.RPT (Report File) ... Finished!\n"
           "Sending message (MAIL/AREA) ..." + result + "\n\n";
  }

  // Compares the stored message with the header and text expected; the
  // time of posting and the MSGID value are taken from the file once their
  // form has been checked.
  void ExpectMessage(const std::string& file, const FidoAddress* orig, const FidoAddress* dest,
                     const std::string& subject, std::string text) {
    // Across midnight the stored date could be either day's. The skip, like a failed ASSERT below,
    // leaves only this helper: the calling test goes on after it.
    if (before.tm_mday != after.tm_mday) GTEST_SKIP() << "run crossed midnight";
    std::vector<uint8_t> got = ReadFileBytes(file);
    // The header takes 190 bytes and the text ends in at least a NUL; the fixed offsets below need
    // that length.
    ASSERT_GT(got.size(), 190u);
    // The time follows the 11 date bytes of the field at 144: 144 + 11 = 155, and HH:MM:SS takes 8
    // more.
    const std::string time(got.begin() + 155, got.begin() + 163);
    ASSERT_TRUE(IsDigits(time.substr(0, 2)) && time[2] == ':' && IsDigits(time.substr(3, 2)) &&
                time[5] == ':' && IsDigits(time.substr(6, 2)))
        << time;
    // Local messages have no MSGID line, so their expected text has no placeholder and this step
    // is passed over.
    size_t id = text.find("{MSGID}");
    if (id != std::string::npos) {
      const std::string gotText(got.begin() + 190, got.end());
      size_t at = gotText.find("MSGID: ");
      ASSERT_NE(std::string::npos, at);
      // "MSGID: " is 7 characters long, so the search starts at the address; the blank that ends
      // the address comes right before the 8 hex digits.
      at = gotText.find(' ', at + 7);
      ASSERT_NE(std::string::npos, at);
      const std::string hex = gotText.substr(at + 1, 8);
      ASSERT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef")) << hex;
      // The packed date of the MSGID value is the posting date.
      const uint32_t packed = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      // The day is the low five bits of the upper half: 21850000 has 0x2185 there, and 0x2185 &
      // 0x1F is 5.
      EXPECT_EQ(static_cast<uint32_t>(before.tm_mday), (packed >> 16) & 0x1F);
      // 7 is the length of "{MSGID}"; text was passed by value, so the caller's string stays as it
      // was.
      text.replace(id, 7, hex);
    }

    // Starts as zeros, so a header field not set below is expected to be zero in the file as well.
    std::vector<uint8_t> want(190, 0);
    PutFixed(&want[0], 36, config.messageFrom);
    PutFixed(&want[36], 36, config.messageTo);
    PutFixed(&want[72], 72, subject);
    PutFixed(&want[144], 20, DateBytes(before) + time);
    // A null address leaves its four fields zero, which is how a test states that the address must
    // not be stored. Mind the order of the pairs: the destination's node (166) comes before the
    // origin's (168), but its net (174) after the origin's (172).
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
    // Header and text are compared apart first, so that a mismatch shows which of them is wrong;
    // the last check covers the whole file.
    std::vector<uint8_t> wantHeader = want;
    want.insert(want.end(), text.begin(), text.end());
    want.push_back(0);
    EXPECT_EQ(wantHeader, std::vector<uint8_t>(got.begin(), got.begin() + 190));
    EXPECT_EQ(text + '\0', std::string(got.begin() + 190, got.end()));
    EXPECT_EQ(want, got);
  }

  TempDir dir;
  ConfigRecord config;
  std::tm before{};
  std::tm after{};
};

TEST_F(PostingTest, LocalMessage) {
  config.messageType = 0;
  config.messageSubject = "";  // the default subject
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("", r.err);
  EXPECT_NE(std::string::npos, r.out.find(Console(" Finished!"))) << r.out;
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, ListDirectory(dir.File("mail/area")));
  const std::string report = ReportAsText();
  // Makes sure the soft break did reach the report; otherwise the comparison below would pass
  // without testing the blank put before it.
  ASSERT_NE(std::string::npos, report.find("\r \x8DSoft start\r"));
  // With no addresses in the header, a local message also has neither a MSGID nor an Origin line.
  ExpectMessage(dir.File("mail/area/1.msg"), nullptr, nullptr,
                "Nodelist Changes for " + TodaySlashes(before),
                kA + "PID: Tarvo 0.99\r" + report + "\r--- Tarvo 1.00\r");
}

TEST_F(PostingTest, EchomailMessage) {
  config.messageType = 1;
  config.messageSubject = "Net 250 changes";
  config.destinationAddress = {1, 2, 3, 4};  // not used for echomail
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_NE(std::string::npos, r.out.find(Console(" Finished!"))) << r.out;
  const FidoAddress orig = config.originAddress;
  // The MSGID line keeps a point of 0 (2:250/5.0), while the Origin line drops it (2:250/5). The
  // null destination checks that the configured 1:2/3.4 stays out of the header.
  ExpectMessage(dir.File("mail/area/1.msg"), &orig, nullptr, "Net 250 changes",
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
  // "\x01" "FMPT" is split because F is a hex digit and would be read as part of the escape. INTL
  // names the destination first and leaves out points, which TOPT and FMPT carry.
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
    // A fresh area for each case, so that its message is always 1.msg.
    TempDir area;
    config.messageType = 2;
    config.messageSubject = "To the host";
    config.messageBase = area.path();
    config.originAddress = c.orig;
    config.destinationAddress = c.dest;
    const RunResult r = Run();
    EXPECT_EQ(0, r.exitCode);
    EXPECT_NE(std::string::npos, r.out.find(") ... Finished!\n")) << r.out;
    ExpectMessage(area.File("1.msg"), &c.orig, &c.dest, "To the host",
                  kA + "MSGID: " + AddressText4D(c.orig) + " {MSGID}\r" + c.lines + kA +
                      "PID: Tarvo 0.99\r" + ReportAsText() + "\r--- Tarvo 1.00\r * Origin: " +
                      "The Test BBS (" + c.originText + ")\r");
  }
}

TEST_F(PostingTest, AreasThatDoNotOpen) {
  // A plain file where the first case needs a directory, so plain/area cannot be made.
  WriteFileText(dir.File("plain"), "a file, not a directory");
  struct Case {
    const char* base;
    uint8_t format;
    const char* shown;
  };
  const Case cases[] = {
      {"plain/area", 0, "PLAIN/AREA"},  // cannot be created
      {"mail/area", 3, "MAIL/AREA"},    // hand-made format byte
  };
  for (const Case& c : cases) {
    config.messageBase = c.base;
    config.messageFormat = c.format;
    const RunResult r = Run();
    // A posting that fails leaves the exit code at 0; the report itself was finished before it.
    EXPECT_EQ(0, r.exitCode);
    EXPECT_NE(std::string::npos,
              r.out.find(std::string("Creating NET.RPT (Report File) ... Finished!\n"
                                     "Sending message (") +
                         c.shown + ") ...Error opening Message Base!\n\n"))
        << r.out;
  }
  // An unknown format must be refused before the area's directory is created.
  EXPECT_FALSE(DirectoryExists(dir.File("mail")));
  EXPECT_EQ((std::vector<std::string>{"NET.CFG", "NET.RPT", "NODELIST.100", "NODELIST.107",
                                      "TOP.TXT", "plain"}),
            ListDirectory(dir.path()));
}

TEST_F(PostingTest, DirectoryThatTakesNoFilesReportsError) {
  // /proc exists but takes no new files, even from root, so the area opens and the failure comes
  // later: " ERROR!" in place of "Error opening Message Base!".
  if (!DirectoryExists("/proc")) GTEST_SKIP() << "no /proc";
  config.messageBase = "/proc";
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_NE(std::string::npos, r.out.find("Sending message (/PROC) ... ERROR!\n\n")) << r.out;
  EXPECT_FALSE(FileExists("/proc/1.msg"));
}

TEST_F(PostingTest, NothingIsPostedWhenSendMessageIsOff) {
  config.sendMessage = 0;
  const RunResult r = Run();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(std::string::npos, r.out.find("Sending")) << r.out;
  EXPECT_FALSE(DirectoryExists(dir.File("mail")));
}

// The body writer alone: line ends, soft breaks by column, Ctrl-Z.
TEST(WriteReportBodyTest, CharactersAsTheyReachTheMessage) {
  TempDir dir;
  const std::string long80(80, 'x');
  const std::string long79(79, 'y');
  // Three soft breaks: at the start of a line, after 80 characters and after 79. The "\x1A"
  // literal ends before "after" because a is a hex digit.
  WriteFileText(dir.File("WORK.TMP"), "a\r\n\x8D" + long80 + "\x8D" + long79 + "\x8Dz\r\n\x1A" "after");
  MsgDirArea area;
  area.AssignPath(dir.File("area"));
  ASSERT_EQ(0, area.CreateArea(200, 10));
  ASSERT_EQ(0, area.OpenArea());
  area.BeginMessage();
  ASSERT_TRUE(WriteReportBody(area, dir.File("WORK.TMP")).goOn());
  ASSERT_EQ(0, area.SaveMessage());
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File("area/1.msg"));
  ASSERT_GT(bytes.size(), 190u);
  // The break after 80 characters gets no blank, the other two do; nothing from the Ctrl-Z on is
  // copied, and a NUL ends the text.
  EXPECT_EQ(kA + "PID: Tarvo 0.99\ra\r \x8D" + long80 + "\x8D" + long79 + " \x8Dz\r" + '\0',
            std::string(bytes.begin() + 190, bytes.end()));

  // Without a work file the message gets neither PID line nor text.
  area.BeginMessage();
  ASSERT_TRUE(WriteReportBody(area, dir.File("MISSING.TMP")).goOn());
  ASSERT_EQ(0, area.SaveMessage());
  // 190 header bytes and the closing NUL: a missing work file is no error, only an empty message.
  EXPECT_EQ(191u, ReadFileBytes(dir.File("area/2.msg")).size());
}

}  // namespace
}  // namespace tarvo
