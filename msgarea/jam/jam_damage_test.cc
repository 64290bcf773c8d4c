// Bases damaged by someone else: reading stops cleanly, nothing is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "msgarea/jam/jam_area.h"
#include "testing/jam_test_util.h"
#include "testing/platform_test_util.h"

namespace {

using tarvo::jam::Post;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

void PutU32At(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

struct Damage {
  const char* what;
  const char* file;  // extension
  size_t offset;     // into that file
  uint32_t value;
};

class JamDamageTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeBase(); }

  // Two messages to Joe; message 1's header is at 1024.
  void MakeBase() {
    auto area = tarvo::jam::OpenNewArea(dir_.File("b"));
    for (int i = 1; i <= 2; ++i) {
      Post post;
      post.to = "Joe";
      post.subject = "Message " + std::to_string(i);
      post.text = "Text of message " + std::to_string(i) + "\r";
      ASSERT_EQ(tarvo::jam::PostMessage(*area, post), 0);
    }
  }

  std::vector<std::vector<uint8_t>> Snapshot() {
    std::vector<std::vector<uint8_t>> files;
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) files.push_back(ReadFileBytes(dir_.File("b") + ext));
    return files;
  }

  // Every reading operation over every message, and the changing ones on
  // the damaged message, which must refuse rather than write.
  void ExerciseReader(tarvo::JamArea& area) {
    for (area.GoToNumber(0); area.PositionValid(); area.GoToNext()) {
      area.LoadHeader();
      tarvo::jam::ReadAllLines(area, 20);
    }
    for (area.GoToNumber(area.HighestNumber()); area.PositionValid(); area.GoToPrevious()) {
      area.LoadHeader();
    }
    for (area.FindAddressedTo("Joe", "x"); area.FindSucceeded(); area.FindNextAddressed()) {
      area.LoadHeader();
    }
  }

  TempDir dir_;
};

using JamDamageTableTest = JamDamageTest;

TEST_F(JamDamageTableTest, ReadingStopsCleanlyAndWritesNothing) {
  const Damage cases[] = {
      {"huge subfield length", ".jhr", 1024 + 8, 0xFFFFFFF0u},
      {"subfield data past the header", ".jhr", 1024 + 76 + 4, 0x7FFFFFFFu},
      {"index offset past the end", ".jdx", 4, 0x00100000u},
      {"index offset into the base header", ".jdx", 4, 20},
      {"text length past the end", ".jhr", 1024 + 64, 0x7FFFFFFFu},
      {"text offset past the end", ".jhr", 1024 + 60, 0xFFFFFF00u},
      {"text offset at the end", ".jhr", 1024 + 60, 36},
      {"base number huge", ".jhr", 20, 0xFFFFFFFFu},
      {"base number zero", ".jhr", 20, 0},
      // Numbers past the largest message number: reading must still end.
      {"base number at the top", ".jhr", 20, 0x7FFFFFFFu},
      {"base number one below the top", ".jhr", 20, 0x7FFFFFFEu},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    // A fresh base each time: creating never writes over an existing one.
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) std::remove((dir_.File("b") + ext).c_str());
    MakeBase();
    std::string file = dir_.File("b") + d.file;
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    PutU32At(bytes, d.offset, d.value);
    WriteFileBytes(file, bytes);
    auto before = Snapshot();
    auto area = tarvo::JamArea::New();
    area->AssignPath(dir_.File("b"));
    ASSERT_EQ(area->OpenArea(), 0);
    ExerciseReader(*area);
    EXPECT_EQ(Snapshot(), before);
    // Message 1 itself: rewriting or deleting it never writes where a damaged
    // record points.
    area->SetCurrentNumber(1);
    area->LoadHeader();
    area->RewriteHeader();
    area->DeleteCurrent();
    if (std::string(d.what).find("index offset") != std::string::npos) {
      EXPECT_EQ(Snapshot(), before);
    }
    area->CloseArea();
  }
}

TEST_F(JamDamageTest, TruncatedHeaderFileReadsAsMissingMessages) {
  std::vector<uint8_t> jhr = ReadFileBytes(dir_.File("b.jhr"));
  jhr.resize(1024 + 40);  // message 1 cut short, message 2 gone
  WriteFileBytes(dir_.File("b.jhr"), jhr);
  auto before = Snapshot();
  auto area = tarvo::jam::OpenExistingArea(dir_.File("b"));
  area->SetCurrentNumber(1);
  area->LoadHeader();
  EXPECT_NE(area->status(), 0);
  EXPECT_EQ(area->SubjectText(), "");
  area->FindAddressedTo("Joe", "Joe");
  EXPECT_FALSE(area->FindSucceeded());
  EXPECT_NE(area->status(), 0);
  ExerciseReader(*area);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(JamDamageTest, TextPastTheEndEndsAtTheFile) {
  std::vector<uint8_t> jhr = ReadFileBytes(dir_.File("b.jhr"));
  uint32_t second = tarvo::jam::U32At(ReadFileBytes(dir_.File("b.jdx")), 12);
  PutU32At(jhr, second + 64, 0x7FFFFFFFu);
  WriteFileBytes(dir_.File("b.jhr"), jhr);
  auto area = tarvo::jam::OpenExistingArea(dir_.File("b"));
  area->SetCurrentNumber(2);
  area->LoadHeader();
  EXPECT_EQ(tarvo::jam::ReadAllLines(*area), (std::vector<std::string>{"Text of message 2"}));

  // Written by a program that left the last CR out: the last character
  // still reaches the last line.
  PutU32At(jhr, second + 64, 17);
  WriteFileBytes(dir_.File("b.jhr"), jhr);
  area->LoadHeader();
  EXPECT_EQ(tarvo::jam::ReadAllLines(*area), (std::vector<std::string>{"Text of message 2"}));
  EXPECT_TRUE(area->LineOpen());
}

}  // namespace
