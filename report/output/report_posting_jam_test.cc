// The report posted by the built tarvo into a JAM base (messageFormat 1):
// the four files compared byte for byte, then read back through the area.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msgarea/jam/jam_area.h"
#include "testing/jam_test_util.h"
#include "msgarea/jam/name_crc.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"

namespace tarvo {
namespace {

using tarvo::jam::Bytes;
using tarvo::jam::U32At;
using posting_test::IsHex;
using posting_test::kA;
using posting_test::PackedOf;
using posting_test::SecondsOf;
using posting_test::TodaySlashes;
using posting_test::TwoDigit;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::RunResult;

const uint32_t kAllCrc = 0xC4E78E22;  // NameCrc("All")
const std::vector<std::string> kLowerNames = {"nlchange.jdt", "nlchange.jdx", "nlchange.jhr",
                                              "nlchange.jlr"};

// The values of a stored message that depend on the clock, taken from the
// files once they are checked against the time around the run.
struct Stamps {
  uint32_t created = 0;
  uint32_t written = 0;
  uint32_t processed = 0;
  std::string msgId;  // the MSGID subfield's data, empty when none
};

class JamPostingTest : public posting_test::PostingRun {
 protected:
  JamPostingTest() {
    config.messageFormat = 1;
    config.messageBase = "MAIL/NLCHANGE";  // as tarvocfg stores it, in upper case
  }

  // Checks the time fields of the header at `at` (and the creation date of
  // a base this run made) against the time of the run; fills s.
  void TakeStamps(const std::vector<uint8_t>& jhr, size_t at, bool withMsgId, bool newBase,
                  Stamps* s) {
    ASSERT_GE(jhr.size(), at + 76);
    const int64_t from = SecondsOf(before) - 1;  // seconds are halved
    const int64_t to = SecondsOf(after);
    s->created = U32At(jhr, 4);
    s->processed = U32At(jhr, at + 44);
    s->written = U32At(jhr, at + 36);
    EXPECT_TRUE(s->processed >= from && s->processed <= to)
        << s->processed << " not in " << from << ".." << to;
    if (newBase) {
      EXPECT_TRUE(s->created >= from && s->created <= s->processed) << s->created;
    }
    EXPECT_EQ(0u, s->written % 60);
    EXPECT_TRUE(s->written >= from - 60 && s->written <= s->processed) << s->written;
    s->msgId.clear();
    if (!withMsgId) return;
    // The first subfield is the MSGID: "2:250/5.0 " and the packed time.
    ASSERT_GE(jhr.size(), at + 76 + 8 + 18);
    ASSERT_EQ(4u, jhr[at + 76]);
    ASSERT_EQ(18u, U32At(jhr, at + 80));
    s->msgId.assign(jhr.begin() + static_cast<long>(at) + 84, jhr.begin() + static_cast<long>(at) + 102);
    ASSERT_EQ("2:250/5.0 ", s->msgId.substr(0, 10));
    const std::string hex = s->msgId.substr(10);
    ASSERT_TRUE(IsHex(hex)) << hex;
    const uint32_t packed = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    // The packed time, or more when a run in this directory took it already.
    EXPECT_TRUE(packed >= PackedOf(before) && packed == LastSerial()) << hex;
  }

  // The subfields of one posting, in the order they are stored.
  Bytes Subfields(const std::string& msgId) {
    Bytes b;
    if (!msgId.empty()) b.Subfield(4, msgId);
    b.Subfield(7, "Tarvo 0.99");
    if (!config.messageTo.empty()) b.Subfield(3, config.messageTo);
    if (!config.messageFrom.empty()) b.Subfield(2, config.messageFrom);
    b.Subfield(6, config.messageSubject.empty() ? "Nodelist Changes for " + TodaySlashes(before)
                                                : config.messageSubject);
    if (config.messageType == 2) b.Subfield(1, "2:250/10.3");
    if (config.messageType != 0) b.Subfield(0, "2:250/5");
    return b;
  }

  static Bytes BaseHeader(uint32_t created, uint32_t count) {
    Bytes b;
    b.Text(std::string("JAM\0", 4)).U32(created).U32(count).U32(count).U32(0xFFFFFFFF).U32(1)
        .Zeros(1000);
    return b;
  }

