#include <gtest/gtest.h>

#include "common/file_services.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "testing/msgdir_test_util.h"

namespace tarvo {
namespace msgdir {
namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

const std::string kA(1, '\x01');

class MsgDirWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area->AssignPath(dir.path());
    ASSERT_EQ(0, area->OpenArea());
  }
  // The text of the stored message n, after the header.
  std::string StoredText(int n) {
    std::vector<uint8_t> bytes = ReadFileBytes(dir.File(std::to_string(n) + ".msg"));
    if (bytes.size() < kHeaderSize) return "<short>";
    return std::string(bytes.begin() + kHeaderSize, bytes.end());
  }

  TempDir dir;
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
};

TEST_F(MsgDirWriteTest, HeaderFieldsAndTextAsStored) {
  area->BeginMessage();
  area->SetMessageKind(kKindNetmail);
  area->MarkLocal(true);
  area->PutOrigAddress({2, 250, 100, 0});
  area->AppendLine("Early text");
  area->PutDestAddress({2, 250, 101, 7});
  area->PutSender(std::string(40, 'F'));
  area->PutRecipient("Sysop");
  area->PutSubject(std::string(80, 'S'));
  area->PutDateText("12-21-93");
  area->PutTimeText("10:17");
  area->PutCost(0x0305);
  area->PutReplyTo(0x12345);
  area->PutFirstReply(7);
  area->AppendText("Body");
  ASSERT_EQ(0, area->SaveMessage());
  // The first message of an empty directory is 2: 1.msg is the tossers'.
  EXPECT_EQ(2, area->MessageNumber());
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(dir.path()));

  std::vector<uint8_t> want(kHeaderSize, 0);
  PutFixed(&want[0], 36, std::string(35, 'F'));
  PutFixed(&want[36], 36, "Sysop");
  PutFixed(&want[72], 72, std::string(71, 'S'));
  PutFixed(&want[144], 20, "21 Dec 93  10:17:00");
  PutU16(&want[166], 101);
  PutU16(&want[168], 100);
  PutU16(&want[170], 0x0305);
  PutU16(&want[172], 250);
  PutU16(&want[174], 250);
  PutU16(&want[176], 2);
  PutU16(&want[178], 2);
  PutU16(&want[180], 7);
  PutU16(&want[182], 0);
  PutU16(&want[184], 0x2345);
  PutU16(&want[186], 0x0100);
  PutU16(&want[188], 7);
  std::string text = "Early text\r" + kA + "TOPT 7\r" + kA + "INTL 2:250/101 2:250/100\rBody";
  text.push_back('\0');
  want.insert(want.end(), text.begin(), text.end());
  EXPECT_EQ(want, ReadFileBytes(dir.File("2.msg")));
}

TEST_F(MsgDirWriteTest, AddressLinesStartTheirOwnLine) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"", "\x01TOPT 3\r"},
      {"abc", "abc\r\x01TOPT 3\r"},
      {"abc\r", "abc\r\x01TOPT 3\r"},
  };
  int n = kFirstNewNumber - 1;
  for (const Case& c : cases) {
    area->BeginMessage();
    area->SetMessageKind(kKindNetmail);
    area->PutOrigAddress({1, 1, 1, 0});
    area->AppendText(c.before);
    area->PutDestAddress({1, 1, 2, 3});
    ASSERT_EQ(0, area->SaveMessage());
    EXPECT_EQ(std::string(c.after) + '\0', StoredText(++n)) << c.before;
  }
}

TEST_F(MsgDirWriteTest, PointAndIntlLinesFollowKindAndZones) {
  struct Case {
    uint8_t kind;
    FidoAddress orig;
    FidoAddress dest;
    const char* text;
  };
  const Case cases[] = {
      {kKindNetmail, {2, 250, 100, 0}, {2, 250, 101, 7}, "\x01TOPT 7\r\x01INTL 2:250/101 2:250/100\r"},
      {kKindNetmail, {1, 1, 1, 0}, {1, 2, 3, 0}, ""},
      {kKindNetmail, {1, 1, 1, 4}, {1, 2, 3, 0}, "\x01" "FMPT 4\r"},
      {kKindNetmail, {1, 1, 1, 0}, {3, 5, 6, 0}, "\x01INTL 3:5/6 1:1/1\r"},
      {kKindEchomail, {2, 250, 100, 5}, {1, 1, 1, 9}, "\x01INTL 1:1/1 2:250/100\r"},
      {kKindEchomail, {1, 250, 100, 5}, {2, 1, 1, 9}, ""},
      {kKindLocal, {3, 1, 1, 0}, {3, 1, 1, 0}, "\x01INTL 3:1/1 3:1/1\r"},
  };
  int n = kFirstNewNumber - 1;
  for (const Case& c : cases) {
    area->BeginMessage();
    area->SetMessageKind(c.kind);
    area->PutOrigAddress(c.orig);
    area->PutDestAddress(c.dest);
    ASSERT_EQ(0, area->SaveMessage());
    EXPECT_EQ(std::string(c.text) + '\0', StoredText(++n)) << "case " << n;
  }
}

