// The report posted by the built tarvo into a Squish base (messageFormat 2):
// the first and second message compared byte for byte, then read back
// through the area.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "config/config_record.h"
#include "msgarea/squish/squish_area.h"
#include "msgarea/squish/squish_records.h"
#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"

namespace tarvo {
namespace {

using posting_test::DateBytes;
using posting_test::IsHex;
using posting_test::kA;
using posting_test::PackedOf;
using posting_test::TwoDigit;
using tarvo::squish::DecodeHeader;
using tarvo::squish::FrameAt;
using tarvo::squish::ReadIndexFile;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::RunResult;

// What one run stored, with the values that depend on the clock taken from
// the frame once they are checked against the time around the run.
struct Posted {
  ConfigRecord config;  // as the run had it
  std::string subject;  // as stored
  std::tm day{};
  uint32_t offset = 0;
  uint32_t written = 0;  // packed, date in the high half
  uint32_t arrived = 0;
  std::string text;  // the text without its NUL
};

uint32_t PackedAt(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(GetU16(&b[at])) << 16 | GetU16(&b[at + 2]);
}

class SquishPostingTest : public posting_test::PostingRun {
 protected:
  SquishPostingTest() {
    config.messageFormat = 2;
    config.messageBase = "MAIL/NLCHANGE";
    config.destinationAddress = {2, 250, 10, 3};  // used by netmail only
  }

  // Runs tarvo and takes what it stored in the frame at offset.
  void RunAndTake(const std::string& sqdName, uint32_t offset, Posted* p) {
    const RunResult r = Run();
    if (CrossedMidnight()) GTEST_SKIP() << "run crossed midnight";
    ASSERT_EQ(0, r.exitCode);
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find(Console(" Finished!"))) << r.out;
    const std::vector<uint8_t> sqd = ReadFileBytes(dir.File(sqdName));
    ASSERT_GE(sqd.size(), offset + 28u + 238u);
    const size_t x = offset + 28;
    p->config = config;
    p->subject = config.messageSubject.empty()
                     ? "Nodelist Changes for " + posting_test::TodaySlashes(before)
                     : config.messageSubject;
    p->day = before;
    p->offset = offset;
    p->written = PackedAt(sqd, x + 164);
    p->arrived = PackedAt(sqd, x + 168);
    // Written: today's date, the minute of the run, seconds 0.
    EXPECT_EQ(PackedOf(before) >> 16, p->written >> 16);
    EXPECT_EQ(0u, p->written & 0x1F);
    EXPECT_TRUE(p->written >= (PackedOf(before) & ~0x1Fu) && p->written <= PackedOf(after))
        << std::hex << p->written;
    EXPECT_TRUE(p->arrived >= PackedOf(before) && p->arrived <= PackedOf(after))
        << std::hex << p->arrived;
    std::string control;
    if (config.messageType != 0) {
      const std::string stored(sqd.begin() + static_cast<long>(x + 238), sqd.end());
      const std::string head = kA + "MSGID: 2:250/5.0 ";
      ASSERT_EQ(head, stored.substr(0, head.size()));
      const std::string hex = stored.substr(head.size(), 8);
      ASSERT_TRUE(IsHex(hex)) << hex;
      const uint32_t packed = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      // The packed time, or more when a run in this directory took it already.
      EXPECT_TRUE(packed >= PackedOf(before) && packed == LastSerial()) << hex;
      control = head + hex + "\r";
    }
    p->text = control + kA + "PID: Tarvo 0.99\r" + ReportAsText() + ClosingLines("2:250/5");
  }

  // The frame of a posting: frame header, message header, text and NUL.
  static std::vector<uint8_t> Frame(const Posted& p, uint32_t prev, uint32_t next) {
    std::vector<uint8_t> x(238, 0);
    PutU32(&x[0], 0x00000100);  // local, not scanned
    PutFixed(&x[4], 36, p.config.messageFrom);
    PutFixed(&x[40], 36, p.config.messageTo);
    PutFixed(&x[76], 72, p.subject);
    if (p.config.messageType != 0) {
      PutU16(&x[148], 2);
      PutU16(&x[150], 250);
      PutU16(&x[152], 5);
    }
    if (p.config.messageType == 2) {
      PutU16(&x[156], 2);
      PutU16(&x[158], 250);
      PutU16(&x[160], 10);
      PutU16(&x[162], 3);
    }
    PutU16(&x[164], static_cast<uint16_t>(p.written >> 16));
    PutU16(&x[166], static_cast<uint16_t>(p.written));
    PutU16(&x[168], static_cast<uint16_t>(p.arrived >> 16));
    PutU16(&x[170], static_cast<uint16_t>(p.arrived));
    const uint32_t hour = p.written >> 11 & 0x1F;
    const uint32_t minute = p.written >> 5 & 0x3F;
    PutFixed(&x[218], 20,
             DateBytes(p.day) + TwoDigit(static_cast<int>(hour)) + ":" +
                 TwoDigit(static_cast<int>(minute)) + ":00");
    x.insert(x.end(), p.text.begin(), p.text.end());
    x.push_back(0);
    return tarvo::squish::FrameBytes(prev, next, x);
  }

