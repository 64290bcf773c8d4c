#include <gtest/gtest.h>


#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using tarvo::squish::DecodeHeader;
using tarvo::squish::FrameAt;
using tarvo::squish::Post;
using tarvo::squish::ReadIndexFile;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

class SquishSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = dir.File("nlchange");
    area = tarvo::squish::OpenBase(base);
    ASSERT_TRUE(area);
  }

  std::vector<uint8_t> Sqd() { return ReadFileBytes(base + ".sqd"); }
  std::vector<SquishIndexEntry> Index() { return ReadIndexFile(base + ".sqi"); }
  SquishArea& Squish() { return static_cast<SquishArea&>(*area); }

  testing_support::ScopedClock clock{2024, 3, 5, 6, 7, 8};
  TempDir dir;
  std::string base;
  std::unique_ptr<MessageArea> area;
};

// The frame of a message as this system writes it: header, 238-byte message
// header and the text with its NUL.
std::vector<uint8_t> ExpectedFrame(uint32_t prev, uint32_t next, const std::string& to,
                                   const std::string& text) {
  std::vector<uint8_t> x = tarvo::squish::MessageHeader("Tarvo", to, 0x100);
  PutFixed(x.data() + 76, 72, "Nodelist Changes");
  uint32_t written = ((13u << 9 | 12u << 5 | 21u) << 16) | (10u << 11 | 17u << 5);
  PutU16(x.data() + 164, static_cast<uint16_t>(written >> 16));
  PutU16(x.data() + 166, static_cast<uint16_t>(written));
  uint32_t arrived = ((44u << 9 | 3u << 5 | 5u) << 16) | (6u << 11 | 7u << 5 | 4u);
  PutU16(x.data() + 168, static_cast<uint16_t>(arrived >> 16));
  PutU16(x.data() + 170, static_cast<uint16_t>(arrived));
  PutFixed(x.data() + 218, 20, "21 Dec 93  10:17:00");
  x.insert(x.end(), text.begin(), text.end());
  x.push_back(0);
  return tarvo::squish::FrameBytes(prev, next, x);
}

TEST_F(SquishSaveTest, FirstAndSecondMessageByteForByte) {
  ASSERT_EQ(Post(*area, "Sysop", "first\r"), 0);
  std::vector<uint8_t> sqd = Sqd();
  uint32_t len1 = 238 + 7;
  ASSERT_EQ(sqd.size(), 256 + 28 + len1);
  EXPECT_EQ(std::vector<uint8_t>(sqd.begin() + 256, sqd.end()),
            ExpectedFrame(0, 0, "Sysop", "first\r"));
  SquishBaseHeader h = DecodeHeader(sqd);
  EXPECT_EQ(h.messageCount, 1);
  EXPECT_EQ(h.highestMessage, 1);
  EXPECT_EQ(h.nextUmsgid, 2);
  EXPECT_EQ(h.firstFrame, 256u);
  EXPECT_EQ(h.lastFrame, 256u);
  EXPECT_EQ(h.endOfData, 256u + 28 + len1);
  EXPECT_EQ(h.firstFree, 0u);
  ASSERT_EQ(Index().size(), 1u);
  EXPECT_EQ(Index()[0].frameOffset, 256u);
  EXPECT_EQ(Index()[0].umsgid, 1);
  EXPECT_EQ(Index()[0].hash, SquishNameHash("Sysop"));

  ASSERT_EQ(Post(*area, "All", "second one\r"), 0);
  sqd = Sqd();
  uint32_t second = 256 + 28 + len1;
  std::vector<uint8_t> want(sqd.begin(), sqd.begin() + 256);
  std::vector<uint8_t> f1 = ExpectedFrame(0, second, "Sysop", "first\r");
  std::vector<uint8_t> f2 = ExpectedFrame(256, 0, "All", "second one\r");
  want.insert(want.end(), f1.begin(), f1.end());
  want.insert(want.end(), f2.begin(), f2.end());
  EXPECT_EQ(sqd, want);
  h = DecodeHeader(sqd);
  EXPECT_EQ(h.messageCount, 2);
  EXPECT_EQ(h.highestMessage, 2);
  EXPECT_EQ(h.nextUmsgid, 3);
  EXPECT_EQ(h.firstFrame, 256u);
  EXPECT_EQ(h.lastFrame, second);
  EXPECT_EQ(h.endOfData, static_cast<uint32_t>(sqd.size()));
  ASSERT_EQ(Index().size(), 2u);
  EXPECT_EQ(Index()[1].frameOffset, second);
  EXPECT_EQ(Index()[1].umsgid, 2);
  EXPECT_EQ(Index()[1].hash, SquishNameHash("All"));
  // The new message is the current one.
  EXPECT_EQ(area->MessageNumber(), 2);
}

