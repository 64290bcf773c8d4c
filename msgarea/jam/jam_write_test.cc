#include <gtest/gtest.h>

#include <filesystem>

#include "msgarea/jam/jam_area.h"
#include "testing/jam_test_util.h"
#include "testing/platform_test_util.h"

namespace {

using tarvo::jam::Bytes;
using tarvo::jam::Slice;
using tarvo::jam::U32At;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

const std::string kMsgIdLine = "\x01MSGID: 2:280/5.0 218548e1";
const std::string kPidLine = "\x01PID: Tarvo 0.99";

struct KindCase {
  uint8_t kind;
  uint32_t kindBit;
  bool addresses;  // MSGID, origin (and for netmail the destination)
  const char* origin;
};

// The posting of a report, in the order the report program makes its calls.
TEST(JamWriteTest, ReportPostingIsExactForEachKind) {
  const KindCase cases[] = {
      {0, 0x00800000, false, ""},
      {1, 0x01000000, true, " * Origin: Net 280 (2:280/5)"},
      {2, 0x02000000, true, " * Origin: Net 280 (2:280/5)"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TempDir dir;
    tarvo::jam::FixedClock clock;
    auto area = tarvo::jam::OpenNewArea(dir.File("nlchange"));
    tarvo::FidoAddress origin{2, 280, 5, 0};
    tarvo::FidoAddress dest{2, 280, 1, 3};
    area->BeginMessage();
    area->SetMessageKind(c.kind);
    area->MarkNotScanned(true);
    area->MarkLocal(true);
    if (c.addresses) {
      area->AppendControlLine(kMsgIdLine);
      area->PutOrigAddress(origin);
      if (c.kind == 2) area->PutDestAddress(dest);
    }
    area->PutSender("Tarvo");
    area->PutRecipient("All");
    area->PutSubject("Nodelist Changes for 12/05/96");
    area->PutDateText("12/05/96");
    area->PutTimeText("09:07:03");
    area->AppendControlLine(kPidLine);
    area->AppendText("New nodes:\r  2:280/7\r");
    area->AppendLine("");
    area->AppendLine("--- Tarvo 1.00");
    if (c.addresses) area->AppendLine(c.origin);
    ASSERT_EQ(area->SaveMessage(), 0);

    std::string text = "New nodes:\r  2:280/7\r\r--- Tarvo 1.00\r";
    if (c.addresses) text += std::string(c.origin) + "\r";
    EXPECT_EQ(ReadFileBytes(dir.File("nlchange.jdt")), Bytes().Text(text).bytes());
    EXPECT_EQ(ReadFileBytes(dir.File("nlchange.jdx")), Bytes().U32(0xC4E78E22).U32(1024).bytes());

    Bytes subfields;
    if (c.addresses) subfields.Subfield(4, "2:280/5.0 218548e1");
    subfields.Subfield(7, "Tarvo 0.99").Subfield(3, "All").Subfield(2, "Tarvo")
        .Subfield(6, "Nodelist Changes for 12/05/96");
    if (c.kind == 2) subfields.Subfield(1, "2:280/1.3");
    if (c.addresses) subfields.Subfield(0, "2:280/5");
    Bytes jhr;
    jhr.Text(std::string("JAM\0", 4)).U32(tarvo::jam::kFixedNowSeconds).U32(1).U32(1)
        .U32(0xFFFFFFFF).U32(1).Zeros(1000);
    jhr.Text(std::string("JAM\0", 4)).U16(1).U16(0)
        .U32(static_cast<uint32_t>(subfields.bytes().size()))
        .U32(0)                                     // times read
        .U32(c.addresses ? 0x4956F5ED : 0xFFFFFFFF)  // MSGID checksum
        .U32(0xFFFFFFFF)                            // REPLY checksum
        .U32(0).U32(0).U32(0)                       // reply links
        .U32(849776820)                             // written 1996-12-05 09:07:00
        .U32(0)
        .U32(tarvo::jam::kFixedNowSeconds)            // processed
        .U32(1)                                     // number
        .U32(0x00000001 | c.kindBit).U32(0)
        .U32(0).U32(static_cast<uint32_t>(text.size()))
        .U32(0xFFFFFFFF).U32(0)
        .Raw(subfields.bytes());
    EXPECT_EQ(ReadFileBytes(dir.File("nlchange.jhr")), jhr.bytes());
  }
}

struct ControlCase {
  std::string line;
  std::vector<uint8_t> subfields;  // what the line leaves in the header
};

TEST(JamWriteTest, ControlLinesBecomeSubfields) {
  const ControlCase cases[] = {
      {"\x01PID: Report 1.0", Bytes().Subfield(7, "Report 1.0").bytes()},
      {"\x01MSGID: 2:280/1.0 1a2b3c4d", Bytes().Subfield(4, "2:280/1.0 1a2b3c4d").bytes()},
      {"\x01REPLY: 2:280/1 12345678", Bytes().Subfield(5, "2:280/1 12345678").bytes()},
      {"\x01REPLY 2:280/1 12345678", Bytes().Subfield(5, "2:280/1 12345678").bytes()},
      {"\x01REPLYTO 2:280/1 UUCP", Bytes().Subfield(2000, "REPLYTO 2:280/1 UUCP").bytes()},
      {"\x01REPLYADDR 2:1/2", Bytes().Subfield(2000, "REPLYADDR 2:1/2").bytes()},
      {"\x01INTL 2:280/1 2:280/2", {}},
      {"\x01TOPT 3", {}},
      {"\x01" "FMPT 1", {}},
      {"\x01" "FLAGS DIR ", Bytes().Subfield(2000, "FLAGS DIR").bytes()},
      {"\x01PATH: 280/1 5", Bytes().Subfield(2002, "280/1 5").bytes()},
      {"CHRS: CP437 2", Bytes().Subfield(2000, "CHRS: CP437 2").bytes()},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.line.substr(1));
    TempDir dir;
    auto area = tarvo::jam::OpenNewArea(dir.File("b"));
    tarvo::jam::Post post;
    post.to = post.from = post.subject = "";
    post.kludges = {c.line};
    ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
    std::vector<uint8_t> jhr = ReadFileBytes(dir.File("b.jhr"));
    EXPECT_EQ(U32At(jhr, 1024 + 8), c.subfields.size());
    EXPECT_EQ(Slice(jhr, 1024 + 76, 9999), c.subfields);
  }
}

TEST(JamWriteTest, MsgIdAndReplyChecksums) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  tarvo::jam::Post post;
  post.kludges = {"\x01MSGID: 2:280/1.0 1a2b3c4d", "\x01REPLY: 2:280/1 12345678"};
  ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
  std::vector<uint8_t> jhr = ReadFileBytes(dir.File("b.jhr"));
  EXPECT_EQ(U32At(jhr, 1024 + 16), 0x893D20FDu);
  EXPECT_EQ(U32At(jhr, 1024 + 20), 0x22D995C0u);
}

