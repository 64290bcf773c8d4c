#include <gtest/gtest.h>

#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/msgdir/msgdir_test_helpers.h"

namespace tarvo {
namespace msgdir {
namespace {

using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

class MsgDirScanTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::string& to = "Sysop", uint16_t attribute = 0) {
    RawMessage m;
    m.to = to;
    m.attribute = attribute;
    m.text = std::string("text of ") + name + '\0';
    WriteRawMessage(dir.File(name), m);
  }
  void Open() {
    area.AssignPath(dir.path());
    ASSERT_EQ(0, area.OpenArea());
  }
  uint16_t SaveOne() {
    area.BeginMessage();
    area.AppendLine("new");
    return area.SaveMessage();
  }

  TempDir dir;
  MsgDirArea area;
};

TEST_F(MsgDirScanTest, EmptyDirectoryGivesOne) {
  Open();
  EXPECT_EQ(0, area.HighestNumber());
  EXPECT_EQ(0, area.ActiveCount());
  ASSERT_EQ(0, SaveOne());
  EXPECT_TRUE(FileExistsExactly(dir.File("1.msg")));
  EXPECT_EQ(1, area.HighestNumber());
}

TEST_F(MsgDirScanTest, ScanCountsNumberedNamesInAnyCase) {
  for (const char* name : {"1.MSG", "5.msg", "0007.Msg", "0.MSG", "ABC.MSG", "7A.MSG",
                           "32000.MSG", "123456789012345678901234567890.MSG", "9.TXT"}) {
    Put(name);
  }
  Open();
  EXPECT_EQ(7, area.HighestNumber());
  EXPECT_EQ(3, area.ActiveCount());
  ASSERT_EQ(0, SaveOne());
  EXPECT_TRUE(FileExistsExactly(dir.File("8.msg")));
}

TEST_F(MsgDirScanTest, GapIsNotReused) {
  Put("1.MSG");
  Put("5.MSG");
  Open();
  ASSERT_EQ(0, SaveOne());
  EXPECT_EQ(6, area.MessageNumber());
  EXPECT_TRUE(FileExistsExactly(dir.File("6.msg")));
}

TEST_F(MsgDirScanTest, NumberTakenSinceScanMakesTheSaveRescan) {
  Put("1.MSG");
  Open();
  area.BeginMessage();
  area.AppendLine("ours");
  Put("2.MSG");  // another program, after our scan
  Put("3.MSG");
  ASSERT_EQ(0, area.SaveMessage());
  EXPECT_EQ(4, area.MessageNumber());
  std::vector<uint8_t> theirs = ReadFileBytes(dir.File("2.MSG"));
  ASSERT_GT(theirs.size(), kHeaderSize);
  EXPECT_EQ(Bytes(std::string("text of 2.MSG") + '\0'),
            std::vector<uint8_t>(theirs.begin() + kHeaderSize, theirs.end()));
  EXPECT_TRUE(FileExistsExactly(dir.File("4.msg")));
}

TEST_F(MsgDirScanTest, NoNumberAboveTheLast) {
  for (const char* name : {"31999.MSG", "31999.msg"}) {
    TempDir d;
    MsgDirArea a;
    WriteFileText(d.File(name), std::string(kHeaderSize, '\0'));
    a.AssignPath(d.path());
    ASSERT_EQ(0, a.OpenArea());
    a.BeginMessage();
    a.AppendLine("no room");
    EXPECT_EQ(kMsgStatusNumbersUsed, a.SaveMessage()) << name;
    EXPECT_EQ(std::vector<std::string>{name}, ListDirectory(d.path()));
  }
}

TEST_F(MsgDirScanTest, NavigationOverGaps) {
  for (const char* name : {"2.MSG", "3.MSG", "10.MSG"}) Put(name);
  Open();
  area.GoToNumber(1);
  EXPECT_EQ(2, area.CurrentNumber());
  area.GoToNext();
  EXPECT_EQ(3, area.CurrentNumber());
  area.GoToNext();
  EXPECT_EQ(10, area.CurrentNumber());
  area.GoToNext();
  EXPECT_FALSE(area.PositionValid());
  area.GoToNumber(4);
  EXPECT_EQ(10, area.CurrentNumber());
  area.GoToPrevious();
  EXPECT_EQ(3, area.CurrentNumber());
  area.GoToPrevious();
  area.GoToPrevious();
  EXPECT_EQ(0, area.CurrentNumber());
  area.GoToPrevious();  // from 0 stays invalid
  EXPECT_FALSE(area.PositionValid());
  EXPECT_EQ(10, area.LastOrdinal());
  // Positions far outside the range end at once.
  area.SetCurrentNumber(INT32_MAX);
  area.GoToNext();
  EXPECT_EQ(0, area.CurrentNumber());
  area.SetCurrentNumber(INT32_MAX);
  area.GoToPrevious();
  EXPECT_EQ(10, area.CurrentNumber());
  area.SetCurrentNumber(INT32_MIN);
  area.GoToNext();
  EXPECT_EQ(2, area.CurrentNumber());
  area.GoToNumber(INT32_MIN);
  EXPECT_EQ(2, area.CurrentNumber());
}

TEST_F(MsgDirScanTest, EmptyAreaHasNoLastOrdinal) {
  Open();
  EXPECT_EQ(0, area.LastOrdinal());
}

TEST_F(MsgDirScanTest, SearchSkipsReceivedAndOtherNames) {
  Put("1.MSG", "Someone");
  Put("2.MSG", "sysop", kAttrReceived);
  Put("3.MSG", "SYSOP");
  Put("4.MSG", "John Doe");
  Put("6.MSG", "Sysop");
  Open();
  area.FindAddressedTo("John Doe", "SysOp");
  ASSERT_TRUE(area.FindSucceeded());
  EXPECT_EQ(3, area.MessageNumber());
  area.FindNextAddressed();
  EXPECT_EQ(4, area.MessageNumber());
  area.FindNextAddressed();
  EXPECT_EQ(6, area.MessageNumber());
  area.FindNextAddressed();
  EXPECT_FALSE(area.FindSucceeded());
}

TEST_F(MsgDirScanTest, DeleteCurrent) {
  Put("1.MSG");
  Put("2.MSG");
  Open();
  area.GoToNumber(2);
  area.LoadHeader();
  EXPECT_FALSE(area.TestDeleted());
  area.DeleteCurrent();
  EXPECT_EQ(0, area.Status());
  EXPECT_TRUE(area.TestDeleted());
  EXPECT_EQ(std::vector<std::string>{"1.MSG"}, ListDirectory(dir.path()));
  EXPECT_EQ(1, area.HighestNumber());
  EXPECT_EQ(1, area.ActiveCount());
  area.DeleteCurrent();  // gone already
  EXPECT_NE(0, area.Status());
}

TEST_F(MsgDirScanTest, LastReadNumbers) {
  Open();
  EXPECT_EQ(0, area.LastReadFor(0));
  WriteFileBytes(dir.File("LASTREAD.NX"), {0x11, 0x00, 0x34, 0x12});
  EXPECT_EQ(0x1234, area.LastReadFor(1));
  EXPECT_EQ(0, area.LastReadFor(5));
  area.StoreLastRead(5, 0x10017);  // low 16 bits
  EXPECT_EQ(0, area.Status());
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x17, 0}),
            ReadFileBytes(dir.File("LASTREAD.NX")));
  EXPECT_EQ(0x17, area.LastReadFor(5));
  EXPECT_EQ(std::vector<std::string>{"LASTREAD.NX"}, ListDirectory(dir.path()));
  EXPECT_EQ(0, area.LastReadFor(-1));
  EXPECT_EQ(0, area.LastReadFor(INT32_MAX));
  area.StoreLastRead(INT32_MAX, 1);  // refused, no huge file
  EXPECT_EQ(12u, ReadFileBytes(dir.File("LASTREAD.NX")).size());
}

TEST_F(MsgDirScanTest, NewLastReadFileIsLowerCase) {
  Open();
  area.StoreLastRead(0, 3);
  EXPECT_EQ(std::vector<std::string>{"lastread.nx"}, ListDirectory(dir.path()));
  EXPECT_EQ(3, area.LastReadFor(0));
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
