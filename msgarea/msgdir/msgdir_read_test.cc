#include <gtest/gtest.h>

#include "msgarea/msgdir/msgdir_area.h"
#include "testing/msgdir_test_util.h"

namespace tarvo {
namespace msgdir {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

const std::string kA(1, '\x01');

class MsgDirReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area->AssignPath(dir.path());
    ASSERT_EQ(0, area->OpenArea());
  }
  // Stores m as message 1 (as another program would) and loads it.
  void Load(const RawMessage& m) {
    WriteRawMessage(dir.File("1.MSG"), m);
    ASSERT_EQ(0, area->OpenArea());
    area->GoToNumber(1);
    area->LoadHeader();
    ASSERT_EQ(0, area->status());
  }
  std::vector<std::string> Lines(uint16_t maxLen, std::vector<bool>* open = nullptr) {
    std::vector<std::string> lines;
    area->RewindText();
    for (int guard = 0; guard < 100 && !area->TextExhausted(); ++guard) {
      lines.push_back(area->ReadTextLine(maxLen));
      if (open) open->push_back(area->LineOpen());
    }
    return lines;
  }

  TempDir dir;
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
};

TEST_F(MsgDirReadTest, RoundTripOfWhatTheAreaWrites) {
  area->BeginMessage();
  area->SetMessageKind(kKindNetmail);
  area->PutOrigAddress({2, 250, 100, 4});
  area->PutDestAddress({1, 104, 5, 7});
  area->AppendControlLine(kA + "MSGID: 2:250/100.4 218548e1");
  area->AppendControlLine(kA + "REPLYADDR john@example.org  extra");
  area->AppendControlLine(kA + "REPLYTO 2:250/100 John Q  Public");
  area->MarkDirect(true);
  area->MarkPrivate(true);
  area->MarkKillSent(true);
  area->MarkFileRequest(true);
  area->PutSender("Tarvo");
  area->PutRecipient("All");
  area->PutSubject("Nodelist Changes");
  area->PutDateText("12/05/96");
  area->PutTimeText("09:07:03");
  area->PutCost(12);
  area->PutReplyTo(3);
  area->PutFirstReply(9);
  area->AppendLine("Hello");
  ASSERT_EQ(0, area->SaveMessage());

  std::unique_ptr<MsgDirArea> reader = MsgDirArea::New();
  reader->AssignPath(dir.path());
  ASSERT_EQ(0, reader->OpenArea());
  reader->GoToNumber(1);
  reader->LoadHeader();
  ASSERT_EQ(0, reader->status());
  EXPECT_EQ("Tarvo", reader->SenderName());
  EXPECT_EQ("All", reader->RecipientName());
  EXPECT_EQ("Nodelist Changes", reader->SubjectText());
  EXPECT_EQ("12-05-96", reader->DateText());
  EXPECT_EQ("09:07", reader->TimeText());
  EXPECT_EQ(12, reader->CostValue());
  EXPECT_EQ(3, reader->ReplyToNumber());
  EXPECT_EQ(9, reader->FirstReplyNumber());
  FidoAddress orig, dest;
  reader->OrigAddress(orig);
  reader->DestAddress(dest);
  EXPECT_EQ((FidoAddress{2, 250, 100, 4}), orig);
  EXPECT_EQ((FidoAddress{1, 104, 5, 7}), dest);
  EXPECT_EQ("2:250/100.4 218548e1", reader->MsgIdText());
  EXPECT_EQ("john@example.org extra", reader->ReplyAddrText());
  EXPECT_EQ("2:250/100", reader->ReplyToAddress());
  EXPECT_EQ("John Q Public", reader->ReplyToName());
  EXPECT_TRUE(reader->TestDirect());
  EXPECT_TRUE(reader->TestPrivate());
  EXPECT_TRUE(reader->TestKillSent());
  EXPECT_TRUE(reader->TestFileRequest());
  EXPECT_FALSE(reader->TestLocal());
  EXPECT_FALSE(reader->TestReceived());
  EXPECT_TRUE(reader->TestNotScanned());
  EXPECT_FALSE(reader->TestDeleted());
  EXPECT_EQ("Hello", reader->ReadBodyLine(79));
}