TEST(JamWriteTest, HeaderFieldsAndAttributes) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  area->BeginMessage();
  area->SetMessageKind(7);  // no kind bit
  for (auto mark : {&tarvo::MessageArea::MarkPrivate, &tarvo::MessageArea::MarkReceived,
                    &tarvo::MessageArea::MarkSent, &tarvo::MessageArea::MarkKillSent,
                    &tarvo::MessageArea::MarkHold, &tarvo::MessageArea::MarkCrash,
                    &tarvo::MessageArea::MarkDirect, &tarvo::MessageArea::MarkFileRequest,
                    &tarvo::MessageArea::MarkFileAttach, &tarvo::MessageArea::MarkReceiptRequest,
                    &tarvo::MessageArea::MarkAuditRequest, &tarvo::MessageArea::MarkIsReceipt,
                    &tarvo::MessageArea::MarkLocal}) {
    (area.get()->*mark)(true);
  }
  area->MarkSent(false);
  area->PutCost(0xBEEF);
  area->PutReplyTo(7);
  area->PutFirstReply(8);
  area->PutNextReply(9);
  area->PutSubject("NODELIST.Z99");
  area->PutDestAddress({2, 280, 5, 0});
  area->PutOrigAddress({2, 280, 1, 3});
  area->PutDateText("01-02-79");
  area->PutTimeText("23:59");
  area->AppendText("no line end");
  ASSERT_EQ(area->SaveMessage(), 0);
  std::vector<uint8_t> jhr = ReadFileBytes(dir.File("b.jhr"));
  EXPECT_EQ(U32At(jhr, 1024 + 24), 7u);
  EXPECT_EQ(U32At(jhr, 1024 + 28), 8u);
  EXPECT_EQ(U32At(jhr, 1024 + 32), 9u);
  EXPECT_EQ(U32At(jhr, 1024 + 36), 3439929540u);  // 2079-01-02 23:59:00, unsigned
  EXPECT_EQ(U32At(jhr, 1024 + 52), 0x000335ADu);
  EXPECT_EQ(U32At(jhr, 1024 + 72), 0xBEEFu);
  // The file-request bit sends the subject to id 11; point 0 is not shown.
  EXPECT_EQ(Slice(jhr, 1024 + 76, 9999), Bytes().Subfield(11, "NODELIST.Z99")
                                             .Subfield(1, "2:280/5")
                                             .Subfield(0, "2:280/1.3").bytes());
  // An open last line gets CR LF.
  EXPECT_EQ(ReadFileBytes(dir.File("b.jdt")), Bytes().Text("no line end\r\n").bytes());
}

