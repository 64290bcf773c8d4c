#include <gtest/gtest.h>

#include "msgarea/msgdir/msgdir_area.h"
#include "testing/msgdir_test_util.h"
#include "platform/fault.h"

namespace tarvo {
namespace msgdir {
namespace {

using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

// What follows the header of a stored message.
std::string TextOf(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.size() < kHeaderSize) return "<short>";
  return std::string(bytes.begin() + kHeaderSize, bytes.end());
}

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
    area->AssignPath(dir.path());
    ASSERT_EQ(0, area->OpenArea());
  }
  uint16_t SaveOne() {
    area->BeginMessage();
    area->AppendLine("new");
    return area->SaveMessage();
  }

  TempDir dir;
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
};

TEST_F(MsgDirScanTest, EmptyDirectoryStartsAtTwo) {
  // 1.msg is the high-water mark of the tossers of this format, which
  // never export it: the first message would never be sent.
  Open();
  EXPECT_EQ(0, area->HighestNumber());
  EXPECT_EQ(0, area->ActiveCount());
  ASSERT_EQ(0, SaveOne());
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, ListDirectory(dir.path()));
  EXPECT_EQ(2, area->HighestNumber());
  // With 1.msg there, numbering goes on above the highest as always.
  TempDir withMark;
  WriteRawMessage(withMark.File("1.msg"), RawMessage());
  std::unique_ptr<MsgDirArea> other = MsgDirArea::New();
  other->AssignPath(withMark.path());
  ASSERT_EQ(0, other->OpenArea());
  other->BeginMessage();
  ASSERT_EQ(0, other->SaveMessage());
  EXPECT_EQ(2, other->MessageNumber());
}

TEST_F(MsgDirScanTest, ScanCountsNumberedNamesInAnyCase) {
  for (const char* name : {"1.MSG", "5.msg", "0007.Msg", "0.MSG", "ABC.MSG", "7A.MSG",
                           "32000.MSG", "123456789012345678901234567890.MSG", "9.TXT"}) {
    Put(name);
  }
  Open();
  EXPECT_EQ(7, area->HighestNumber());
  EXPECT_EQ(3, area->ActiveCount());
  ASSERT_EQ(0, SaveOne());
  EXPECT_TRUE(FileExistsExactly(dir.File("8.msg")));
}

TEST_F(MsgDirScanTest, GapIsNotReused) {
  Put("1.MSG");
  Put("5.MSG");
  Open();
  ASSERT_EQ(0, SaveOne());
  EXPECT_EQ(6, area->MessageNumber());
  EXPECT_TRUE(FileExistsExactly(dir.File("6.msg")));
}

