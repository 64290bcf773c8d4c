#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "msgarea/jam/jam_area.h"
#include "testing/jam_test_util.h"
#include "testing/platform_test_util.h"

namespace {

using tarvo::jam::Bytes;
using tarvo::jam::Post;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

using Lines = std::vector<std::string>;
using namespace std::string_literals;

TEST(JamReadTest, HeaderAndControlTextRoundTrip) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  area->BeginMessage();
  area->SetMessageKind(2);
  area->MarkLocal(true);
  area->MarkPrivate(true);
  area->PutCost(12);
  area->PutReplyTo(3);
  area->AppendControlLine("\x01MSGID: 2:280/1 1234abcd");
  area->AppendControlLine("\x01REPLY: 2:280/2 0000beef");
  area->AppendControlLine("\x01PID: Tarvo 0.99");
  area->AppendControlLine("\x01PATH: 280/1");
  area->AppendControlLine("\x01REPLYADDR 2:1/2");
  area->AppendControlLine("\x01REPLYTO 2:280/9 UUCP Gate");
  area->AppendControlLine("\x01TZUTC: 0100");
  area->PutSender("Sender Name");
  area->PutRecipient("Recipient Name");
  area->PutSubject("The subject");
  area->PutOrigAddress({2, 280, 1, 3});
  area->PutDestAddress({1, 2, 3, 0});
  area->PutDateText("01/02/79");
  area->PutTimeText("23:59:58");
  area->AppendText("Body\r");
  ASSERT_EQ(area->SaveMessage(), 0);

  auto reader = tarvo::jam::OpenExistingArea(dir.File("b"));
  reader->GoToNumber(1);
  ASSERT_TRUE(reader->PositionValid());
  reader->LoadHeader();
  ASSERT_EQ(reader->status(), 0);
  EXPECT_EQ(reader->MessageNumber(), 1);
  EXPECT_EQ(reader->SenderName(), "Sender Name");
  EXPECT_EQ(reader->RecipientName(), "Recipient Name");
  EXPECT_EQ(reader->SubjectText(), "The subject");
  EXPECT_EQ(reader->DateText(), "01-02-79");  // 2079, after the 32-bit signed end
  EXPECT_EQ(reader->TimeText(), "23:59");
  EXPECT_EQ(reader->CostValue(), 12);
  EXPECT_EQ(reader->ReplyToNumber(), 3);
  EXPECT_TRUE(reader->TestLocal());
  EXPECT_TRUE(reader->TestPrivate());
  EXPECT_FALSE(reader->TestDeleted());
  EXPECT_FALSE(reader->TestIsReceipt());
  EXPECT_TRUE(reader->TestNotScanned());
  tarvo::FidoAddress orig, dest;
  reader->OrigAddress(orig);
  reader->DestAddress(dest);
  EXPECT_EQ(orig, (tarvo::FidoAddress{2, 280, 1, 3}));
  EXPECT_EQ(dest, (tarvo::FidoAddress{1, 2, 3, 0}));
  EXPECT_EQ(reader->MsgIdText(), "2:280/1 1234abcd");
  EXPECT_EQ(reader->ReplyAddrText(), "2:1/2");
  EXPECT_EQ(reader->ReplyToAddress(), "2:280/9");
  EXPECT_EQ(reader->ReplyToName(), "UUCP Gate");
  EXPECT_EQ(tarvo::jam::ReadAllLines(*reader),
            (Lines{"\x01MSGID: 2:280/1 1234abcd", "\x01REPLY: 2:280/2 0000beef",
                   "\x01PID: Tarvo 0.99", "\x01PATH: 280/1", "\x01REPLYADDR 2:1/2",
                   "\x01REPLYTO 2:280/9 UUCP Gate", "\x01TZUTC: 0100", "Body"}));
  reader->RewindText();
  EXPECT_EQ(reader->ReadBodyLine(79), "Body");
}