TEST(JamWriteTest, YearsFrom80AreNineteenHundreds) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  area->BeginMessage();
  area->PutDateText("01-02-80");
  area->PutTimeText("00:00");
  ASSERT_EQ(area->SaveMessage(), 0);
  EXPECT_EQ(U32At(ReadFileBytes(dir.File("b.jhr")), 1024 + 36), 315619200u);
}

TEST(JamWriteTest, EmptyRecipientGetsNoNameChecksum) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  tarvo::jam::Post post;
  post.to = "";
  ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("b.jdx")), Bytes().U32(0xFFFFFFFF).U32(1024).bytes());
  EXPECT_EQ(area->ActiveCount(), 1);
}

TEST(JamWriteTest, FullSubfieldSpaceDropsSubfieldsButSaves) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  tarvo::jam::Post post;
  for (int i = 0; i < 20; ++i) post.kludges.push_back("X" + std::string(250, 'k'));
  ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
  std::vector<uint8_t> jhr = ReadFileBytes(dir.File("b.jhr"));
  uint32_t length = U32At(jhr, 1024 + 8);
  EXPECT_LT(length, 4000u);
  EXPECT_EQ(jhr.size(), 1024u + 76u + length);
  EXPECT_EQ(area->ActiveCount(), 1);
}

// The 4000th character stays in memory; the 4001st starts the temporary
// file in the current directory, which never has a name there.
TEST(JamWriteTest, LongTextSpillsIntoTemporaryFile) {
  TempDir dir;
  TempDir work;
  testing_support::ScopedCurrentDir cwd(work.path());
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  std::string text;
  for (int i = 0; text.size() < 10000; ++i) text += "line " + std::to_string(i) + "\r";
  area->BeginMessage();
  for (size_t i = 0; i < text.size(); ++i) {
    area->AppendChar(text[i]);
    if (i + 1 == 4000) {
      EXPECT_TRUE(ListDirectory(work.path()).empty());
    }
  }
  EXPECT_TRUE(ListDirectory(work.path()).empty());
  ASSERT_EQ(area->SaveMessage(), 0);
  EXPECT_TRUE(ListDirectory(work.path()).empty());
  EXPECT_EQ(ReadFileBytes(dir.File("b.jdt")), Bytes().Text(text).bytes());
  EXPECT_EQ(U32At(ReadFileBytes(dir.File("b.jhr")), 1024 + 64), text.size());
}

TEST(JamWriteTest, FailedTemporaryFileIsReportedAndNothingStored) {
  TempDir dir;
  TempDir work;
  std::string gone = work.File("gone");
  std::filesystem::create_directory(gone);
  testing_support::ScopedCurrentDir cwd(gone);
  std::filesystem::remove(gone);  // nothing can be created here any more
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  tarvo::jam::Post post;
  post.text = std::string(5000, 'y');
  EXPECT_NE(tarvo::jam::PostMessage(*area, post), 0);
  EXPECT_NE(area->status(), 0);
  EXPECT_TRUE(ReadFileBytes(dir.File("b.jdt")).empty());
  EXPECT_TRUE(ReadFileBytes(dir.File("b.jdx")).empty());
  EXPECT_EQ(ReadFileBytes(dir.File("b.jhr")).size(), 1024u);
  // The next message is unaffected.
  post.text = "short\r";
  EXPECT_EQ(tarvo::jam::PostMessage(*area, post), 0);
  EXPECT_EQ(area->ActiveCount(), 1);
}

}  // namespace
