#include <gtest/gtest.h>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using tarvo::squish::BuildBase;
using tarvo::squish::OpenExisting;
using tarvo::squish::Post;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::vector<std::string> Lines(MessageArea& area, uint16_t maxLen) {
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) {
    std::string line = area.ReadTextLine(maxLen);
    if (area.TextExhausted() && line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

TEST(SquishReadTest, HeaderAndTextRoundTrip) {
  TempDir dir;
  auto area = tarvo::squish::OpenBase(dir.File("b"));
  ASSERT_TRUE(area);
  area->BeginMessage();
  area->PutSender("Tarvo");
  area->PutRecipient("All");
  area->PutSubject("Changes");
  area->PutOrigAddress({2, 280, 5, 1});
  area->PutDestAddress({1, 104, 7, 0});
  area->PutReplyTo(17);
  area->PutFirstReply(19);
  area->PutDateText("12/05/96");
  area->PutTimeText("09:07:03");
  area->MarkNotScanned(true);
  area->AppendControlLine("\x01PID: Tarvo 0.99");
  area->AppendLine("Report");
  area->AppendLine("--- Tarvo 1.00");
  ASSERT_EQ(area->SaveMessage(), 0);

  auto reader = OpenExisting(dir.File("b"));
  reader->GoToNumber(1);
  ASSERT_TRUE(reader->PositionValid());
  reader->LoadHeader();
  EXPECT_EQ(reader->SenderName(), "Tarvo");
  EXPECT_EQ(reader->RecipientName(), "All");
  EXPECT_EQ(reader->SubjectText(), "Changes");
  FidoAddress orig, dest;
  reader->OrigAddress(orig);
  reader->DestAddress(dest);
  EXPECT_EQ(orig, (FidoAddress{2, 280, 5, 1}));
  EXPECT_EQ(dest, (FidoAddress{1, 104, 7, 0}));
  EXPECT_EQ(reader->ReplyToNumber(), 17);
  EXPECT_EQ(reader->FirstReplyNumber(), 19);
  EXPECT_EQ(reader->DateText(), "12-05-96");
  EXPECT_EQ(reader->TimeText(), "09:07:00");
  EXPECT_TRUE(reader->TestNotScanned());
  EXPECT_FALSE(reader->TestDeleted());
  EXPECT_EQ(reader->MsgIdText(), "");
  reader->RewindText();
  EXPECT_EQ(reader->ReadTextChar(), '\x01');
  reader->RewindText();
  EXPECT_EQ(Lines(*reader, 79),
            (std::vector<std::string>{"\x01PID: Tarvo 0.99", "Report", "--- Tarvo 1.00"}));
  reader->RewindText();
  EXPECT_EQ(reader->ReadBodyLine(79), "Report");
}

TEST(SquishReadTest, EveryAttributeHasItsBit) {
  using Mark = void (MessageArea::*)(bool);
  using Probe = bool (MessageArea::*)();
  struct Case {
    Mark mark;
    Probe test;
    uint32_t bit;
  } cases[] = {
      {&MessageArea::MarkLocal, &MessageArea::TestLocal, 0x100},
      {&MessageArea::MarkHold, &MessageArea::TestHold, 0x200},
      {&MessageArea::MarkReceived, &MessageArea::TestReceived, 0x4},
      {&MessageArea::MarkPrivate, &MessageArea::TestPrivate, 0x1},
      {&MessageArea::MarkCrash, &MessageArea::TestCrash, 0x2},
      {&MessageArea::MarkKillSent, &MessageArea::TestKillSent, 0x80},
      {&MessageArea::MarkSent, &MessageArea::TestSent, 0x8},
      {&MessageArea::MarkFileAttach, &MessageArea::TestFileAttach, 0x10},
      {&MessageArea::MarkReceiptRequest, &MessageArea::TestReceiptRequest, 0x1000},
      {&MessageArea::MarkAuditRequest, &MessageArea::TestAuditRequest, 0x4000},
      {&MessageArea::MarkIsReceipt, &MessageArea::TestIsReceipt, 0x2000},
      {&MessageArea::MarkFileRequest, &MessageArea::TestFileRequest, 0x800},
  };
  TempDir dir;
  auto area = tarvo::squish::OpenBase(dir.File("b"));
  ASSERT_TRUE(area);
  for (const Case& c : cases) {
    area->BeginMessage();
    area->MarkNotScanned(true);
    (*area.*c.mark)(true);
    area->PutDateText("01-01-24");
    area->PutTimeText("00:00");
    ASSERT_EQ(area->SaveMessage(), 0);
    uint32_t frame = tarvo::squish::ReadIndexFile(dir.File("b.sqi")).back().frameOffset;
    std::vector<uint8_t> sqd = ReadFileBytes(dir.File("b.sqd"));
    EXPECT_EQ(GetU32(sqd.data() + frame + 28), c.bit);
    area->LoadHeader();
    EXPECT_TRUE((*area.*c.test)()) << std::hex << c.bit;
    EXPECT_FALSE(area->TestDirect());
  }
  // False sets the scanned bit: 0x10000 of the frame's attribute word,
  // the low bit of its third byte on disk.
  area->BeginMessage();
  area->MarkNotScanned(false);
  area->PutDateText("01-01-24");
  area->PutTimeText("00:00");
  ASSERT_EQ(area->SaveMessage(), 0);
  const uint32_t frame = tarvo::squish::ReadIndexFile(dir.File("b.sqi")).back().frameOffset;
  const std::vector<uint8_t> sqd = ReadFileBytes(dir.File("b.sqd"));
  EXPECT_EQ(std::vector<uint8_t>(sqd.begin() + frame + 28, sqd.begin() + frame + 32),
            (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00}));
  area->LoadHeader();
  EXPECT_FALSE(area->TestNotScanned());
}

TEST(SquishReadTest, ControlInformationOfAnotherProgramIsSkipped) {
  TempDir dir;
  BuildBase(dir.File("b"), {{5, "Sysop", std::string(40, 'K'), std::string("Hello\r") + '\0'}});
  auto area = OpenExisting(dir.File("b"));
  area->GoToNumber(1);
  EXPECT_EQ(area->MessageNumber(), 5);
  area->LoadHeader();
  area->RewindText();
  EXPECT_EQ(area->TextPosition(), 41);
  EXPECT_EQ(area->ReadTextChar(), 'H');
  area->RewindText();
  EXPECT_EQ(Lines(*area, 79), std::vector<std::string>{"Hello"});
  EXPECT_TRUE(area->TextExhausted());
}

TEST(SquishReadTest, LinesWrapAndEnd) {
  struct Case {
    std::string text;
    uint16_t maxLen;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc def ghi\r", 7, {"abc", "def", "ghi"}},
      {"one\x8Dtwo\r", 79, {"one", "two"}},
      {"a\nb\r\r", 79, {"ab", ""}},
      {"abcdefgh ij\r", 8, {"abcdefgh", "ij"}},
      // A continuation without any blank starts again as a fresh line.
      {"abcdefghijklmnopq", 8, {"abcdefgh", "", "ijklmnop", "q"}},
      {"trailing   \r", 79, {"trailing"}},
      {std::string(300, 'x'), 400, {std::string(255, 'x'), std::string(45, 'x')}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    BuildBase(dir.File("b"), {{1, "x", "", c.text + '\0'}});
    auto area = OpenExisting(dir.File("b"));
    area->GoToNumber(1);
    area->LoadHeader();
    area->RewindText();
    EXPECT_EQ(Lines(*area, c.maxLen), c.lines) << c.text;
  }
}

TEST(SquishReadTest, SoftLineEndClosesTheLine) {
  TempDir dir;
  BuildBase(dir.File("b"), {{1, "x", "", std::string("abcdefgh\x8Dij\r") + '\0'}});
  auto area = OpenExisting(dir.File("b"));
  area->GoToNumber(1);
  area->LoadHeader();
  area->RewindText();
  EXPECT_EQ(area->ReadTextLine(79), "abcdefgh");
  EXPECT_FALSE(area->LineOpen());
  EXPECT_EQ(area->ReadTextLine(4), "ij");
}

TEST(SquishReadTest, NavigationOverUniqueIds) {
  TempDir dir;
  BuildBase(dir.File("b"), {{5, "a", "", std::string(1, '\0')},
                            {7, "b", "", std::string(1, '\0')},
                            {9, "c", "", std::string(1, '\0')}});
  auto area = OpenExisting(dir.File("b"));
  area->GoToNumber(1);
  EXPECT_EQ(area->MessageNumber(), 5);
  EXPECT_EQ(area->CurrentPosition(), 1);
  area->GoToNumber(6);
  EXPECT_EQ(area->CurrentNumber(), 7);
  area->GoToNext();
  EXPECT_EQ(area->MessageNumber(), 9);
  area->LoadHeader();
  EXPECT_EQ(area->RecipientName(), "c");
  area->GoToNext();
  EXPECT_FALSE(area->PositionValid());
  area->GoToNumber(10);
  EXPECT_FALSE(area->PositionValid());
  area->GoToNumber(1);
  area->GoToPrevious();
  EXPECT_EQ(area->MessageNumber(), -1);
  EXPECT_EQ(area->HighestNumber(), 9);
  EXPECT_EQ(area->ActiveCount(), 3);
  EXPECT_EQ(area->LastOrdinal(), 3);
  EXPECT_EQ(area->ReservedNumber(), 0);
}

}  // namespace
}  // namespace tarvo
