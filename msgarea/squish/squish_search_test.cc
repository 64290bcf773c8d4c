#include <gtest/gtest.h>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using tarvo::squish::Post;
using tarvo::squish::ReadIndexFile;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Finds every match in order.
std::vector<int32_t> FindAll(MessageArea& area, const std::string& n1, const std::string& n2) {
  std::vector<int32_t> ids;
  area.FindAddressedTo(n1, n2);
  while (area.FindSucceeded() && ids.size() < 20) {
    ids.push_back(area.MessageNumber());
    area.FindNextAddressed();
  }
  return ids;
}

TEST(SquishSearchTest, HashesPreselectAndTheNameDecides) {
  TempDir dir;
  std::string base = dir.File("b");
  auto area = tarvo::squish::OpenBase(base);
  ASSERT_TRUE(area);
  // "Sysop" and "Sysoo" differ: the second gets Sysop's hash written into the
  // index by hand, as a colliding name would.
  ASSERT_EQ(Post(*area, "Sysop", "1\r"), 0);
  ASSERT_EQ(Post(*area, "Sysoo", "2\r"), 0);
  ASSERT_EQ(Post(*area, "SYSOP", "3\r"), 0);
  ASSERT_EQ(Post(*area, "Other", "4\r"), 0);
  ASSERT_EQ(Post(*area, "sysop", "5\r"), 0);
  std::vector<SquishIndexEntry> index = ReadIndexFile(base + ".sqi");
  index[1].hash = SquishNameHash("Sysop");
  tarvo::squish::WriteIndexFile(base + ".sqi", index);

  EXPECT_EQ(FindAll(*area, "SYSOP", ""), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(FindAll(*area, "nobody", "Other"), (std::vector<int32_t>{4}));
  EXPECT_TRUE(FindAll(*area, "nobody", "nobody either").empty());

  // Received: rewritten with hash 0 and no longer found.
  area->FindAddressedTo("sysop", "");
  ASSERT_EQ(area->MessageNumber(), 1);
  area->MarkReceived(true);
  area->RewriteHeader();
  EXPECT_EQ(static_cast<SquishArea&>(*area).status(), 0);
  index = ReadIndexFile(base + ".sqi");
  EXPECT_EQ(index[0].hash, 0u);
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  EXPECT_EQ(GetU32(sqd.data() + index[0].frameOffset + 28), 0x104u);
  EXPECT_EQ(FindAll(*area, "SYSOP", ""), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(tarvo::squish::MessageChain(sqd).size(), 5u);

  // Unmarked again: the hash comes back.
  area->GoToNumber(1);
  area->LoadHeader();
  area->MarkReceived(false);
  area->RewriteHeader();
  EXPECT_EQ(ReadIndexFile(base + ".sqi")[0].hash, SquishNameHash("Sysop"));
}

TEST(SquishSearchTest, DeleteCurrentJoinsTheChainAndFreesTheFrame) {
  TempDir dir;
  std::string base = dir.File("b");
  auto area = tarvo::squish::OpenBase(base);
  ASSERT_TRUE(area);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Post(*area, "Sysop", "text\r"), 0);
  std::vector<SquishIndexEntry> before = ReadIndexFile(base + ".sqi");
  area->GoToNumber(2);
  area->LoadHeader();
  area->DeleteCurrent();
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  SquishBaseHeader h = tarvo::squish::DecodeHeader(sqd);
  EXPECT_EQ(h.messageCount, 2);
  EXPECT_EQ(h.highestMessage, 2);
  EXPECT_EQ(h.firstFree, before[1].frameOffset);
  EXPECT_EQ(tarvo::squish::MessageChain(sqd),
            (std::vector<uint32_t>{before[0].frameOffset, before[2].frameOffset}));
  std::vector<SquishIndexEntry> after = ReadIndexFile(base + ".sqi");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].umsgid, 3);
  EXPECT_EQ(tarvo::squish::FrameAt(sqd, before[1].frameOffset).frameType, 1);
  // Deleting the last and then the first message moves the chain ends.
  area->GoToNumber(3);
  area->LoadHeader();
  area->DeleteCurrent();
  area->GoToNumber(1);
  area->LoadHeader();
  area->DeleteCurrent();
  sqd = ReadFileBytes(base + ".sqd");
  h = tarvo::squish::DecodeHeader(sqd);
  EXPECT_EQ(h.messageCount, 0);
  EXPECT_EQ(h.firstFrame, 0u);
  EXPECT_EQ(h.lastFrame, 0u);
  EXPECT_EQ(h.lastFree, before[0].frameOffset);
  EXPECT_TRUE(ReadIndexFile(base + ".sqi").empty());
}

