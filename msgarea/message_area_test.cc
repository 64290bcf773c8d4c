#include "msgarea/message_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "msgarea/area_factory.h"

namespace tarvo {
namespace {

// An area held in memory: the text of the loaded message as lines, the
// message numbers that exist, and the body being built.
class FakeArea : public MessageArea {
 public:
  std::vector<std::string> lines;
  size_t nextLine = 0;
  std::set<int32_t> numbers;
  int32_t highest = -1;  // -1: the largest of numbers
  int32_t current = 0;
  std::string built;

  void AssignPath(const std::string&) override {}
  uint16_t OpenArea() override { return 0; }
  uint16_t CloseArea() override { return 0; }
  uint16_t CreateArea(uint16_t, uint16_t) override { return 0; }
  bool AreaExists() override { return true; }
  void PutDestAddress(const FidoAddress&) override {}
  void PutOrigAddress(const FidoAddress&) override {}
  void PutSender(const std::string&) override {}
  void PutRecipient(const std::string&) override {}
  void PutSubject(const std::string&) override {}
  void PutReplyTo(int32_t) override {}
  void PutFirstReply(int32_t) override {}
  void PutDateText(const std::string&) override {}
  void PutTimeText(const std::string&) override {}
  void MarkLocal(bool) override {}
  void MarkHold(bool) override {}
  void MarkReceived(bool) override {}
  void MarkPrivate(bool) override {}
  void MarkCrash(bool) override {}
  void MarkDirect(bool) override {}
  void MarkKillSent(bool) override {}
  void MarkSent(bool) override {}
  void MarkFileAttach(bool) override {}
  void MarkReceiptRequest(bool) override {}
  void MarkAuditRequest(bool) override {}
  void MarkIsReceipt(bool) override {}
  void MarkFileRequest(bool) override {}
  void AppendChar(char c) override { built += c; }
  uint16_t SaveMessage() override { return 0; }
  char ReadTextChar() override { return 0; }
  bool TextExhausted() override { return nextLine >= lines.size(); }
  std::string ReadTextLine(uint16_t maxLen) override {
    if (TextExhausted()) return {};
    return lines[nextLine++].substr(0, maxLen);
  }
  std::string MsgIdText() override { return {}; }
  std::string SenderName() override { return {}; }
  std::string RecipientName() override { return {}; }
  std::string SubjectText() override { return {}; }
  std::string DateText() override { return {}; }
  std::string TimeText() override { return {}; }
  int32_t ReplyToNumber() override { return 0; }
  int32_t FirstReplyNumber() override { return 0; }
  int32_t MessageNumber() override { return current; }
  void OrigAddress(FidoAddress&) override {}
  void DestAddress(FidoAddress&) override {}
  bool TestLocal() override { return false; }
  bool TestHold() override { return false; }
  bool TestCrash() override { return false; }
  bool TestDirect() override { return false; }
  bool TestKillSent() override { return false; }
  bool TestSent() override { return false; }
  bool TestFileAttach() override { return false; }
  bool TestReceiptRequest() override { return false; }
  bool TestAuditRequest() override { return false; }
  bool TestIsReceipt() override { return false; }
  bool TestFileRequest() override { return false; }
  bool TestReceived() override { return false; }
  bool TestPrivate() override { return false; }
  bool TestDeleted() override { return false; }
  bool TestNotScanned() override { return false; }
  int32_t CurrentNumber() override { return current; }
  void SetCurrentNumber(int32_t n) override { current = n; }
  void LoadHeader() override {}
  void RewindText() override { nextLine = 0; }
  void BeginMessage() override { built.clear(); }
  void GoToNumber(int32_t n) override { current = n; }
  void GoToNext() override {}
  void GoToPrevious() override {
    auto it = numbers.lower_bound(current);
    current = it == numbers.begin() ? 0 : *std::prev(it);
  }
  bool PositionValid() override { return numbers.count(current) != 0; }
  void FindAddressedTo(const std::string&, const std::string&) override {}
  void FindNextAddressed() override {}
  bool FindSucceeded() override { return false; }
  int32_t HighestNumber() override {
    if (highest >= 0) return highest;
    return numbers.empty() ? 0 : *numbers.rbegin();
  }
  void SetMessageKind(uint8_t) override {}
  uint16_t ReservedNumber() override { return 0; }
  void RewriteHeader() override {}
  void DeleteCurrent() override {}
  int32_t ActiveCount() override { return static_cast<int32_t>(numbers.size()); }
  int32_t LastReadFor(int32_t) override { return 0; }
  void StoreLastRead(int32_t, int32_t) override {}
  int32_t TextPosition() override { return 0; }
  void SetTextPosition(int32_t) override {}
};

TEST(MessageAreaTest, ReadBodyLineSkipsControlLines) {
  FakeArea area;
  area.lines = {"\x01MSGID: 2:280/1 0123abcd", "\x01PID: Tarvo", "Hello", "\x01Via x", "World"};
  EXPECT_EQ(area.ReadBodyLine(80), "Hello");
  EXPECT_EQ(area.ReadBodyLine(80), "World");

  // A text of control lines only answers its last control line.
  FakeArea kludges;
  kludges.lines = {"\x01MSGID: 2:280/1 0123abcd", "\x01PID: Tarvo"};
  EXPECT_EQ(kludges.ReadBodyLine(80), "\x01PID: Tarvo");
  EXPECT_TRUE(kludges.TextExhausted());
}

TEST(MessageAreaTest, LastOrdinal) {
  FakeArea empty;
  EXPECT_EQ(empty.LastOrdinal(), 0);

  FakeArea area;
  area.numbers = {1, 2, 5};
  EXPECT_EQ(area.LastOrdinal(), 5);
  // The highest number may belong to a message that is gone.
  area.highest = 7;
  EXPECT_EQ(area.LastOrdinal(), 5);
}

TEST(MessageAreaTest, AppendsGoThroughAppendChar) {
  FakeArea area;
  area.AppendText("");
  area.AppendText("ab");
  area.AppendLine("c");
  area.AppendLine("");
  area.AppendControlLine("\x01PID: Tarvo");
  EXPECT_EQ(area.built, "abc\r\r\x01PID: Tarvo\r");
}

TEST(MessageAreaTest, BaseDefaults) {
  FakeArea area;
  area.current = 12;
  EXPECT_TRUE(area.LockArea());
  EXPECT_TRUE(area.UnlockArea());
  EXPECT_EQ(area.CostValue(), 0);
  EXPECT_EQ(area.NextReplyNumber(), 0);
  EXPECT_EQ(area.ReplyAddrText(), "");
  EXPECT_EQ(area.ReplyToAddress(), "");
  EXPECT_EQ(area.ReplyToName(), "");
  EXPECT_EQ(area.CurrentPosition(), 12);
  EXPECT_FALSE(area.LineOpen());
  area.lineOpen = true;
  EXPECT_TRUE(area.LineOpen());
}

TEST(AreaFactoryTest, UnknownSpecifiersGiveNoArea) {
  for (const char* spec : {"", "X/fido/mail", "q/fido/mail", "1", " J/fido/mail", "M"}) {
    std::unique_ptr<MessageArea> area = std::make_unique<FakeArea>();
    EXPECT_FALSE(MakeArea(area, spec)) << spec;
    EXPECT_EQ(area, nullptr) << spec;
    area = std::make_unique<FakeArea>();
    EXPECT_FALSE(OpenOrCreateArea(area, spec)) << spec;
    EXPECT_EQ(area, nullptr) << spec;
  }
}

}  // namespace
}  // namespace tarvo