TEST_F(SquishSaveTest, TheTwoHundredFirstMessagePurgesTheOldestAndItsFrameIsReused) {
  for (int i = 1; i <= 201; ++i) ASSERT_EQ(Post(*area, "Sysop", "message text\r"), 0) << i;
  std::vector<uint8_t> sqd = Sqd();
  SquishBaseHeader h = DecodeHeader(sqd);
  EXPECT_EQ(h.messageCount, 200);
  EXPECT_EQ(h.highestMessage, 200);
  EXPECT_EQ(h.nextUmsgid, 202);
  EXPECT_EQ(h.firstFree, 256u);
  EXPECT_EQ(h.lastFree, 256u);
  SquishFrameHeader freed = FrameAt(sqd, 256);
  EXPECT_EQ(freed.frameType, 1);
  EXPECT_EQ(freed.nextFrame, 0u);
  EXPECT_EQ(freed.prevFrame, 0u);
  std::vector<SquishIndexEntry> index = Index();
  ASSERT_EQ(index.size(), 200u);
  EXPECT_EQ(index.front().umsgid, 2);
  EXPECT_EQ(index.back().umsgid, 201);
  EXPECT_EQ(h.firstFrame, index.front().frameOffset);
  EXPECT_EQ(tarvo::squish::MessageChain(sqd).size(), 200u);

  // Shorter than the free frame: it goes there, and the purge frees message 2.
  uint32_t end = h.endOfData;
  ASSERT_EQ(Post(*area, "Sysop", "short\r"), 0);
  sqd = Sqd();
  h = DecodeHeader(sqd);
  index = Index();
  EXPECT_EQ(index.back().frameOffset, 256u);
  EXPECT_EQ(index.back().umsgid, 202);
  EXPECT_EQ(h.endOfData, end);
  SquishFrameHeader reused = FrameAt(sqd, 256);
  EXPECT_EQ(reused.frameType, 0);
  EXPECT_EQ(reused.frameLength, 238u + 14);  // the frame keeps its length
  EXPECT_EQ(reused.messageLength, 238u + 7);
  EXPECT_EQ(h.lastFrame, 256u);
  EXPECT_EQ(h.firstFree, 256u + 28 + 238 + 14);
  EXPECT_EQ(tarvo::squish::MessageChain(sqd).size(), 200u);
}