// A rewrite writes what the message changed and leaves every other byte of
// the header another program wrote: a name that fills its field, text
// behind a NUL, the dates, the other reply ids and the unique id.
TEST(SquishRewriteTest, TheHeaderOfAnotherProgramKeepsWhatWasNotChanged) {
  TempDir dir;
  const std::string base = dir.File("b");
  const uint32_t frame = tarvo::squish::BuildBase(base, {{4, "Sysop", "", std::string(1, '\0')}})[0];
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  uint8_t* xmsg = sqd.data() + frame + 28;
  for (size_t i = 0; i < kSquishXmsgSize; ++i) xmsg[i] = static_cast<uint8_t>(0x21 + i % 90);
  PutU32(xmsg + kXmAttributes, 0x00020101);  // local, private, a bit of its own
  PutFixed(xmsg + kXmTo, kXmNameSize, "Sysop");
  PutSquishDate(xmsg + kXmDateWritten, 0x1B955220);
  const std::vector<uint8_t> before(xmsg, xmsg + kSquishXmsgSize);
  testing_support::WriteFileBytes(base + ".sqd", sqd);

  auto area = tarvo::squish::OpenExisting(base);
  area->GoToNumber(4);
  area->LoadHeader();
  EXPECT_EQ(area->SenderName().size(), 35u);
  EXPECT_EQ(area->DateText(), "12-21-93");
  EXPECT_TRUE(area->TestLocal());
  area->MarkSent(true);
  area->PutCost(9);
  area->RewriteHeader();
  ASSERT_EQ(area->status(), 0);
  std::vector<uint8_t> want = before;
  PutU32(want.data() + kXmAttributes, 0x00020109);
  sqd = ReadFileBytes(base + ".sqd");
  EXPECT_EQ(std::vector<uint8_t>(sqd.begin() + frame + 28, sqd.begin() + frame + 28 + kSquishXmsgSize), want);

  area->LoadHeader();
  area->PutRecipient("All");
  area->RewriteHeader();
  PutFixed(want.data() + kXmTo, kXmNameSize, "All");
  sqd = ReadFileBytes(base + ".sqd");
  EXPECT_EQ(std::vector<uint8_t>(sqd.begin() + frame + 28, sqd.begin() + frame + 28 + kSquishXmsgSize), want);
  EXPECT_EQ(ReadIndexFile(base + ".sqi")[0].hash, SquishNameHash("All"));
}

TEST(SquishLastReadTest, NumbersBeyondTheFileReadAsZeroAndExtendIt) {
  TempDir dir;
  std::string base = dir.File("b");
  auto area = tarvo::squish::OpenBase(base);
  ASSERT_TRUE(area);
  testing_support::WriteFileBytes(base + ".sql", {7, 0, 0, 0, 8, 0, 0, 0});
  EXPECT_EQ(area->LastReadFor(1), 8);
  EXPECT_EQ(area->LastReadFor(2), 0);
  EXPECT_EQ(area->LastReadFor(-1), 0);
  area->StoreLastRead(2, 99);
  EXPECT_EQ(ReadFileBytes(base + ".sql"),
            (std::vector<uint8_t>{7, 0, 0, 0, 8, 0, 0, 0, 99, 0, 0, 0}));
  area->StoreLastRead(4, -2);
  EXPECT_EQ(ReadFileBytes(base + ".sql").size(), 20u);
  EXPECT_EQ(area->LastReadFor(3), 0);
  EXPECT_EQ(area->LastReadFor(4), -2);
  area->StoreLastRead(-1, 5);
  EXPECT_EQ(ReadFileBytes(base + ".sql").size(), 20u);
}

}  // namespace
}  // namespace tarvo