TEST_F(MsgDirScanTest, NumbersTakenSinceTheScanAreNeverOverwritten) {
  // The area was opened on 1 to 3; other programs then stored these (and
  // deleted what a hole shows): before the save, right after its listing
  // of the directory (before it looks whether the number above its own is
  // free), or at the link of its file as the next number.
  enum When { kBefore, kAfterListing, kAtLink };
  struct Case {
    std::vector<const char*> theirs;
    When when;
    int32_t ours;
  };
  const Case cases[] = {
      {{}, kBefore, 4},
      {{"4.MSG"}, kBefore, 5},              // the number itself taken: the next one
      {{"4.MSG", "5.MSG", "6.msg"}, kBefore, 7},
      {{"5.MSG"}, kBefore, 6},              // 4 a hole under a taken 5: not reused
      {{"4.MSG", "9.MSG"}, kBefore, 10},    // holes further up as well
      {{"31999.MSG"}, kBefore, 0},          // no number left: nothing stored
      {{"5.MSG"}, kAfterListing, 6},        // the one above taken: scanned again
      {{"4.MSG"}, kAfterListing, 5},
      {{"4.MSG", "5.MSG"}, kAfterListing, 6},
      {{"4.MSG"}, kAtLink, 5},
      {{"4.msg", "5.MSG", "6.Msg"}, kAtLink, 7},
      {{"5.MSG"}, kAtLink, 4},              // the number itself still free: taken
  };
  for (const Case& c : cases) {
    TempDir d;
    for (const char* name : {"1.MSG", "2.MSG", "3.MSG"}) WriteRawMessage(d.File(name), {});
    std::unique_ptr<MsgDirArea> a = MsgDirArea::New();
    a->AssignPath(d.path());
    ASSERT_EQ(0, a->OpenArea());
    a->BeginMessage();
    a->AppendLine("ours");
    auto store = [&] {
      for (const char* name : c.theirs) {
        RawMessage m;
        m.text = std::string("text of ") + name + '\0';
        WriteRawMessage(d.File(name), m);
      }
    };
    platform::fault::Plan plan;
    if (c.when == kBefore) {
      store();
    } else {
      // The save's searches: the listing, then the look at the number
      // above; its renames: the link.
      plan.ops = platform::fault::Bit(c.when == kAtLink ? platform::fault::Op::kRename
                                                        : platform::fault::Op::kSearch);
      plan.at = c.when == kAtLink ? 1 : 2;
      plan.action = platform::fault::Action::kCall;
      plan.call = store;
    }
    const char* const whens[] = {"", " after the listing", " at the link"};
    const std::string label = testing::PrintToString(c.theirs) + whens[c.when];
    uint16_t code;
    {
      platform::fault::ScopedPlan armed(plan);
      code = a->SaveMessage();
      if (c.when == kAfterListing) {
        const std::vector<platform::fault::TracedStep> steps = platform::fault::TraceWithFiles();
        ASSERT_GE(steps.size(), 2u);
        EXPECT_EQ(d.path() + "/*.MSG", steps[0].file);
      }
    }
    if (c.ours == 0) {
      EXPECT_EQ(kMsgStatusNumbersUsed, code) << label;
      EXPECT_EQ(3 + c.theirs.size(), ListDirectory(d.path()).size()) << label;
      continue;
    }
    ASSERT_EQ(0, code) << label;
    EXPECT_EQ(c.ours, a->MessageNumber()) << label;
    EXPECT_EQ(std::string("ours\r") + '\0', TextOf(d.File(std::to_string(c.ours) + ".msg")));
    for (const char* name : c.theirs) {
      EXPECT_EQ(std::string("text of ") + name + '\0', TextOf(d.File(name))) << name;
    }
    EXPECT_EQ(4 + c.theirs.size(), ListDirectory(d.path()).size()) << label;
  }
}

TEST_F(MsgDirScanTest, NoNumberAboveTheLast) {
  for (const char* name : {"31999.MSG", "31999.msg"}) {
    TempDir d;
    std::unique_ptr<MsgDirArea> a = MsgDirArea::New();
    WriteFileText(d.File(name), std::string(kHeaderSize, '\0'));
    a->AssignPath(d.path());
    ASSERT_EQ(0, a->OpenArea());
    a->BeginMessage();
    a->AppendLine("no room");
    EXPECT_EQ(kMsgStatusNumbersUsed, a->SaveMessage()) << name;
    EXPECT_EQ(std::vector<std::string>{name}, ListDirectory(d.path()));
  }
}