TEST_F(MsgDirReadTest, ZonesComeFromIntlOrTheDefault) {
  RawMessage m;
  m.destNode = 101;
  m.destNet = 250;
  m.origNode = 1;
  m.origNet = 1;
  m.text = kA + "INTL 2:250/101 1:1/1\r" + kA + "FLAGS IMM DIR\rx\r" + '\0';
  Load(m);
  FidoAddress orig, dest;
  area->OrigAddress(orig);
  area->DestAddress(dest);
  EXPECT_EQ((FidoAddress{2, 250, 101, 0}), dest);
  EXPECT_EQ((FidoAddress{1, 1, 1, 0}), orig);
  EXPECT_TRUE(area->TestDirect());

  m.text = kA + "FLAGS IMM\r" + kA + "INTL 250/101 x:1/1\r" + '\0';
  area->SetDefaultZone(3);
  Load(m);
  area->OrigAddress(orig);
  area->DestAddress(dest);
  EXPECT_EQ(3, dest.zone);
  EXPECT_EQ(3, orig.zone);
  EXPECT_FALSE(area->TestDirect());
}

TEST_F(MsgDirReadTest, DateLayoutsOfOtherPrograms) {
  struct Case {
    const char* field;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"21 Dec 93  10:17:00", "12-21-93", "10:17"},
      {"Tue  5 Jan 93 16:30", "01-05-93", "16:30"},
      {"05-12-1996 09:07", "12-05-96", "09:07"},
      {"garbage-less", "09-06-89", "19:76"},
  };
  for (const Case& c : cases) {
    RawMessage m;
    m.dateField = c.field;
    Load(m);
    EXPECT_EQ(c.date, area->DateText()) << c.field;
    EXPECT_EQ(c.time, area->TimeText()) << c.field;
  }
}

TEST_F(MsgDirReadTest, WrappedLinesAndLineOpen) {
  RawMessage m;
  m.text = std::string("Hello wonderful world\r") + '\0';
  Load(m);
  std::vector<bool> open;
  EXPECT_EQ((std::vector<std::string>{"Hello", "wonderful", "world"}), Lines(10, &open));
  EXPECT_EQ((std::vector<bool>{true, true, false}), open);

  // A word longer than a line is cut, losing and repeating nothing; the
  // piece that would continue an open line is offered as a fresh line
  // after an empty one.
  m.text = std::string("ABCDEFGHIJKL\rab\x8D" "cd \n\r") + '\0';
  Load(m);
  open.clear();
  EXPECT_EQ((std::vector<std::string>{"ABCDE", "", "FGHIJ", "KL", "ab", "cd"}), Lines(5, &open));
  EXPECT_EQ((std::vector<bool>{true, false, true, false, true, false}), open);

  // Text after a wrapped line: its leading blank is dropped once.
  m.text = std::string("abcde fghij") + '\0';
  Load(m);
  EXPECT_EQ((std::vector<std::string>{"abcde", "fghij"}), Lines(5));
}

TEST_F(MsgDirReadTest, LongLinesComeInPiecesOf254) {
  RawMessage m;
  m.text = std::string(600, 'x') + "\r" + '\0';
  Load(m);
  std::vector<std::string> lines = Lines(300);
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(254u, lines[0].size());
  EXPECT_EQ(0u, lines[1].size());
  EXPECT_EQ(254u, lines[2].size());
  EXPECT_EQ(92u, lines[3].size());
}

TEST_F(MsgDirReadTest, TextWithoutNulEndsAtTheFileEnd) {
  RawMessage m;
  m.text = kA + "PID: x\rone\rtwo";
  Load(m);
  EXPECT_EQ((std::vector<std::string>{kA + "PID: x", "one", "two"}), Lines(79));
  area->RewindText();
  std::string chars;
  for (char c = area->ReadTextChar(); !area->TextExhausted(); c = area->ReadTextChar()) chars += c;
  EXPECT_EQ(m.text, chars);
}

TEST_F(MsgDirReadTest, TextAfterTheNulIsNotRead) {
  RawMessage m;
  m.text = std::string("one\r") + '\0' + "junk\r";
  Load(m);
  EXPECT_EQ((std::vector<std::string>{"one"}), Lines(79));
}

TEST_F(MsgDirReadTest, BodyLinesSkipControlLines) {
  RawMessage m;
  m.text = kA + "MSGID: 1:1/1 1\r" + "body\r" + kA + "VIA x\r" + '\0';
  Load(m);
  EXPECT_EQ("body", area->ReadBodyLine(79));
  EXPECT_EQ(kA + "VIA x", area->ReadBodyLine(79));  // the text ends with it

  m.text = kA + "A\r" + kA + "B\r" + '\0';
  Load(m);
  EXPECT_EQ(kA + "B", area->ReadBodyLine(79));
}