TEST(SquishFreeFrameTest, SmallestStrictlyLargerFrameIsTaken) {
  TempDir dir;
  std::string base = dir.File("b");
  std::unique_ptr<SquishArea> area = SquishArea::New();
  area->AssignPath(base);
  ASSERT_EQ(area->CreateArea(0, 0), 0);
  ASSERT_EQ(area->OpenArea(), 0);
  // Message lengths 600, 400 and 300 (238 + text + NUL).
  ASSERT_EQ(Post(*area, "A", std::string(361, 'a')), 0);
  ASSERT_EQ(Post(*area, "B", std::string(161, 'b')), 0);
  ASSERT_EQ(Post(*area, "C", std::string(61, 'c')), 0);
  uint32_t frameA = 256;
  uint32_t frameB = 256 + 28 + 600;
  area->DeleteByUmsgid(1);
  area->DeleteByUmsgid(2);
  ASSERT_EQ(area->status(), 0);
  uint32_t end = DecodeHeader(ReadFileBytes(base + ".sqd")).endOfData;

  // 400 needed: the 400-byte frame is not taken, the 600-byte one is.
  ASSERT_EQ(Post(*area, "D", std::string(161, 'd')), 0);
  std::vector<SquishIndexEntry> index = ReadIndexFile(base + ".sqi");
  EXPECT_EQ(index.back().frameOffset, frameA);
  // Only the 400-byte frame is left: a 400-byte message is appended.
  ASSERT_EQ(Post(*area, "E", std::string(161, 'e')), 0);
  index = ReadIndexFile(base + ".sqi");
  EXPECT_EQ(index.back().frameOffset, end);
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  SquishBaseHeader h = DecodeHeader(sqd);
  EXPECT_EQ(h.firstFree, frameB);
  EXPECT_EQ(h.lastFree, frameB);
  EXPECT_EQ(h.endOfData, end + 28 + 400);
  EXPECT_EQ(tarvo::squish::MessageChain(sqd).size(), 3u);
}

