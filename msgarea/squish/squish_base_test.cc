#include <gtest/gtest.h>

#include "common/text.h"
#include "msgarea/area_factory.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::FileExistsExactly;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::vector<uint8_t> FreshHeader(const std::string& baseName, int32_t maxMessages,
                                 uint16_t keepDays) {
  SquishBaseHeader h;
  h.baseName = baseName.substr(0, 77);
  h.maxMessages = maxMessages;
  h.keepDays = keepDays;
  return tarvo::squish::EncodeHeader(h);
}

TEST(SquishBaseTest, FactoryCreatesAFreshBaseByteForByte) {
  TempDir dir;
  std::string base = dir.path() + "/mail/NLCHANGE";
  std::unique_ptr<MessageArea> area;
  ASSERT_TRUE(OpenOrCreateArea(area, "s" + base));
  // New files get a lower-case last component; the directory is made as written.
  EXPECT_EQ(ReadFileBytes(dir.path() + "/mail/nlchange.sqd"), FreshHeader(base, 200, 10));
  EXPECT_TRUE(FileExistsExactly(dir.path() + "/mail/nlchange.sqi"));
  EXPECT_TRUE(FileExistsExactly(dir.path() + "/mail/nlchange.sql"));
  EXPECT_TRUE(ReadFileBytes(dir.path() + "/mail/nlchange.sqi").empty());
  EXPECT_TRUE(ReadFileBytes(dir.path() + "/mail/nlchange.sql").empty());
  EXPECT_EQ(area->ActiveCount(), 0);
  EXPECT_EQ(area->HighestNumber(), 0);
  area->GoToNumber(1);
  EXPECT_FALSE(area->PositionValid());
}