TEST_F(MsgDirReadTest, DamagedFilesReadAsLittleOrNothing) {
  // A file shorter than its header; fields without their NUL.
  WriteFileBytes(dir.File("1.MSG"), std::vector<uint8_t>(100, 'A'));
  ASSERT_EQ(0, area->OpenArea());
  area->GoToNumber(1);
  area->LoadHeader();
  EXPECT_EQ(0, area->status());
  EXPECT_EQ(std::string(35, 'A'), area->SenderName());
  EXPECT_EQ(std::string(28, 'A'), area->SubjectText());
  EXPECT_FALSE(area->TestLocal());
  EXPECT_EQ("", area->ReadTextLine(79));
  EXPECT_TRUE(area->TextExhausted());
  EXPECT_EQ("00-00-00", area->DateText());  // an empty field fits as blanks
  area->MarkReceived(true);  // nothing written past the end of a short file
  EXPECT_EQ(100u, ReadFileBytes(dir.File("1.MSG")).size());

  WriteFileBytes(dir.File("1.MSG"), {});
  area->LoadHeader();
  EXPECT_EQ(0, area->status());
  EXPECT_EQ("", area->SenderName());
  EXPECT_EQ(0, area->ReadTextChar());
  EXPECT_TRUE(area->TextExhausted());
}

TEST_F(MsgDirReadTest, MissingMessageLeavesFieldsEmpty) {
  RawMessage m;
  m.from = "Someone";
  Load(m);
  area->SetCurrentNumber(2);
  area->LoadHeader();
  EXPECT_EQ(kMsgStatusNoFile, area->status());
  EXPECT_EQ("", area->SenderName());
  EXPECT_EQ("", area->DateText());
  EXPECT_EQ("", area->ReadTextLine(79));
}

TEST_F(MsgDirReadTest, MarksOnALoadedMessageGoToItsFile) {
  RawMessage m;
  m.attribute = kAttrLocal;
  m.text = std::string("x\r") + '\0';
  Load(m);
  area->MarkReceived(true);
  area->RewriteHeader();
  area->LoadHeader();
  EXPECT_TRUE(area->TestReceived());
  EXPECT_TRUE(area->TestLocal());
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File("1.MSG"));
  ASSERT_EQ(kHeaderSize + 3, bytes.size());
  EXPECT_EQ(kAttrLocal | kAttrReceived, GetU16(&bytes[kAttributeOffset]));
}

// A rewrite writes what changed and nothing else: another program's date
// layout, its times-read count and the bytes behind a name's NUL stay, and
// a short file is not grown.
TEST_F(MsgDirReadTest, ARewriteChangesOnlyWhatWasChanged) {
  RawMessage m;
  m.from = "Someone";
  m.subject = "Old";
  m.dateField = "Tue  5 Jan 93 16:30";
  m.attribute = kAttrLocal | 0x8000;
  m.text = std::string("x\r") + '\0';
  std::vector<uint8_t> bytes = EncodeRawMessage(m);
  bytes[kFromOffset + 20] = 'j';
  PutU16(&bytes[kTimesReadOffset], 3);
  WriteFileBytes(dir.File("1.MSG"), bytes);
  ASSERT_EQ(0, area->OpenArea());
  area->GoToNumber(1);
  area->LoadHeader();
  area->RewriteHeader();  // nothing changed
  EXPECT_EQ(bytes, ReadFileBytes(dir.File("1.MSG")));
  area->MarkReceived(true);
  area->PutSubject("Re");
  area->RewriteHeader();
  area->LoadHeader();
  EXPECT_TRUE(area->TestReceived());
  EXPECT_EQ("Re", area->SubjectText());
  EXPECT_EQ("01-05-93", area->DateText());
  PutU16(&bytes[kAttributeOffset], kAttrLocal | kAttrReceived | 0x8000);
  PutFixed(&bytes[kSubjectOffset], 72, "Re");
  EXPECT_EQ(bytes, ReadFileBytes(dir.File("1.MSG")));

  WriteFileBytes(dir.File("1.MSG"), std::vector<uint8_t>(100, 'A'));
  area->LoadHeader();
  area->PutSender("Bo");
  area->MarkReceived(true);
  area->RewriteHeader();
  area->LoadHeader();
  std::vector<uint8_t> want(100, 'A');
  PutFixed(&want[0], 3, "Bo");
  EXPECT_EQ(want, ReadFileBytes(dir.File("1.MSG")));
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
