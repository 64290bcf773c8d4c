// Several programs posting into one base at once, with a reader meanwhile.
#include <gtest/gtest.h>

#include <set>

#include "msgarea/jam/jam_area.h"
#include "testing/jam_test_util.h"
#include "platform/errors.h"
#include "testing/platform_test_util.h"
#include "tools/jam_tool_text.h"

namespace {

using testing_support::TempDir;

TEST(JamConcurrencyTest, EightPostersAndAReader) {
  TempDir dir;
  { auto area = tarvo::jam::OpenNewArea(dir.File("base")); }
  std::string tool = testing_support::BinDir() + "/jam_tool";
  std::string script = "fail=0; pids=''; ";
  for (int p = 1; p <= 8; ++p) {
    script += "'" + tool + "' post base 50 P" + std::to_string(p) + " & pids=\"$pids $!\"; ";
  }
  script += "'" + tool + "' read base 400 & pids=\"$pids $!\"; ";
  script += "for p in $pids; do wait $p || fail=1; done; echo fail=$fail";
  testing_support::RunResult run = testing_support::RunProgram("/bin/sh", {"-c", script}, dir.path());
  EXPECT_EQ(run.out, "fail=0\n") << run.err;

  // Only the base's files: every temporary file is gone.
  EXPECT_EQ(testing_support::ListDirectory(dir.path()),
            (std::vector<std::string>{"base.jdt", "base.jdx", "base.jhr", "base.jlr"}));
  auto area = tarvo::jam::OpenExistingArea(dir.File("base"));
  EXPECT_EQ(area->HighestNumber(), 400);
  EXPECT_EQ(area->ActiveCount(), 400);
  std::vector<uint8_t> jhr = testing_support::ReadFileBytes(dir.File("base.jhr"));
  EXPECT_EQ(tarvo::jam::U32At(jhr, 8), 400u);
  std::set<int32_t> numbers;
  std::set<std::string> subjects;
  for (area->GoToNumber(1); area->PositionValid(); area->GoToNext()) {
    area->LoadHeader();
    ASSERT_EQ(area->status(), 0);
    numbers.insert(area->MessageNumber());
    subjects.insert(area->SubjectText());
    std::string tag;
    int i = 0;
    ASSERT_TRUE(tarvo::jam::ParseSubject(area->SubjectText(), &tag, &i));
    EXPECT_EQ(area->RecipientName(), "User " + tag);
    std::string text;
    for (const std::string& line : tarvo::jam::ReadAllLines(*area, 255)) text += line + "\r";
    EXPECT_EQ(text, "\x01MSGID: 2:280/5 " + tag + "-" + std::to_string(i) + "\r" +
                        tarvo::jam::Body(tag, i));
  }
  EXPECT_EQ(numbers.size(), 400u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 400);
  EXPECT_EQ(subjects.size(), 400u);
}

// Sixteen programs that find the base missing, create it at once and post
// 100 messages each, while a reader checks the whole base under the lock
// again and again: every post stored once under its own number, every
// message whole, the count right.
TEST(JamConcurrencyTest, SixteenPostersFromAMissingBaseAndALockedReader) {
  TempDir dir;
  const std::string tool = testing_support::BinDir() + "/jam_tool";
  std::string script = "fail=0; pids=''; ";
  for (int p = 1; p <= 16; ++p) {
    script += "'" + tool + "' post base 100 P" + std::to_string(p) + " & pids=\"$pids $!\"; ";
  }
  script += "'" + tool + "' read base 1600 locked & pids=\"$pids $!\"; ";
  script += "for p in $pids; do wait $p || fail=1; done; echo fail=$fail";
  testing_support::RunResult run = testing_support::RunProgram("/bin/sh", {"-c", script}, dir.path());
  EXPECT_EQ(run.out, "fail=0\n") << run.err;

  EXPECT_EQ(testing_support::ListDirectory(dir.path()),
            (std::vector<std::string>{"base.jdt", "base.jdx", "base.jhr", "base.jlr"}));
  const tarvo::jam::BaseCheck check = tarvo::jam::CheckBase(dir.File("base"));
  EXPECT_TRUE(check.problems.empty() && check.CountRight()) << tarvo::jam::Describe(check);
  EXPECT_EQ(check.records, 1600u);
  std::set<std::string> posts;
  int32_t number = 0;
  for (const tarvo::jam::StoredMessage& m : tarvo::jam::ReadMessages(dir.File("base"))) {
    EXPECT_EQ(m.number, ++number);
    std::string tag;
    int i = 0;
    ASSERT_TRUE(tarvo::jam::ParseSubject(m.subject, &tag, &i)) << m.subject;
    EXPECT_EQ(m.text, "\x01MSGID: 2:280/5 " + tag + "-" + std::to_string(i) + "\r" + tarvo::jam::Body(tag, i));
    posts.insert(m.subject);
  }
  EXPECT_EQ(number, 1600);
  EXPECT_EQ(posts.size(), 1600u);
}

// Locks are per open file: two objects of one program exclude each other.
TEST(JamConcurrencyTest, TwoObjectsOfOneProgramTakeTurns) {
  TempDir dir;
  tarvo::jam::NoLockPause noPause;
  auto a = tarvo::jam::OpenNewArea(dir.File("b"));
  auto b = tarvo::jam::OpenExistingArea(dir.File("b"));
  ASSERT_EQ(a->LockArea(), 0);
  b->SetCurrentNumber(1);
  EXPECT_EQ(tarvo::jam::PostMessage(*b, tarvo::jam::Post()), platform::kErrLockViolation);
  EXPECT_EQ(tarvo::jam::PostMessage(*a, tarvo::jam::Post()), 0);  // nested inside a's own lock
  a->UnlockArea();
  EXPECT_EQ(tarvo::jam::PostMessage(*b, tarvo::jam::Post()), 0);
  EXPECT_EQ(b->MessageNumber(), 2);
  b->SetCurrentNumber(1);
  b->LoadHeader();
  b->DeleteCurrent();
  ASSERT_EQ(b->LockArea(), 0);
  a->SetCurrentNumber(2);
  a->LoadHeader();
  a->DeleteCurrent();
  EXPECT_EQ(a->status(), 5);
  b->UnlockArea();
  a->DeleteCurrent();
  EXPECT_EQ(a->status(), 0);
  EXPECT_EQ(a->ActiveCount(), 0);
}

}  // namespace
