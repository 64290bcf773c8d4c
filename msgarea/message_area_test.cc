#include "msgarea/message_area.h"

#include <gtest/gtest.h>

#include "msgarea/area_factory.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "testing/msgdir_test_util.h"

namespace tarvo {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// The operations this base type supplies, seen through the *.MSG area,
// which keeps them all.
class MessageAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area->AssignPath(dir.path());
    ASSERT_EQ(0, area->OpenArea());
  }

  TempDir dir;
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
};

TEST_F(MessageAreaTest, AppendsShapeThePostedText) {
  area->BeginMessage();
  area->AppendText("");
  area->AppendText("ab");
  area->AppendLine("c");
  area->AppendLine("");
  area->AppendControlLine("\x01PID: Tarvo");
  ASSERT_EQ(0, area->SaveMessage());
  std::vector<uint8_t> stored = ReadFileBytes(dir.File("2.msg"));
  ASSERT_GE(stored.size(), msgdir::kHeaderSize);
  EXPECT_EQ(std::string(stored.begin() + msgdir::kHeaderSize, stored.end()),
            std::string("abc\r\r\x01PID: Tarvo\r") + '\0');
}

TEST_F(MessageAreaTest, LastOrdinalIsTheHighestMessage) {
  EXPECT_EQ(area->LastOrdinal(), 0);
  for (const char* name : {"1.MSG", "2.MSG", "5.MSG"}) {
    msgdir::WriteRawMessage(dir.File(name), msgdir::RawMessage());
  }
  ASSERT_EQ(0, area->OpenArea());
  EXPECT_EQ(area->LastOrdinal(), 5);
  EXPECT_EQ(area->MessageNumber(), 5);
}

// A composed message carries the attributes it was given, also where a
// fresh message of the format has one set: a Squish message starts as not
// scanned, and one composed without it is stored as scanned.
TEST(ComposeMessageTest, TheStoredMessageHasTheGivenAttributes) {
  TempDir dir;
  std::unique_ptr<MessageArea> area;
  ASSERT_TRUE(OpenOrCreateArea(area, "S" + dir.File("base")));
  for (bool notScanned : {false, true}) {
    SCOPED_TRACE(notScanned);
    Message m;
    m.sender = "Tarvo";
    m.subject = "Attributes";
    m.body = "text\r";
    m.attributes.Set(Attribute::kPrivate, true);
    m.attributes.Set(Attribute::kNotScanned, notScanned);
    area->ComposeMessage(m);
    ASSERT_EQ(0, area->SaveMessage());
    area->GoToNumber(area->HighestNumber());
    area->LoadHeader();
    EXPECT_EQ("Attributes", area->SubjectText());
    EXPECT_TRUE(area->TestPrivate());
    EXPECT_FALSE(area->TestLocal());
    EXPECT_EQ(notScanned, area->TestNotScanned());
  }
}

}  // namespace
}  // namespace tarvo