TEST_F(MsgDirWriteTest, AttributeBitsSetAndClear) {
  struct Case {
    void (MsgDirArea::*mark)(bool);
    uint16_t bit;
  };
  const Case cases[] = {
      {&MsgDirArea::MarkPrivate, 0x0001},       {&MsgDirArea::MarkCrash, 0x0002},
      {&MsgDirArea::MarkReceived, 0x0004},      {&MsgDirArea::MarkSent, 0x0008},
      {&MsgDirArea::MarkFileAttach, 0x0010},    {&MsgDirArea::MarkKillSent, 0x0080},
      {&MsgDirArea::MarkLocal, 0x0100},         {&MsgDirArea::MarkHold, 0x0200},
      {&MsgDirArea::MarkFileRequest, 0x0800},   {&MsgDirArea::MarkReceiptRequest, 0x1000},
      {&MsgDirArea::MarkIsReceipt, 0x2000},     {&MsgDirArea::MarkAuditRequest, 0x4000},
  };
  int n = kFirstNewNumber - 1;
  for (const Case& c : cases) {
    area->BeginMessage();
    area->MarkCrash(true);
    ((*area).*c.mark)(true);
    area->MarkHold(true);
    ASSERT_EQ(0, area->SaveMessage());
    std::vector<uint8_t> bytes = ReadFileBytes(dir.File(std::to_string(++n) + ".msg"));
    ASSERT_GE(bytes.size(), kHeaderSize);
    EXPECT_EQ(c.bit | 0x0202, GetU16(&bytes[186])) << std::hex << c.bit;
  }
  // Setting and clearing again leaves the other bits as they were.
  area->BeginMessage();
  area->MarkPrivate(true);
  area->MarkLocal(true);
  area->MarkLocal(false);
  area->MarkDirect(false);
  ASSERT_EQ(0, area->SaveMessage());
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File(std::to_string(++n) + ".msg"));
  ASSERT_EQ(kHeaderSize + 1, bytes.size());
  EXPECT_EQ(0x0001, GetU16(&bytes[186]));
}

TEST_F(MsgDirWriteTest, DirectIsAFlagsLineEachTime) {
  area->BeginMessage();
  area->MarkDirect(true);
  area->MarkDirect(true);
  ASSERT_EQ(0, area->SaveMessage());
  EXPECT_EQ(kA + "FLAGS DIR\r" + kA + "FLAGS DIR\r" + '\0', StoredText(2));
}

TEST_F(MsgDirWriteTest, DateFieldWithUnknownMonth) {
  area->BeginMessage();
  area->PutDateText("13-21-93");
  area->PutTimeText("09:07:03");
  ASSERT_EQ(0, area->SaveMessage());
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File("2.msg"));
  ASSERT_GE(bytes.size(), kHeaderSize);
  std::string field(bytes.begin() + 144, bytes.begin() + 164);
  EXPECT_EQ(std::string("21 ??? 93  09:07:03") + '\0', field);
}

TEST_F(MsgDirWriteTest, MessagesAreUnseenUntilSavedAndUnsavedOnesLeaveNothing) {
  area->BeginMessage();
  area->AppendLine("first, dropped");
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
  area->BeginMessage();
  area->AppendText(std::string(9000, 'x'));  // past the window, on disk already
  area->AppendLine("second");
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
  ASSERT_EQ(0, area->SaveMessage());
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(dir.path()));
  EXPECT_EQ(std::string(9000, 'x') + "second\r" + std::string(1, '\0'), StoredText(2));
  {
    std::unique_ptr<MsgDirArea> other = MsgDirArea::New();
    other->AssignPath(dir.path());
    ASSERT_EQ(0, other->OpenArea());
    other->BeginMessage();
    other->AppendLine("never saved");
  }
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(dir.path()));
}

TEST_F(MsgDirWriteTest, SaveWithoutTemporaryFileFails) {
  EXPECT_EQ(kMsgStatusTempFailed, area->SaveMessage());
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST(MsgDirWriteFailureTest, DirectoryThatTakesNoFiles) {
  // /proc exists but no file can be made in it, even by root.
  if (!DirectoryExists("/proc")) GTEST_SKIP() << "no /proc";
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath("/proc");
  ASSERT_EQ(0, area->OpenArea());
  area->BeginMessage();
  EXPECT_EQ(kMsgStatusNoTempName, area->status());
  area->AppendLine("text");
  EXPECT_EQ(kMsgStatusNoTempName, area->SaveMessage());
  EXPECT_FALSE(FileExists("/proc/1.msg"));
}

TEST(MsgDirAreaTest, CreateAndOpen) {
  TempDir dir;
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(dir.File("mail/net/area"));
  EXPECT_EQ(dir.File("mail/net/area") + "/", area->DirPath());
  EXPECT_FALSE(area->AreaExists());
  EXPECT_EQ(kMsgStatusNoArea, area->OpenArea());
  EXPECT_EQ(0, area->CreateArea(200, 10));
  EXPECT_TRUE(area->AreaExists());
  EXPECT_EQ(0, area->OpenArea());

  // Under a plain file no directory can be made.
  testing_support::WriteFileText(dir.File("plain"), "x");
  std::unique_ptr<MsgDirArea> blocked = MsgDirArea::New();
  blocked->AssignPath(dir.File("plain/area"));
  EXPECT_EQ(1, blocked->CreateArea(200, 10));
  EXPECT_EQ(kMsgStatusNoArea, blocked->OpenArea());
}

// A directory of 120 characters, two levels of it new: the area makes it
// under its whole name, and the message is stored there.
TEST(MsgDirAreaTest, LongPathIsKeptWhole) {
  TempDir dir;
  const std::string path =
      dir.path() + "/" + std::string(60, 'p') + "/" + std::string(119 - dir.path().size() - 61, 'd');
  ASSERT_EQ(120u, path.size());
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(path);
  ASSERT_EQ(0, area->CreateArea(200, 10));
  ASSERT_EQ(0, area->OpenArea());
  area->BeginMessage();
  area->AppendLine("kept");
  ASSERT_EQ(0, area->SaveMessage());
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(path));
  EXPECT_EQ(std::vector<std::string>{std::string(60, 'p')}, ListDirectory(dir.path()));
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