  static uint32_t FrameEnd(const Posted& p) {
    return p.offset + 28 + 238 + static_cast<uint32_t>(p.text.size()) + 1;
  }
};

TEST_F(SquishPostingTest, FirstAndSecondReportByteForByte) {
  // First: an echomail message into a base tarvo creates.
  config.messageType = 1;
  config.messageSubject = "Net 250 changes";
  Posted first;
  ASSERT_NO_FATAL_FAILURE(RunAndTake("MAIL/nlchange.sqd", 256, &first));
  if (IsSkipped()) return;
  EXPECT_EQ((std::vector<std::string>{"nlchange.sqd", "nlchange.sqi", "nlchange.sql"}),
            ListDirectory(dir.File("MAIL")));
  std::vector<uint8_t> sqd = ReadFileBytes(dir.File("MAIL/nlchange.sqd"));
  SquishBaseHeader h;
  h.messageCount = h.highestMessage = 1;
  h.nextUmsgid = 2;
  h.baseName = dir.File("MAIL/NLCHANGE");
  h.firstFrame = h.lastFrame = 256;
  h.endOfData = FrameEnd(first);
  h.maxMessages = 200;
  h.keepDays = 10;
  std::vector<uint8_t> want = tarvo::squish::EncodeHeader(h);
  std::vector<uint8_t> frame1 = Frame(first, 0, 0);
  want.insert(want.end(), frame1.begin(), frame1.end());
  EXPECT_EQ(want, sqd);
  std::vector<SquishIndexEntry> index = ReadIndexFile(dir.File("MAIL/nlchange.sqi"));
  ASSERT_EQ(1u, index.size());
  EXPECT_EQ(256u, index[0].frameOffset);
  EXPECT_EQ(1, index[0].umsgid);
  EXPECT_EQ(0x0000682Cu, index[0].hash);  // of "all"
  EXPECT_TRUE(ReadFileBytes(dir.File("MAIL/nlchange.sql")).empty());

  // Second: a netmail message with the default subject, into the same base
  // whose files another program has renamed to upper case.
  for (const char* ext : {"sqd", "sqi", "sql"}) {
    std::string upper = ext;
    for (char& ch : upper) ch = static_cast<char>(ch - 32);
    std::filesystem::rename(dir.File(std::string("MAIL/nlchange.") + ext),
                            dir.File("MAIL/NLCHANGE." + upper));
  }
  config.messageType = 2;
  config.messageSubject = "";
  config.messageTo = "Sysop";
  Posted second;
  ASSERT_NO_FATAL_FAILURE(RunAndTake("MAIL/NLCHANGE.SQD", FrameEnd(first), &second));
  if (IsSkipped()) return;
  EXPECT_EQ((std::vector<std::string>{"NLCHANGE.SQD", "NLCHANGE.SQI", "NLCHANGE.SQL"}),
            ListDirectory(dir.File("MAIL")));
  sqd = ReadFileBytes(dir.File("MAIL/NLCHANGE.SQD"));
  h.messageCount = h.highestMessage = 2;
  h.nextUmsgid = 3;
  h.lastFrame = second.offset;
  h.endOfData = FrameEnd(second);
  want = tarvo::squish::EncodeHeader(h);
  frame1 = Frame(first, 0, second.offset);
  want.insert(want.end(), frame1.begin(), frame1.end());
  const std::vector<uint8_t> frame2 = Frame(second, 256, 0);
  want.insert(want.end(), frame2.begin(), frame2.end());
  EXPECT_EQ(want, sqd);
  EXPECT_EQ(second.offset, FrameAt(sqd, 256).nextFrame);
  EXPECT_EQ(256u, FrameAt(sqd, second.offset).prevFrame);
  index = ReadIndexFile(dir.File("MAIL/NLCHANGE.SQI"));
  ASSERT_EQ(2u, index.size());
  EXPECT_EQ(256u, index[0].frameOffset);
  EXPECT_EQ(second.offset, index[1].frameOffset);
  EXPECT_EQ(2, index[1].umsgid);
  EXPECT_EQ(SquishNameHash("sysop"), index[1].hash);
  EXPECT_TRUE(ReadFileBytes(dir.File("MAIL/NLCHANGE.SQL")).empty());

  // The area's own reader.
  auto area = tarvo::squish::OpenExisting(dir.File("MAIL/NLCHANGE"));
  ASSERT_TRUE(area);
  const Posted* posted[] = {&first, &second};
  const char* to[] = {"All", "Sysop"};
  area->GoToNumber(1);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(area->PositionValid());
    EXPECT_EQ(n, area->MessageNumber());
    area->LoadHeader();
    EXPECT_EQ("Tarvo Robot", area->SenderName());
    EXPECT_EQ(to[n - 1], area->RecipientName());
    EXPECT_TRUE(area->TestLocal());
    FidoAddress orig;
    FidoAddress dest;
    area->OrigAddress(orig);
    area->DestAddress(dest);
    EXPECT_EQ((FidoAddress{2, 250, 5, 0}), orig);
    EXPECT_EQ((n == 2 ? FidoAddress{2, 250, 10, 3} : FidoAddress{}), dest);
    std::string text;
    area->RewindText();
    for (int i = 0; i < 100000; ++i) {
      char c = area->ReadTextChar();
      if (area->TextExhausted()) break;
      text += c;
    }
    EXPECT_EQ(posted[n - 1]->text, text);
    area->GoToNext();
  }
  EXPECT_FALSE(area->PositionValid());
}

}  // namespace
}  // namespace tarvo
