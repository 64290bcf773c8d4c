// Two areas open in one program keep apart what each has loaded or is
// building: nothing one area does shows through another.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::TempDir;

uint16_t PostWithMsgId(MessageArea& area, const std::string& msgId) {
  area.BeginMessage();
  area.PutSender("Tarvo");
  area.PutSubject("Apart");
  area.PutDateText("12-21-93");
  area.PutTimeText("10:17:00");
  area.AppendControlLine("\x01MSGID: " + msgId);
  area.AppendLine("Text");
  return area.SaveMessage();
}

// JAM and *.MSG areas loaded in turn answer their own message's MSGID,
// whatever the other area loaded last. (Squish answers no MSGID.)
TEST(AreasApartTest, EachAreaAnswersTheControlLinesOfItsOwnLoadedMessage) {
  for (const char* letter : {"J", "F"}) {
    SCOPED_TRACE(letter);
    TempDir dir;
    std::unique_ptr<MessageArea> a, b;
    ASSERT_TRUE(OpenOrCreateArea(a, letter + dir.File("a/base")));
    ASSERT_TRUE(OpenOrCreateArea(b, letter + dir.File("b/base")));
    ASSERT_EQ(0, PostWithMsgId(*a, "2:1/1 0000aaaa"));
    ASSERT_EQ(0, PostWithMsgId(*b, "2:1/2 0000bbbb"));
    a->GoToNumber(a->HighestNumber());
    a->LoadHeader();
    b->GoToNumber(b->HighestNumber());
    b->LoadHeader();
    EXPECT_EQ("2:1/1 0000aaaa", a->MsgIdText());
    EXPECT_EQ("2:1/2 0000bbbb", b->MsgIdText());
  }
}

// A *.MSG message marked direct stays direct while another area starts a
// message of its own.
TEST(AreasApartTest, ADirectMarkSurvivesAnotherAreasNewMessage) {
  TempDir dir;
  std::unique_ptr<MessageArea> a, b;
  ASSERT_TRUE(OpenOrCreateArea(a, "F" + dir.File("a")));
  ASSERT_TRUE(OpenOrCreateArea(b, "F" + dir.File("b")));
  a->BeginMessage();
  a->MarkDirect(true);
  b->BeginMessage();
  EXPECT_TRUE(a->TestDirect());
  EXPECT_FALSE(b->TestDirect());
}

}  // namespace
}  // namespace tarvo