  Bytes MessageHeader(const Stamps& s, uint32_t number, uint32_t kindBit, uint32_t textOffset,
                      uint32_t textLength) {
    const Bytes sub = Subfields(s.msgId);
    Bytes b;
    b.Text(std::string("JAM\0", 4)).U16(1).U16(0)
        .U32(static_cast<uint32_t>(sub.bytes().size()))
        .U32(0)                                                       // times read
        .U32(s.msgId.empty() ? 0xFFFFFFFF : NameCrc(s.msgId))         // MSGID checksum
        .U32(0xFFFFFFFF)                                              // REPLY checksum
        .U32(0).U32(0).U32(0)                                         // reply links
        .U32(s.written).U32(0).U32(s.processed)
        .U32(number)
        .U32(0x00000001 | kindBit).U32(0)
        .U32(textOffset).U32(textLength)
        .U32(0xFFFFFFFF).U32(0)
        .Raw(sub.bytes());
    return b;
  }

  // The text of the message: report and closing lines, the control lines
  // being in the subfields.
  std::string Text() { return ReportAsText() + ClosingLines("2:250/5"); }

  // Everything the area's reader gives for message `number`: control text
  // and body, character by character.
  std::string ReadBack(JamArea& area, int32_t number) {
    area.GoToNumber(number);
    EXPECT_TRUE(area.PositionValid());
    area.LoadHeader();
    EXPECT_EQ(0, area.status());
    EXPECT_EQ(number, area.MessageNumber());
    std::string all;
    area.RewindText();
    for (int i = 0; i < 100000 && !area.TextExhausted(); ++i) all += area.ReadTextChar();
    return all;
  }
};

struct KindCase {
  uint8_t type;
  uint32_t kindBit;
  const char* from;
  const char* to;
  const char* subject;  // empty: the default subject
};

TEST_F(JamPostingTest, ReportPostedIntoNewBaseByteForByte) {
  const KindCase cases[] = {
      // Empty names are stored as no subfields at all; the index checksum
      // of the empty recipient is 0xFFFFFFFF.
      {0, 0x00800000, "", "", ""},
      {1, 0x01000000, "Tarvo Robot", "All", "Net 250 changes"},
      {2, 0x02000000, "Tarvo Robot", "All", "To the host"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const std::string kindDir = "MAIL" + std::to_string(c.type);
    config.messageBase = kindDir + "/NLCHANGE";
    config.messageType = c.type;
    config.messageFrom = c.from;
    config.messageTo = c.to;
    config.messageSubject = c.subject;
    config.destinationAddress = {2, 250, 10, 3};  // used by netmail only
    const RunResult r = Run();
    if (CrossedMidnight()) GTEST_SKIP() << "run crossed midnight";
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find(Console(" Finished!"))) << r.out;
    // The directory as written, the files in lower case.
    EXPECT_EQ(kLowerNames, ListDirectory(dir.File(kindDir)));
    const std::string base = dir.File(kindDir + "/nlchange");

    const std::vector<uint8_t> jhr = ReadFileBytes(base + ".jhr");
    Stamps s;
    ASSERT_NO_FATAL_FAILURE(TakeStamps(jhr, 1024, c.type != 0, true, &s));
    const std::string text = Text();
    Bytes want = BaseHeader(s.created, 1);
    want.Raw(MessageHeader(s, 1, c.kindBit, 0, static_cast<uint32_t>(text.size())).bytes());
    EXPECT_EQ(want.bytes(), jhr);
    EXPECT_EQ(Bytes().Text(text).bytes(), ReadFileBytes(base + ".jdt"));
    EXPECT_EQ(Bytes().U32(*c.to ? kAllCrc : 0xFFFFFFFF).U32(1024).bytes(),
              ReadFileBytes(base + ".jdx"));
    EXPECT_TRUE(ReadFileBytes(base + ".jlr").empty());

    // The area's own reader, under the name as configured.
    auto area = tarvo::jam::OpenExistingArea(dir.File(config.messageBase));
    ASSERT_TRUE(area);
    EXPECT_EQ(1, area->HighestNumber());
    EXPECT_EQ(1, area->ActiveCount());
    std::string control;
    if (c.type != 0) control = kA + "MSGID: " + s.msgId + "\r";
    control += kA + "PID: Tarvo 0.99\r";
    EXPECT_EQ(control + text, ReadBack(*area, 1));
    EXPECT_EQ(c.from, area->SenderName());
    EXPECT_EQ(c.to, area->RecipientName());
    EXPECT_EQ(*c.subject ? c.subject : "Nodelist Changes for " + TodaySlashes(before),
              area->SubjectText());
    EXPECT_EQ(TwoDigit(before.tm_mon + 1) + "-" + TwoDigit(before.tm_mday) + "-" +
                  TwoDigit(before.tm_year),
              area->DateText());
    EXPECT_EQ(TwoDigit(static_cast<int>(s.written / 3600 % 24)) + ":" +
                  TwoDigit(static_cast<int>(s.written / 60 % 60)),
              area->TimeText());
    EXPECT_EQ(s.msgId, area->MsgIdText());
    FidoAddress orig;
    FidoAddress dest;
    area->OrigAddress(orig);
    area->DestAddress(dest);
    EXPECT_EQ((c.type != 0 ? FidoAddress{2, 250, 5, 0} : FidoAddress{}), orig);
    EXPECT_EQ((c.type == 2 ? FidoAddress{2, 250, 10, 3} : FidoAddress{}), dest);
    EXPECT_TRUE(area->TestLocal());
    EXPECT_FALSE(area->TestPrivate());
    EXPECT_FALSE(area->TestDeleted());
    area->GoToNext();
    EXPECT_FALSE(area->PositionValid());
  }
}

// A base another program made, with its files in upper case: tarvo finds
// it under those names, adds the second message and creates no new files.
TEST_F(JamPostingTest, SecondReportGoesIntoExistingUpperCaseBase) {
  RunResult r = Run();
  ASSERT_EQ(0, r.exitCode);
  for (const char* ext : {"jhr", "jdt", "jdx", "jlr"}) {
    std::string upper = ext;
    for (char& ch : upper) ch = static_cast<char>(ch - 32);
    std::filesystem::rename(dir.File(std::string("MAIL/nlchange.") + ext),
                            dir.File("MAIL/NLCHANGE." + upper));
  }
  const std::vector<uint8_t> first = ReadFileBytes(dir.File("MAIL/NLCHANGE.JHR"));
  const std::vector<uint8_t> firstText = ReadFileBytes(dir.File("MAIL/NLCHANGE.JDT"));

  config.messageBase = "mail/nlchange";
  config.messageType = 0;
  config.messageTo = "Sysop";
  r = Run();
  if (CrossedMidnight()) GTEST_SKIP() << "run crossed midnight";
  EXPECT_EQ(0, r.exitCode);
  // The console shows the directory found, the base name as configured.
  EXPECT_NE(std::string::npos, r.out.find("Sending message (MAIL/nlchange) ... Finished!\n"))
      << r.out;
  EXPECT_EQ((std::vector<std::string>{"NLCHANGE.JDT", "NLCHANGE.JDX", "NLCHANGE.JHR",
                                      "NLCHANGE.JLR"}),
            ListDirectory(dir.File("MAIL")));

  const std::vector<uint8_t> jhr = ReadFileBytes(dir.File("MAIL/NLCHANGE.JHR"));
  const size_t at = first.size();
  Stamps s;
  ASSERT_NO_FATAL_FAILURE(TakeStamps(jhr, at, false, false, &s));
  const std::string text = Text();
  // The first message stays as it was; the base header counts two.
  Bytes want = BaseHeader(U32At(first, 4), 2);
  want.Raw(tarvo::jam::Slice(first, 1024, first.size() - 1024));
  want.Raw(MessageHeader(s, 2, 0x00800000, static_cast<uint32_t>(firstText.size()),
                         static_cast<uint32_t>(text.size()))
               .bytes());
  EXPECT_EQ(want.bytes(), jhr);
  EXPECT_EQ(Bytes().Raw(firstText).Text(text).bytes(), ReadFileBytes(dir.File("MAIL/NLCHANGE.JDT")));
  EXPECT_EQ(Bytes().U32(kAllCrc).U32(1024).U32(NameCrc("Sysop")).U32(static_cast<uint32_t>(at)).bytes(),
            ReadFileBytes(dir.File("MAIL/NLCHANGE.JDX")));
  EXPECT_TRUE(ReadFileBytes(dir.File("MAIL/NLCHANGE.JLR")).empty());

  auto area = tarvo::jam::OpenExistingArea(dir.File("MAIL/NLCHANGE"));
  ASSERT_TRUE(area);
  EXPECT_EQ(2, area->HighestNumber());
  EXPECT_EQ(2, area->ActiveCount());
  EXPECT_EQ(kA + "PID: Tarvo 0.99\r" + text, ReadBack(*area, 2));
  EXPECT_EQ("Sysop", area->RecipientName());
  area->FindAddressedTo("SYSOP", "");
  EXPECT_TRUE(area->FindSucceeded());
  area->LoadHeader();
  EXPECT_EQ(2, area->MessageNumber());
}

}  // namespace
}  // namespace tarvo
