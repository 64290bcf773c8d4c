// Bases damaged by hand: every operation stops cleanly, answers or records
// an error, and writes nothing on the word of a frame that does not hold up.
#include <gtest/gtest.h>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using tarvo::squish::BuildBase;
using tarvo::squish::DecodeHeader;
using tarvo::squish::EncodeHeader;
using tarvo::squish::HandMessage;
using tarvo::squish::OpenExisting;
using tarvo::squish::Post;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::vector<HandMessage> ThreeMessages() {
  return {{1, "Sysop", "", std::string("one\r") + '\0'},
          {2, "Sysop", "", std::string("two\r") + '\0'},
          {3, "Sysop", "", std::string("three\r") + '\0'}};
}

void Patch32(const std::string& file, uint32_t at, uint32_t value) {
  std::vector<uint8_t> bytes = ReadFileBytes(file);
  PutU32(bytes.data() + at, value);
  WriteFileBytes(file, bytes);
}

struct Snapshot {
  explicit Snapshot(const std::string& base)
      : sqd(ReadFileBytes(base + ".sqd")), sqi(ReadFileBytes(base + ".sqi")) {}
  bool operator==(const Snapshot&) const = default;
  std::vector<uint8_t> sqd;
  std::vector<uint8_t> sqi;
};

// Each damage, then a read of every message, a save and a delete of the
// damaged one: none may crash or hang, and the base stays as it was.
TEST(SquishDamageTest, DamagedFramesStopReadsSavesAndDeletes) {
  struct Case {
    const char* what;
    uint32_t frame;  // which message's frame (0-based) is damaged
    uint32_t field;  // offset in the frame header
    uint32_t value;
  } cases[] = {
      // (The last frame's forward link past the end is what a save cut
      // short leaves: the next lock clears it, see
      // SquishPowerCut.NextLockMendsALinkToTheEndOfData.)
      {"previous offset past the end", 2, 8, 0x7FFFFFF0},
      {"frame length below message length", 2, 12, 10},
      {"bad frame id", 2, 0, 0x12345678},
      {"frame that points at itself", 2, 8, 0},  // value set below
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string base = dir.File("b");
    std::vector<uint32_t> frames = BuildBase(base, ThreeMessages());
    uint32_t value = c.value == 0 ? frames[c.frame] : c.value;
    Patch32(base + ".sqd", frames[c.frame] + c.field, value);
    Snapshot before(base);
    auto area = OpenExisting(base);
    ASSERT_TRUE(area) << c.what;
    area->GoToNumber(3);
    area->LoadHeader();
    area->RewindText();
    EXPECT_EQ(area->RecipientName(), "") << c.what;
    EXPECT_EQ(area->ReadTextLine(79), "") << c.what;
    EXPECT_TRUE(area->TextExhausted());
    EXPECT_NE(area->status(), 0) << c.what;
    EXPECT_EQ(Post(*area, "Sysop", "new\r"), kSqErrDamaged) << c.what;
    area->DeleteByUmsgid(3);
    EXPECT_EQ(area->status(), kSqErrDamaged) << c.what;
    area->GoToNumber(3);
    area->LoadHeader();
    area->MarkReceived(true);
    area->RewriteHeader();
    EXPECT_EQ(Snapshot(base), before) << c.what;
    // The sound messages still read.
    area->GoToNumber(1);
    area->LoadHeader();
    area->RewindText();
    EXPECT_EQ(area->ReadTextLine(79), "one") << c.what;
  }
}

TEST(SquishDamageTest, IndexEntriesOutsideTheFile) {
  TempDir dir;
  std::string base = dir.File("b");
  BuildBase(base, ThreeMessages());
  std::vector<SquishIndexEntry> index = tarvo::squish::ReadIndexFile(base + ".sqi");
  index[0].frameOffset = 0x40000000;
  index[1].frameOffset = 3;  // inside the base header
  tarvo::squish::WriteIndexFile(base + ".sqi", index);
  Snapshot before(base);
  auto area = OpenExisting(base);
  ASSERT_TRUE(area);
  // A search over them finds the sound one only, a delete changes nothing.
  area->FindAddressedTo("sysop", "");
  EXPECT_EQ(area->MessageNumber(), 3);
  area->DeleteByUmsgid(1);
  area->DeleteByUmsgid(2);
  EXPECT_EQ(Snapshot(base), before);
}