TEST(SquishBaseTest, AssignPathExpandsAndCutsTheNameAtItsFirstDot) {
  TempDir dir;
  testing_support::ScopedCurrentDir cwd(dir.path());
  struct Case {
    std::string given;
    std::string baseName;  // relative to the temporary directory
  } cases[] = {
      {dir.path() + "/NETMAIL.SQD", "/NETMAIL"},
      {"sub/../echo", "/echo"},
      {"areas.d/local", "/areas.d/local"},
      {".mail/net.old.sqd", "/.mail/net"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SquishArea> area = SquishArea::New();
    area->AssignPath(c.given);
    ASSERT_EQ(area->CreateArea(0, 0), 0) << c.given;
    std::string expect = dir.path() + c.baseName;
    std::string file = expect.substr(0, expect.rfind('/') + 1) +
                       LowerText(expect.substr(expect.rfind('/') + 1)) + ".sqd";
    EXPECT_EQ(tarvo::squish::DecodeHeader(ReadFileBytes(file)).baseName, expect) << c.given;
  }
}

TEST(SquishBaseTest, CreateOverExistingBaseKeepsEverythingAfterTheHeader) {
  TempDir dir;
  std::string base = dir.path() + "/Echo";
  std::vector<uint8_t> sqd(300, 0xAA);
  WriteFileBytes(dir.path() + "/ECHO.SQD", sqd);
  WriteFileBytes(dir.path() + "/ECHO.SQI", {1, 2, 3});
  std::unique_ptr<SquishArea> area = SquishArea::New();
  area->AssignPath(base);
  EXPECT_TRUE(area->AreaExists());
  EXPECT_EQ(area->CreateArea(50, 5), 0);
  // Existing files are used under their own names.
  std::vector<uint8_t> after = ReadFileBytes(dir.path() + "/ECHO.SQD");
  ASSERT_EQ(after.size(), 300u);
  std::vector<uint8_t> head(after.begin(), after.begin() + 256);
  EXPECT_EQ(head, FreshHeader(base, 50, 5));
  EXPECT_EQ(after[256], 0xAA);
  EXPECT_EQ(ReadFileBytes(dir.path() + "/ECHO.SQI"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(FileExistsExactly(dir.path() + "/echo.sqd"));
  // While the base is open nothing is created over it.
  ASSERT_EQ(area->OpenArea(), 0);
  EXPECT_EQ(area->CreateArea(50, 5), kSqErrDataOpen);
}

// The factory creates a base it found missing; another program may have
// created it, and posted into it, in between.
TEST(SquishBaseTest, CreateOverABaseThatOpensLeavesItAsItIs) {
  TempDir dir;
  std::string base = dir.File("echo");
  {
    std::unique_ptr<MessageArea> first = tarvo::squish::OpenBase(base);
    ASSERT_TRUE(first);
    for (const char* text : {"one\r", "two\r"}) ASSERT_EQ(tarvo::squish::Post(*first, "All", text), 0);
  }
  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  std::vector<uint8_t> sqi = ReadFileBytes(base + ".sqi");
  std::unique_ptr<SquishArea> late = SquishArea::New();
  late->AssignPath(base);
  EXPECT_EQ(late->CreateArea(200, 10), 0);
  EXPECT_EQ(ReadFileBytes(base + ".sqd"), sqd);
  EXPECT_EQ(ReadFileBytes(base + ".sqi"), sqi);
  ASSERT_EQ(late->OpenArea(), 0);
  ASSERT_EQ(tarvo::squish::Post(*late, "All", "three\r"), 0);
  EXPECT_EQ(tarvo::squish::ReadMessages(base).size(), 3u);
}

// A data file whose header cannot be read tells nothing about it: it may
// be a full base, and it is not given a fresh header.
TEST(SquishBaseTest, CreateOverADataFileThatCannotBeReadLeavesItAndFails) {
  TempDir dir;
  std::string base = dir.File("echo");
  {
    std::unique_ptr<MessageArea> first = tarvo::squish::OpenBase(base);
    ASSERT_TRUE(first);
    ASSERT_EQ(tarvo::squish::Post(*first, "All", "one\r"), 0);
  }
  const std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  std::unique_ptr<SquishArea> late = SquishArea::New();
  late->AssignPath(base);
  platform::fault::Plan plan;
  plan.ops = platform::fault::Bit(platform::fault::Op::kRead);
  plan.at = 1;
  plan.action = platform::fault::Action::kFail;
  plan.error = 30;  // read fault
  uint16_t code = 0;
  {
    platform::fault::ScopedPlan failing(plan);
    code = late->CreateArea(200, 10);
  }
  EXPECT_EQ(code, 30);
  EXPECT_EQ(ReadFileBytes(base + ".sqd"), sqd);
  EXPECT_EQ(tarvo::squish::ReadMessages(base).size(), 1u);
}

TEST(SquishBaseTest, HeaderLengthFieldOnOpen) {
  struct Case {
    uint16_t headerLength;
    uint16_t result;
  } cases[] = {{0, 0}, {256, 0}, {356, 0}, {357, kSqErrHeaderLength}, {65535, kSqErrHeaderLength}};
  for (const Case& c : cases) {
    TempDir dir;
    SquishBaseHeader h;
    h.headerLength = c.headerLength;
    std::vector<uint8_t> sqd = tarvo::squish::EncodeHeader(h);
    sqd.resize(356, 0);
    WriteFileBytes(dir.File("b.sqd"), sqd);
    WriteFileBytes(dir.File("b.sqi"), {});
    std::unique_ptr<SquishArea> area = SquishArea::New();
    area->AssignPath(dir.File("b"));
    EXPECT_EQ(area->OpenArea(), c.result) << c.headerLength;
    if (c.result == 0) {
      EXPECT_EQ(area->headerLength, c.headerLength == 0 ? 256 : c.headerLength);
    } else {
      // An unusable base takes no message.
      EXPECT_NE(tarvo::squish::Post(*area, "Sysop", "x"), 0);
      EXPECT_EQ(ReadFileBytes(dir.File("b.sqd")), sqd);
    }
  }
}

// A data file without its index is a base being created: it is waited for
// (here without the pauses), then given up on.
TEST(SquishBaseTest, MissingIndexFileAnswers100) {
  static int pauses = 0;
  platform::SetDelayForTesting([](uint32_t) { ++pauses; });
  TempDir dir;
  WriteFileBytes(dir.File("b.sqd"), tarvo::squish::EncodeHeader({}));
  std::unique_ptr<SquishArea> area = SquishArea::New();
  area->AssignPath(dir.File("b"));
  EXPECT_EQ(area->OpenArea(), kSqErrIndexOpen);
  platform::SetDelayForTesting(nullptr);
  EXPECT_EQ(pauses, 20);
}

// Inside, the area's own failures are no system number (a lock that failed
// is no access denied, a missing index no read past the end); at the face
// each leaves as the number callers have always seen, and every other code
// passes as it came.
TEST(SquishBaseTest, OwnCodesStayApartInsideAndLeaveAsTheirNumbers) {
  const std::pair<uint16_t, uint16_t> codes[] = {
      {squish::kLockFailed, 5},   {squish::kIndexOpen, 100},     {squish::kDataOpen, 176},
      {squish::kIndexSeek, 300},  {squish::kNoIndex, 999},       {squish::kHeaderLength, 1001},
      {squish::kDamaged, 1002},   {squish::kBaseFull, 1003},
  };
  for (const auto& [own, face] : codes) {
    EXPECT_FALSE(platform::IsLayerError(own)) << own;
    EXPECT_GE(own, squish::kOwnCodes) << own;
    EXPECT_EQ(squish::FaceCode(own), face) << own;
  }
  for (uint32_t code = 0; code < squish::kOwnCodes; ++code) {
    ASSERT_EQ(squish::FaceCode(static_cast<uint16_t>(code)), code);
  }
}

TEST(SquishBaseTest, UnlockLeavesExactlyTheValidIndexEntries) {
  TempDir dir;
  std::string base = dir.File("b");
  auto area = tarvo::squish::OpenBase(base);
  ASSERT_TRUE(area);
  // Records after the counted ones are stale leftovers of another program.
  std::vector<SquishIndexEntry> stale(3, SquishIndexEntry{999, 7, 7});
  tarvo::squish::WriteIndexFile(dir.File("b.sqi"), stale);
  ASSERT_EQ(tarvo::squish::Post(*area, "Sysop", "one\r"), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("b.sqi")).size(), 12u);
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// Two bases open in one program, one with the standard lengths, one with a
// 300-byte header and 32-byte frame headers: each is read and written with
// its own.
TEST(SquishBaseTest, TwoBasesKeepTheirOwnHeaderLengths) {
  TempDir dir;
  std::string plain = dir.File("plain");
  std::string wide = dir.File("wide");
  SquishBaseHeader h;
  h.headerLength = 300;
  h.frameHeaderLength = 32;
  h.endOfData = 300;
  std::vector<uint8_t> sqd = tarvo::squish::EncodeHeader(h);
  sqd.resize(300, 0);
  WriteFileBytes(wide + ".sqd", sqd);
  WriteFileBytes(wide + ".sqi", {});

  auto a = tarvo::squish::OpenBase(plain);
  std::unique_ptr<SquishArea> b = tarvo::squish::OpenExisting(wide);
  ASSERT_TRUE(a && b);
  auto c = tarvo::squish::OpenBase(plain);  // opened after the wide one
  ASSERT_TRUE(c);
  EXPECT_EQ(b->headerLength, 300);
  EXPECT_EQ(b->frameHeaderLength, 32);
  ASSERT_EQ(tarvo::squish::Post(*b, "Sysop", "wide one\r"), 0);
  ASSERT_EQ(tarvo::squish::Post(*a, "Sysop", "plain one\r"), 0);
  ASSERT_EQ(tarvo::squish::Post(*b, "Sysop", "wide two\r"), 0);
  ASSERT_EQ(tarvo::squish::Post(*c, "Sysop", "plain two\r"), 0);
  // Read through the wide base's own object after the plain one was used.
  b->GoToNumber(1);
  b->LoadHeader();
  b->RewindText();
  EXPECT_EQ(b->RecipientName(), "Sysop");
  EXPECT_EQ(b->ReadTextLine(79), "wide one");

  sqd = ReadFileBytes(wide + ".sqd");
  SquishBaseHeader after = tarvo::squish::DecodeHeader(sqd);
  EXPECT_EQ(after.headerLength, 300);
  EXPECT_EQ(after.firstFrame, 300u);
  // The message header follows the 32-byte frame header.
  EXPECT_EQ(DecodeXmsg(sqd.data() + 300 + 32).to, "Sysop");
  EXPECT_EQ(after.endOfData, static_cast<uint32_t>(sqd.size()));
  EXPECT_EQ(tarvo::squish::CheckBase(plain, true), "");
  std::vector<tarvo::squish::StoredMessage> w = tarvo::squish::ReadMessages(wide);
  std::vector<tarvo::squish::StoredMessage> p = tarvo::squish::ReadMessages(plain);
  ASSERT_EQ(w.size(), 2u);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(w[0].text + w[1].text, "wide one\rwide two\r");
  EXPECT_EQ(p[0].text + p[1].text, "plain one\rplain two\r");
}

}  // namespace
}  // namespace tarvo