struct WrapCase {
  std::string text;
  uint16_t maxLen;
  Lines lines;
  std::vector<bool> open;  // lineOpen after each line
};

TEST(JamReadTest, ReadTextLineWraps) {
  const WrapCase cases[] = {
      {"abc defgh ijk\r", 10, {"abc defgh", "ijk"}, {true, false}},
      {"abcdefghijklmno\r", 10, {"abcdefghij", "klmno"}, {true, false}},
      // Saving closed the open last line with CR LF.
      {"last line without CR", 79, {"last line without CR", ""}, {false, true}},
      {"soft\x8Dwrapped\r", 79, {"soft", "wrapped"}, {true, false}},
      {"a\nb\0c\r"s, 79, {"abc"}, {false}},
      {"aaaa bbbb cccc\r", 5, {"aaaa", "bbbb", "cccc"}, {true, true, false}},
      // A continued line drops its one leading blank.
      {"abcde fghij\r", 5, {"abcde", "fghij", ""}, {true, true, false}},
      // A continued line that cannot be cut at a blank is read again as a
      // fresh line.
      {"abc defghijklmnop\r", 5, {"abc", "", "defgh", "", "ijklm", "nop"},
       {true, false, true, false, true, false}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    auto area = tarvo::jam::OpenNewArea(dir.File("b"));
    Post post;
    post.text = c.text;
    ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
    area->SetCurrentNumber(1);
    area->LoadHeader();
    area->RewindText();
    Lines lines;
    std::vector<bool> open;
    while (!area->TextExhausted() && lines.size() < 20) {
      lines.push_back(area->ReadTextLine(c.maxLen));
      open.push_back(area->LineOpen());
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(open, c.open);
  }
}

Lines Words(const std::string& text) {
  std::istringstream in(text);
  Lines words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Wrapped lines step back to their last blank, also across the edges of the
// 4001-byte reading window.
TEST(JamReadTest, LongTextReadsBackThroughTheWindow) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  ASSERT_EQ(tarvo::jam::PostMessage(*area, Post()), 0);
  Post post;
  post.text.clear();
  for (int i = 0; post.text.size() < 20000; ++i) {
    post.text += "w" + std::to_string(i) + (i % 13 == 12 ? "\r" : " ");
  }
  post.text += "end\r";
  ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
  auto reader = tarvo::jam::OpenExistingArea(dir.File("b"));
  reader->SetCurrentNumber(2);
  reader->LoadHeader();
  std::string joined;
  for (const std::string& line : tarvo::jam::ReadAllLines(*reader, 30)) {
    EXPECT_LE(line.size(), 30u);
    joined += line + " ";
  }
  std::string blanks = post.text;
  for (char& c : blanks) {
    if (c == '\r') c = ' ';
  }
  EXPECT_EQ(Words(joined), Words(blanks));

  reader->RewindText();
  std::string chars;
  while (!reader->TextExhausted()) chars.push_back(reader->ReadTextChar());
  EXPECT_EQ(chars, post.text);
}

// Messages 1 to 5; 3 deleted, 4 with an empty recipient name.
class JamNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area_ = tarvo::jam::OpenNewArea(dir_.File("b"));
    for (int i = 1; i <= 5; ++i) {
      Post post;
      post.to = i == 4 ? "" : (i % 2 ? "Joe User" : "Sysop");
      post.subject = "Message " + std::to_string(i);
      post.text = "Text " + std::to_string(i) + "\r";
      ASSERT_EQ(tarvo::jam::PostMessage(*area_, post), 0);
    }
    area_->SetCurrentNumber(3);
    area_->LoadHeader();
    area_->DeleteCurrent();
    ASSERT_EQ(area_->status(), 0);
  }
  Lines Visit() {
    Lines subjects;
    for (area_->GoToNumber(1); area_->PositionValid(); area_->GoToNext()) {
      area_->LoadHeader();
      subjects.push_back(area_->SubjectText());
    }
    return subjects;
  }
  TempDir dir_;
  std::unique_ptr<tarvo::JamArea> area_;
};