TEST(SquishDamageTest, ANegativeCountTakesNoMessage) {
  TempDir dir;
  std::string base = dir.File("b");
  BuildBase(base, ThreeMessages());
  Patch32(base + ".sqd", 4, static_cast<uint32_t>(-1));
  Snapshot before(base);
  auto area = OpenExisting(base);
  ASSERT_TRUE(area);
  area->GoToNumber(1);
  EXPECT_FALSE(area->PositionValid());
  EXPECT_EQ(Post(*area, "Sysop", "x\r"), kSqErrDamaged);
  area->DeleteByUmsgid(1);
  EXPECT_EQ(Snapshot(base), before);
}

// An index shorter than the count is what a delete leaves when it stops
// after cutting the index and before the header: the index holds what the
// change meant, so the next change brings the header and chain to it. The
// frame no entry names stays where it is, unused.
TEST(SquishDamageTest, AnIndexShorterThanTheCountIsTakenAsItStands) {
  TempDir dir;
  std::string base = dir.File("b");
  std::vector<uint32_t> offsets = BuildBase(base, ThreeMessages());
  std::vector<uint8_t> sqi = ReadFileBytes(base + ".sqi");
  sqi.resize(2 * 12);
  WriteFileBytes(base + ".sqi", sqi);
  auto area = OpenExisting(base);
  ASSERT_TRUE(area);
  EXPECT_EQ(tarvo::squish::ReadMessages(base).size(), 2u);
  EXPECT_EQ(Post(*area, "Sysop", "four\r"), 0);
  EXPECT_EQ(tarvo::squish::CheckBase(base, true), "");
  std::vector<tarvo::squish::StoredMessage> now = tarvo::squish::ReadMessages(base);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0].text, "one\r");
  EXPECT_EQ(now[1].text, "two\r");
  EXPECT_EQ(now[2].text, "four\r");
  EXPECT_EQ(now[2].id, 4);
  // The third frame is left alone and the new one does not overlap it.
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  EXPECT_EQ(tarvo::squish::FrameAt(sqd, offsets[2]).frameType, 0);
  EXPECT_GT(tarvo::squish::ReadIndexFile(base + ".sqi")[2].frameOffset, offsets[2]);
}

TEST(SquishDamageTest, LoopingChainsEndTheWalk) {
  TempDir dir;
  std::string base = dir.File("b");
  std::vector<uint32_t> frames = BuildBase(base, ThreeMessages());
  // Messages 1 and 2 become free frames too small for the new message,
  // chained in a loop; message 3 stays.
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  for (int i = 0; i < 2; ++i) {
    PutU32(sqd.data() + frames[i] + 4, frames[1 - i]);
    PutU32(sqd.data() + frames[i] + 8, frames[1 - i]);
    PutU16(sqd.data() + frames[i] + 24, 1);
  }
  PutU32(sqd.data() + frames[2] + 8, 0);
  SquishBaseHeader h = DecodeHeader(sqd);
  h.firstFrame = frames[2];
  h.firstFree = frames[0];
  h.lastFree = frames[1];
  h.messageCount = h.highestMessage = 1;
  std::vector<uint8_t> head = EncodeHeader(h);
  std::copy(head.begin(), head.end(), sqd.begin());
  WriteFileBytes(base + ".sqd", sqd);
  tarvo::squish::WriteIndexFile(base + ".sqi", {{frames[2], 3, SquishNameHash("Sysop")}});

  auto area = OpenExisting(base);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", std::string(100, 'x')), 0);
  std::vector<SquishIndexEntry> index = tarvo::squish::ReadIndexFile(base + ".sqi");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[1].frameOffset, h.endOfData);
  std::vector<uint8_t> now = ReadFileBytes(base + ".sqd");
  EXPECT_EQ(tarvo::squish::MessageChain(now).size(), 2u);
}