TEST_F(MsgDirScanTest, NavigationOverGaps) {
  for (const char* name : {"2.MSG", "3.MSG", "10.MSG"}) Put(name);
  Open();
  area->GoToNumber(1);
  EXPECT_EQ(2, area->CurrentNumber());
  area->GoToNext();
  EXPECT_EQ(3, area->CurrentNumber());
  area->GoToNext();
  EXPECT_EQ(10, area->CurrentNumber());
  area->GoToNext();
  EXPECT_FALSE(area->PositionValid());
  area->GoToNumber(4);
  EXPECT_EQ(10, area->CurrentNumber());
  area->GoToPrevious();
  EXPECT_EQ(3, area->CurrentNumber());
  area->GoToPrevious();
  area->GoToPrevious();
  EXPECT_EQ(0, area->CurrentNumber());
  area->GoToPrevious();  // from 0 stays invalid
  EXPECT_FALSE(area->PositionValid());
  EXPECT_EQ(10, area->LastOrdinal());
  // Positions far outside the range end at once.
  area->SetCurrentNumber(INT32_MAX);
  area->GoToNext();
  EXPECT_EQ(0, area->CurrentNumber());
  area->SetCurrentNumber(INT32_MAX);
  area->GoToPrevious();
  EXPECT_EQ(10, area->CurrentNumber());
  area->SetCurrentNumber(INT32_MIN);
  area->GoToNext();
  EXPECT_EQ(2, area->CurrentNumber());
  area->GoToNumber(INT32_MIN);
  EXPECT_EQ(2, area->CurrentNumber());
}

TEST_F(MsgDirScanTest, EmptyAreaHasNoLastOrdinal) {
  Open();
  EXPECT_EQ(0, area->LastOrdinal());
}

TEST_F(MsgDirScanTest, SearchSkipsReceivedAndOtherNames) {
  Put("1.MSG", "Someone");
  Put("2.MSG", "sysop", kAttrReceived);
  Put("3.MSG", "SYSOP");
  Put("4.MSG", "John Doe");
  Put("6.MSG", "Sysop");
  Open();
  area->FindAddressedTo("John Doe", "SysOp");
  ASSERT_TRUE(area->FindSucceeded());
  EXPECT_EQ(3, area->MessageNumber());
  area->FindNextAddressed();
  EXPECT_EQ(4, area->MessageNumber());
  area->FindNextAddressed();
  EXPECT_EQ(6, area->MessageNumber());
  area->FindNextAddressed();
  EXPECT_FALSE(area->FindSucceeded());
}

TEST_F(MsgDirScanTest, DeleteCurrent) {
  Put("1.MSG");
  Put("2.MSG");
  Open();
  area->GoToNumber(2);
  area->LoadHeader();
  EXPECT_FALSE(area->TestDeleted());
  area->DeleteCurrent();
  EXPECT_EQ(0, area->status());
  EXPECT_TRUE(area->TestDeleted());
  EXPECT_EQ(std::vector<std::string>{"1.MSG"}, ListDirectory(dir.path()));
  EXPECT_EQ(1, area->HighestNumber());
  EXPECT_EQ(1, area->ActiveCount());
  area->DeleteCurrent();  // gone already
  EXPECT_NE(0, area->status());
}

TEST_F(MsgDirScanTest, LastReadNumbers) {
  Open();
  EXPECT_EQ(0, area->LastReadFor(0));
  WriteFileBytes(dir.File("LASTREAD.NX"), {0x11, 0x00, 0x34, 0x12});
  EXPECT_EQ(0x1234, area->LastReadFor(1));
  EXPECT_EQ(0, area->LastReadFor(5));
  area->StoreLastRead(5, 0x10017);  // low 16 bits
  EXPECT_EQ(0, area->status());
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x17, 0}),
            ReadFileBytes(dir.File("LASTREAD.NX")));
  EXPECT_EQ(0x17, area->LastReadFor(5));
  EXPECT_EQ(std::vector<std::string>{"LASTREAD.NX"}, ListDirectory(dir.path()));
  EXPECT_EQ(0, area->LastReadFor(-1));
  EXPECT_EQ(0, area->LastReadFor(INT32_MAX));
  area->StoreLastRead(INT32_MAX, 1);  // refused, no huge file
  EXPECT_EQ(12u, ReadFileBytes(dir.File("LASTREAD.NX")).size());
}

TEST_F(MsgDirScanTest, NewLastReadFileIsLowerCase) {
  Open();
  area->StoreLastRead(0, 3);
  EXPECT_EQ(std::vector<std::string>{"lastread.nx"}, ListDirectory(dir.path()));
  EXPECT_EQ(3, area->LastReadFor(0));
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