TEST_F(JamNavigationTest, PassesOverDeletedButNotNamelessMessages) {
  EXPECT_EQ(Visit(), (Lines{"Message 1", "Message 2", "Message 4", "Message 5"}));
  area_->GoToNumber(3);
  area_->LoadHeader();
  EXPECT_EQ(area_->MessageNumber(), 4);
  area_->GoToPrevious();
  area_->LoadHeader();
  EXPECT_EQ(area_->MessageNumber(), 2);
  area_->GoToNumber(5);
  area_->GoToNext();
  EXPECT_FALSE(area_->PositionValid());
  area_->GoToNumber(1);
  area_->GoToPrevious();
  EXPECT_FALSE(area_->PositionValid());
  EXPECT_EQ(area_->HighestNumber(), 5);
  EXPECT_EQ(area_->ActiveCount(), 4);
  EXPECT_EQ(area_->LastOrdinal(), 4);
}

TEST_F(JamNavigationTest, DeletedMessageLoadsAsDeletedAndIsNotCountedTwice) {
  area_->SetCurrentNumber(3);
  area_->LoadHeader();
  EXPECT_TRUE(area_->TestDeleted());
  EXPECT_EQ(area_->SubjectText(), "");
  std::vector<uint8_t> before = ReadFileBytes(dir_.File("b.jhr"));
  area_->DeleteCurrent();
  EXPECT_EQ(ReadFileBytes(dir_.File("b.jhr")), before);
  // Index record 3 is marked, and the header keeps its deleted bit.
  std::vector<uint8_t> jdx = ReadFileBytes(dir_.File("b.jdx"));
  EXPECT_EQ(tarvo::jam::Slice(jdx, 16, 8), Bytes().U32(0xFFFFFFFF).U32(0xFFFFFFFF).bytes());
  EXPECT_EQ(tarvo::jam::U32At(before, 12), 4u);  // active
  EXPECT_EQ(tarvo::jam::U32At(before, 8), 6u);   // five saves and a deletion
}

TEST_F(JamNavigationTest, SearchFindsNamesInEitherCaseAndPassesOverGoneRecords) {
  Lines found;
  for (area_->FindAddressedTo("JOE USER", "nobody"); area_->FindSucceeded();
       area_->FindNextAddressed()) {
    area_->LoadHeader();
    found.push_back(area_->SubjectText());
  }
  EXPECT_EQ(found, (Lines{"Message 1", "Message 5"}));
  EXPECT_EQ(area_->status(), 0);

  // A received message is not found; the rewritten header says so.
  area_->SetCurrentNumber(5);
  area_->LoadHeader();
  area_->MarkReceived(true);
  area_->RewriteHeader();
  ASSERT_EQ(area_->status(), 0);
  found.clear();
  for (area_->FindAddressedTo("nobody", "joe user"); area_->FindSucceeded();
       area_->FindNextAddressed()) {
    area_->LoadHeader();
    found.push_back(area_->SubjectText());
  }
  EXPECT_EQ(found, (Lines{"Message 1"}));
}

TEST_F(JamNavigationTest, RewriteChangesOnlyTheFixedHeader) {
  std::vector<uint8_t> before = ReadFileBytes(dir_.File("b.jhr"));
  area_->SetCurrentNumber(2);
  area_->LoadHeader();
  area_->MarkReceived(true);
  area_->RewriteHeader();
  ASSERT_EQ(area_->status(), 0);
  std::vector<uint8_t> after = ReadFileBytes(dir_.File("b.jhr"));
  ASSERT_EQ(after.size(), before.size());
  uint32_t offset = tarvo::jam::U32At(ReadFileBytes(dir_.File("b.jdx")), 8 + 4);
  before[offset + 52] |= 0x08;
  EXPECT_EQ(after, before);
}