TEST(SquishPurgeTest, MaximumAgainstSkipCount) {
  struct Case {
    int32_t maximum;
    int32_t skip;
    std::vector<int32_t> kept;
  } cases[] = {
      {0, 0, {1, 2, 3, 4}},
      {2, 2, {1, 2, 3, 4}},
      {2, 3, {1, 2, 3, 4}},
      {2, 0, {3, 4}},
      {2, 1, {1, 4}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string base = dir.File("b");
    std::unique_ptr<SquishArea> area = SquishArea::New();
    area->AssignPath(base);
    ASSERT_EQ(area->CreateArea(static_cast<uint16_t>(c.maximum), 0), 0);
    std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
    PutS32(sqd.data() + 12, c.skip);
    testing_support::WriteFileBytes(base + ".sqd", sqd);
    ASSERT_EQ(area->OpenArea(), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Post(*area, "x", "t\r"), 0);
    std::vector<int32_t> ids;
    for (const SquishIndexEntry& e : ReadIndexFile(base + ".sqi")) ids.push_back(e.umsgid);
    EXPECT_EQ(ids, c.kept) << c.maximum << " " << c.skip;
    EXPECT_EQ(tarvo::squish::MessageChain(ReadFileBytes(base + ".sqd")).size(), c.kept.size());
  }
}

TEST_F(SquishSaveTest, AFailedFrameWriteIsAnsweredAndLeavesTheBaseAsItWas) {
  ASSERT_EQ(Post(*area, "Sysop", "first\r"), 0);
  std::vector<uint8_t> before = Sqd();
  std::vector<uint8_t> indexBefore = ReadFileBytes(base + ".sqi");
  {
    testing_support::ScopedFileSizeLimit limit(before.size());
    EXPECT_EQ(Post(*area, "Sysop", "second\r"), 101);
  }
  EXPECT_EQ(Sqd(), before);
  EXPECT_EQ(ReadFileBytes(base + ".sqi"), indexBefore);
  // The next save goes where the failed one would have gone.
  ASSERT_EQ(Post(*area, "Sysop", "third\r"), 0);
  SquishBaseHeader h = DecodeHeader(Sqd());
  EXPECT_EQ(h.messageCount, 2);
  EXPECT_EQ(h.nextUmsgid, 3);
  EXPECT_EQ(Index()[1].frameOffset, before.size());
  EXPECT_EQ(tarvo::squish::MessageChain(Sqd()).size(), 2u);
}

TEST_F(SquishSaveTest, LockHeldElsewhereAnswersTheLocksCodeAndWritesNothing) {
  ASSERT_EQ(Post(*area, "Sysop", "first\r"), 0);
  std::unique_ptr<SquishArea> other = SquishArea::New();
  other->AssignPath(base);
  ASSERT_EQ(other->OpenArea(), 0);
  ASSERT_EQ(other->LockArea(), 0);
  std::vector<uint8_t> before = Sqd();
  int pauses = 0;
  static int* counter = nullptr;
  counter = &pauses;
  platform::SetDelayForTesting([](uint32_t) { ++*counter; });
  EXPECT_EQ(Post(*area, "Sysop", "second\r"), platform::kErrLockViolation);
  platform::SetDelayForTesting(nullptr);
  EXPECT_EQ(pauses, 150);
  EXPECT_EQ(Sqd(), before);
  other->UnlockArea();
  EXPECT_EQ(Post(*area, "Sysop", "second\r"), 0);
}

TEST_F(SquishSaveTest, LongNamesAreCutAndTextBeyondTheBufferIsDropped) {
  std::string to(40, 'T');
  area->BeginMessage();
  area->PutRecipient(to);
  area->PutSender(std::string(50, 'F'));
  area->PutSubject(std::string(80, 'S'));
  area->PutDateText("12-21-93");
  area->PutTimeText("10:17");
  area->MarkDirect(true);
  area->SetMessageKind(kKindNetmail);
  area->AppendText(std::string(34005, 'x'));
  ASSERT_EQ(area->SaveMessage(), 0);
  std::vector<uint8_t> sqd = Sqd();
  SquishFrameHeader f = FrameAt(sqd, 256);
  // No room was left for the NUL.
  EXPECT_EQ(f.messageLength, 238u + 34000);
  EXPECT_EQ(sqd.size(), 256u + 28 + 238 + 34000);
  EXPECT_EQ(GetFixed(sqd.data() + 256 + 28 + 40, 36), std::string(34, 'T'));
  EXPECT_EQ(GetFixed(sqd.data() + 256 + 28 + 4, 36), std::string(34, 'F'));
  EXPECT_EQ(GetFixed(sqd.data() + 256 + 28 + 76, 72), std::string(71, 'S'));
  EXPECT_EQ(GetU32(sqd.data() + 256 + 28), 0u);  // MarkDirect sets nothing
  EXPECT_EQ(Index()[0].hash, SquishNameHash(std::string(34, 'T')));
  area->GoToNumber(1);
  area->LoadHeader();
  EXPECT_EQ(area->RecipientName(), std::string(34, 'T'));
  EXPECT_EQ(area->DateText(), "12-21-93");
  EXPECT_EQ(area->TimeText(), "10:17:00");
}


// The header of a message being built answers what was put; once saved it
// answers the header as stored, as a reader of it would.
TEST_F(SquishSaveTest, ABuiltHeaderAnswersItsPutsThenTheStoredHeader) {
  area->BeginMessage();
  EXPECT_TRUE(area->TestNotScanned());
  area->PutSender(std::string(40, 'F'));
  area->PutDateText("12/21/93");
  area->PutTimeText("10:17");
  area->PutCost(5);
  area->PutNextReply(3);
  area->MarkDirect(true);
  EXPECT_EQ(area->SenderName(), std::string(34, 'F'));
  EXPECT_EQ(area->DateText(), "12/21/93");
  EXPECT_EQ(area->TimeText(), "10:17");
  EXPECT_EQ(area->CostValue(), 0);
  EXPECT_EQ(area->NextReplyNumber(), 0);
  EXPECT_FALSE(area->TestDirect());
  ASSERT_EQ(area->SaveMessage(), 0);
  EXPECT_EQ(area->DateText(), "12-21-93");
  EXPECT_EQ(area->TimeText(), "10:17:00");
  EXPECT_EQ(area->SenderName(), std::string(34, 'F'));
  EXPECT_TRUE(area->TestNotScanned());
}

}  // namespace
}  // namespace tarvo