TEST(SquishDamageTest, TheFreeWalkStopsAfter500Frames) {
  TempDir dir;
  std::string base = dir.File("b");
  SquishBaseHeader h;
  std::vector<uint8_t> sqd = EncodeHeader(h);
  std::vector<uint32_t> frames;
  for (int i = 0; i < 501; ++i) {
    SquishFrameHeader f;
    f.id = kSquishFrameId;
    f.frameType = 1;
    f.frameLength = i == 500 ? 1000 : 10;  // only the 501st is large enough
    f.prevFrame = frames.empty() ? 0 : frames.back();
    uint32_t at = tarvo::squish::AppendFrame(sqd, f, {});
    if (!frames.empty()) PutU32(sqd.data() + frames.back() + 4, at);
    frames.push_back(at);
  }
  h.firstFree = frames.front();
  h.lastFree = frames.back();
  h.endOfData = static_cast<uint32_t>(sqd.size());
  std::vector<uint8_t> head = EncodeHeader(h);
  std::copy(head.begin(), head.end(), sqd.begin());
  WriteFileBytes(base + ".sqd", sqd);
  WriteFileBytes(base + ".sqi", {});
  auto area = OpenExisting(base);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "Sysop", "x\r"), 0);
  EXPECT_EQ(tarvo::squish::ReadIndexFile(base + ".sqi")[0].frameOffset, h.endOfData);
  EXPECT_EQ(DecodeHeader(ReadFileBytes(base + ".sqd")).lastFree, frames.back());
}

// A base takes messages past 5,200 (once the limit of an index held in a
// fixed table) until the header can number no more. The last unique id
// the header's next-id field can follow is INT32_MAX - 1; after it every
// save answers 1003 and writes nothing, deletes or not (ids never return).
TEST(SquishDamageTest, TheBaseTakesMessagesUntilItsUniqueIdsRunOut) {
  TempDir dir;
  std::string base = dir.File("b");
  std::vector<HandMessage> messages;
  for (int i = 1; i <= 5200; ++i) messages.push_back({i, "x", "", std::string(1, '\0')});
  BuildBase(base, messages);
  auto area = OpenExisting(base);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "x", "t\r"), 0);
  EXPECT_EQ(DecodeHeader(ReadFileBytes(base + ".sqd")).messageCount, 5201);
  EXPECT_EQ(ReadFileBytes(base + ".sqi").size(), 5201u * 12);

  std::string last = dir.File("last");
  BuildBase(last, {{INT32_MAX - 3, "x", "", std::string("old\r") + '\0'},
                   {INT32_MAX - 2, "x", "", std::string("older\r") + '\0'}});
  area = OpenExisting(last);
  ASSERT_TRUE(area);
  ASSERT_EQ(Post(*area, "x", "t\r"), 0);
  EXPECT_EQ(area->HighestNumber(), INT32_MAX - 1);
  Snapshot full(last);
  EXPECT_EQ(Post(*area, "x", "t\r"), kSqErrBaseFull);
  EXPECT_EQ(Snapshot(last), full);
  area->ClearStatus();
  area->DeleteByUmsgid(INT32_MAX - 3);
  ASSERT_EQ(area->status(), 0);
  Snapshot deleted(last);
  EXPECT_EQ(Post(*area, "x", "t\r"), kSqErrBaseFull);
  EXPECT_EQ(Snapshot(last), deleted);
  std::vector<int32_t> ids;
  for (const auto& m : tarvo::squish::ReadMessages(last)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{INT32_MAX - 2, INT32_MAX - 1}));
}

}  // namespace
}  // namespace tarvo