// The header as loaded keeps what the message does not carry: a cost's
// high half that another program wrote stays until the cost is put.
TEST_F(JamNavigationTest, RewriteKeepsACostsHighHalfUntilTheCostIsPut) {
  const uint32_t offset = tarvo::jam::U32At(ReadFileBytes(dir_.File("b.jdx")), 8 + 4);
  std::vector<uint8_t> jhr = ReadFileBytes(dir_.File("b.jhr"));
  jhr[offset + 72] = 0x05;
  jhr[offset + 74] = 0x07;  // cost 00070005h
  testing_support::WriteFileBytes(dir_.File("b.jhr"), jhr);
  area_->SetCurrentNumber(2);
  area_->LoadHeader();
  EXPECT_EQ(area_->CostValue(), 5);
  area_->MarkReceived(true);
  area_->RewriteHeader();
  ASSERT_EQ(area_->status(), 0);
  jhr[offset + 52] |= 0x08;
  EXPECT_EQ(ReadFileBytes(dir_.File("b.jhr")), jhr);
  area_->PutCost(5);
  area_->RewriteHeader();
  EXPECT_EQ(tarvo::jam::U32At(ReadFileBytes(dir_.File("b.jhr")), offset + 72), 0x00070005u);
  area_->PutCost(6);
  area_->RewriteHeader();
  EXPECT_EQ(tarvo::jam::U32At(ReadFileBytes(dir_.File("b.jhr")), offset + 72), 6u);
}

// A new message begun wipes the header, but MsgIdText and the reply
// answers stay those of the message last loaded, until the next load.
TEST(JamReadTest, LoadedControlValuesOutliveANewMessage) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  Post post;
  post.kludges = {"\x01MSGID: 2:280/1 1234abcd", "\x01REPLYADDR 2:1/2", "\x01REPLYTO 2:280/9 Gate"};
  ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
  area->SetCurrentNumber(1);
  area->LoadHeader();
  ASSERT_EQ(area->status(), 0);
  area->BeginMessage();
  EXPECT_EQ(area->SenderName(), "");
  EXPECT_EQ(area->MsgIdText(), "2:280/1 1234abcd");
  EXPECT_EQ(area->ReplyAddrText(), "2:1/2");
  EXPECT_EQ(area->ReplyToAddress(), "2:280/9");
  EXPECT_EQ(area->ReplyToName(), "Gate");
  area->SetCurrentNumber(2);
  area->LoadHeader();
  EXPECT_EQ(area->MsgIdText(), "");
}

TEST(JamLastReadTest, StoredAndFoundPerUser) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  EXPECT_EQ(area->LastReadFor(7), 0);
  area->StoreLastRead(7, 42);
  EXPECT_EQ(ReadFileBytes(dir.File("b.jlr")), Bytes().U32(7).U32(7).U32(42).U32(42).bytes());
  EXPECT_EQ(area->LastReadFor(7), 42);
  for (int user = 100; user < 350; ++user) area->StoreLastRead(user, user);
  area->StoreLastRead(7, 43);
  area->StoreLastRead(300, 1);
  EXPECT_EQ(ReadFileBytes(dir.File("b.jlr")).size(), 251u * 16u);
  EXPECT_EQ(area->LastReadFor(7), 43);
  EXPECT_EQ(area->LastReadFor(300), 1);
  EXPECT_EQ(area->LastReadFor(349), 349);
  EXPECT_EQ(area->LastReadFor(5), 0);
  EXPECT_EQ(area->status(), 0);
}

TEST(JamLastReadTest, MissingFileStoresNothing) {
  TempDir dir;
  auto area = tarvo::jam::OpenNewArea(dir.File("b"));
  std::filesystem::remove(dir.File("b.jlr"));
  area->StoreLastRead(1, 2);
  EXPECT_NE(area->status(), 0);
  EXPECT_EQ(area->LastReadFor(1), 0);
  EXPECT_FALSE(testing_support::FileExistsExactly(dir.File("b.jlr")));
}

}  // namespace
