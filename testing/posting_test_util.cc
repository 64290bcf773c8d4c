/*
 * Prepares a job directory with two nodelist editions and a top text, runs the built program in
 * it, and works out the text and time stamps that tests compare with its output. The constructor
 * writes the input files once, but NET.CFG is written anew from config at each run, so a test
 * changes config first and then calls Run or CountedOps. Run keeps the local time from both sides
 * of the program for the date helpers. ReportAsText reads what the latest run left in NET.RPT.
 */
#include "testing/posting_test_util.h"

#include <cstdio>
#include <vector>

#include "common/encoding.h"

namespace tarvo {
namespace posting_test {

using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

const std::string kA(1, '\x01');

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Keeps the last two digits, so tm_year, which counts from 1900, can be passed as it is: 124 for
// 2024 gives "24".
std::string TwoDigit(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v % 100);
  return text;
}

std::string TodaySlashes(const std::tm& t) {
  return TwoDigit(t.tm_mon + 1) + "/" + TwoDigit(t.tm_mday) + "/" + TwoDigit(t.tm_year);
}

std::string DateBytes(const std::tm& t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return TwoDigit(t.tm_mday) + " " + kMonths[t.tm_mon] + " " + TwoDigit(t.tm_year) + "  ";
}

bool IsHex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Years count from 1980 and seconds are halved, so 10 and 11 seconds pack alike. For 2024-03-08
// 12:30:10 the date is 44 << 9 | 3 << 5 | 8 = 5868h, the time 12 << 11 | 30 << 5 | 5 = 63C5h, and
// the result 586863C5h.
uint32_t PackedOf(const std::tm& t) {
  const uint32_t date = static_cast<uint32_t>((t.tm_year + 1900 - 1980) << 9 |
                                              (t.tm_mon + 1) << 5 | t.tm_mday);
  const uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | time;
}

int64_t SecondsOf(const std::tm& t) {
  // timegm may normalise the fields it is given, so it works on a copy.
  std::tm copy = t;
  return static_cast<int64_t>(timegm(&copy));
}

namespace {

const char kHead[] =
    "Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM\n"
    "Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM\n";

}  // namespace

PostingRun::PostingRun() {
  config.zoneNumber = "2";
  config.netNumber = "250";
  config.nodelistPath = "NODELIST";
  config.outputFile = "NET.RPT";
  config.topFile = "TOP.TXT";
  config.sendMessage = 1;
  config.messageFormat = 0;
  config.messageType = 1;
  config.messageBase = "mail/area";
  config.messageFrom = "Tarvo Robot";
  config.messageTo = "All";
  config.originLine = "The Test BBS";
  config.originAddress = {2, 250, 5, 0};
  WriteFileText(dir.File("NODELIST.100"),
                std::string(kHead) + ",1,Old_Node,Leeds,Sysop_One,-Unpublished-,300,CM\n");
  SetFileTime(dir.File("NODELIST.100"), 2024, 3, 1);
  WriteFileText(dir.File("NODELIST.107"),
                std::string(kHead) + ",2,New_Node,York,Sysop_Two,-Unpublished-,300,CM\n");
  SetFileTime(dir.File("NODELIST.107"), 2024, 3, 8);
  // A soft line break at the start of a line gets a blank in front.
  WriteFileText(dir.File("TOP.TXT"), "\x8D" "Soft start\r\n");
}

void PostingRun::WriteConfig() {
  std::vector<uint8_t> bytes(kConfigRecordSize);
  EncodeConfigRecord(config, bytes.data());
  WriteFileBytes(dir.File("NET.CFG"), bytes);
}

RunResult PostingRun::Run() {
  WriteConfig();
  before = LocalNow();
  // The program runs inside dir, so the relative names in config, such as NODELIST and NET.RPT,
  // lead to this test's files.
  RunResult r = RunProgram(testing_support::BinDir() + "/tarvo", {"NET.CFG"}, dir.path());
  after = LocalNow();
  return r;
}

uint64_t PostingRun::CountedOps(const std::string& ops) {
  WriteConfig();
  const RunResult r = RunProgram(testing_support::BinDir() + "/tarvo_fault",
                                 {ops + "@count", "NET.CFG"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The last match counts, and 10 is the length of "fault-ops ": from "fault-ops 12" the answer is
  // 12. Without such a line it is 0.
  const size_t at = r.err.rfind("fault-ops ");
  return at == std::string::npos ? 0 : std::stoull(r.err.substr(at + 10));
}

uint32_t PostingRun::LastSerial() {
  const std::vector<uint8_t> bytes =
      testing_support::ReadFileBytes(testing_support::TestStateHome() + "/tarvo/serial");
  // A missing file reads as no bytes, so it gives 0 like a file of any other wrong length.
  if (bytes.size() != 4) return 0;
  return GetU32(bytes.data());
}

std::string PostingRun::ReportAsText() {
  std::string report = ReadFileText(dir.File("NET.RPT"));
  std::string text;
  for (char c : report) {
    if (c == '\n') continue;
    // The blank goes in front of each 8Dh byte, wherever it stands; in TOP.TXT it opens the line.
    // Both operands are char, so the comparison holds whether char is signed or not.
    if (c == '\x8D') text += ' ';
    text += c;
  }
  return text;
}

std::string PostingRun::Console(const std::string& result) {
  return "Building Report ...  Finished.\n"
         "Creating NET.RPT (Report File) ... Finished!\n"
         "Sending message (" + config.messageBase + ") ..." + result + "\n\n";
}

std::string PostingRun::ClosingLines(const std::string& originText) {
  std::string lines = "\r--- Tarvo 1.00\r";
  if (config.messageType == 1 || config.messageType == 2) {
    lines += " * Origin: " + config.originLine + " (" + originText + ")\r";
  }
  return lines;
}

}  // namespace posting_test
}  // namespace tarvo
