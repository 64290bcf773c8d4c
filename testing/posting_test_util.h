// Helpers of the end-to-end posting tests: a job directory with two small
// editions and a configuration that posts, a run of the built tarvo, and the
// local time around it for the time stamps the message carries.
#ifndef TARVO_TESTING_POSTING_TEST_UTIL_H_
#define TARVO_TESTING_POSTING_TEST_UTIL_H_

#include <cstdint>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace posting_test {

extern const std::string kA;  // the control-line byte 01h

std::tm LocalNow();
std::string TwoDigit(int v);
// MM/DD/YY as the report and the default subject show it.
std::string TodaySlashes(const std::tm& t);
// "05 Dec 96  ": the date part of the FTS-0001 date text.
std::string DateBytes(const std::tm& t);
bool IsHex(const std::string& s);
// DOS packed date-time of the local fields, date in the high half.
uint32_t PackedOf(const std::tm& t);
// Seconds since 1970 of the local fields, no zone offset.
int64_t SecondsOf(const std::tm& t);

class PostingRun : public ::testing::Test {
 protected:
  // NODELIST.100 and .107 with one deleted and one new node in net 2:250,
  // TOP.TXT with a soft line break; the configuration posts an echomail
  // message from "Tarvo Robot" to "All".
  PostingRun();

  // Writes NET.CFG from config and runs tarvo on it; before and after hold
  // the local time around the run.
  testing_support::RunResult Run();
  // Writes NET.CFG and runs tarvo_fault on it, counting the file operations
  // named in ops ("flush", "write,rename"); answers their count.
  uint64_t CountedOps(const std::string& ops);

  // The report as message text: CR LF line ends become CR, and a soft
  // line break at the start of a line gets its blank.
  std::string ReportAsText();

  // The console lines of a run that posts, ending in result.
  std::string Console(const std::string& result);

  // The text after the report: the empty line, the tear line and, for
  // echomail and netmail, the origin line with originText; each ended by CR.
  std::string ClosingLines(const std::string& originText = "2:250/5");

  // The last MSGID serial, as the state directory keeps it; 0 without it.
  uint32_t LastSerial();

  bool CrossedMidnight() const { return before.tm_mday != after.tm_mday; }

  void WriteConfig();

  testing_support::TempDir dir;
  ConfigRecord config;
  std::tm before{};
  std::tm after{};
};

}  // namespace posting_test
}  // namespace tarvo

#endif  // TARVO_TESTING_POSTING_TEST_UTIL_H_
