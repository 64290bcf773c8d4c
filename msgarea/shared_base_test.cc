// What the two formats of shared bases, JAM and Squish, answer alike when a
// step of a save fails: the file layer's number for a failed seek, and the
// base's lock let go on the way out, for the next program at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/file_services.h"
#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fault.h"
#include "platform/platform_test_util.h"

namespace tarvo {
namespace {

namespace fault = platform::fault;
using testing_support::RunInChildren;
using testing_support::TempDir;

// A small local message numbered by its subject and text.
uint16_t Post(MessageArea& area, int id) {
  const std::string name = "Post " + std::to_string(id);
  area.BeginMessage();
  area.PutSender("Tarvo");
  area.PutSubject(name);
  area.PutDateText("12-21-93");
  area.PutTimeText("10:17:00");
  area.AppendLine(name);
  return area.SaveMessage();
}

// A base of each format with two messages, open.
struct Base {
  const char* letter;
  TempDir dir;
  std::unique_ptr<MessageArea> area;

  explicit Base(const char* typeLetter) : letter(typeLetter) {
    EXPECT_TRUE(OpenOrCreateArea(area, Specifier()));
    if (area == nullptr) return;
    EXPECT_EQ(0, Post(*area, 1));
    EXPECT_EQ(0, Post(*area, 2));
  }
  std::string Specifier() const { return letter + dir.File("mail/base"); }
};

// The counted operations of one more post into the base.
std::vector<fault::Op> TraceOfPost(Base& base) {
  fault::ScopedPlan count(fault::Plan{});
  EXPECT_EQ(0, Post(*base.area, 3));
  return fault::Trace();
}

uint16_t PostFailingAt(Base& base, uint64_t step, uint16_t error) {
  fault::Plan plan;
  plan.at = step;
  plan.action = fault::Action::kFail;
  plan.error = error;
  fault::ScopedPlan failing(plan);
  return Post(*base.area, 4);
}

TEST(SharedBaseTest, AFailedSeekIsAnsweredWithTheFileLayersNumberInBothFormats) {
  for (const char* letter : {"J", "S"}) {
    // What the layer answers for a seek that fails: 6 for a handle it does
    // not know, 5 for anything else.
    for (uint16_t error : {platform::kErrInvalidHandle, platform::kErrAccessDenied}) {
      SCOPED_TRACE(std::string(letter) + " with " + std::to_string(error));
      Base base(letter);
      ASSERT_NE(nullptr, base.area);
      const std::vector<fault::Op> trace = TraceOfPost(base);
      // The seek that places the new text, right before the save's first write.
      size_t write = 0;
      while (write < trace.size() && trace[write] != fault::Op::kWrite) ++write;
      ASSERT_LT(write, trace.size()) << fault::TraceText();
      ASSERT_GT(write, 0u);
      ASSERT_EQ(fault::Op::kSeek, trace[write - 1]) << fault::TraceText();
      EXPECT_EQ(error, PostFailingAt(base, write, error));
      // Nothing of it stayed: the next post is the fourth message.
      EXPECT_EQ(0, Post(*base.area, 5));
      EXPECT_EQ(4, base.area->ActiveCount());
    }
  }
}

// A save that fails part way lets go of the base's region lock before it
// answers, while the program that tried it goes on running with the base
// open: another program takes the lock at its first try.
TEST(SharedBaseTest, AFailedWriteInASaveLeavesTheLockFreeForTheNextProgramAtOnce) {
  for (const char* letter : {"J", "S"}) {
    Base base(letter);
    ASSERT_NE(nullptr, base.area);
    const std::vector<fault::Op> trace = TraceOfPost(base);
    int writes = 0;
    for (size_t step = 1; step <= trace.size(); ++step) {
      if (trace[step - 1] != fault::Op::kWrite) continue;
      ++writes;
      SCOPED_TRACE(std::string(letter) + ": write at step " + std::to_string(step) + " of " +
                   fault::TraceText());
      EXPECT_NE(0, PostFailingAt(base, step, platform::kErrWriteFault));
      const std::vector<int> exits = RunInChildren(1, [&](int) {
        // A pause would mean the lock was still held: no waiting here.
        platform::SetDelayForTesting([](uint32_t) { std::_Exit(3); });
        std::unique_ptr<MessageArea> other;
        if (!OpenOrCreateArea(other, base.Specifier())) return 2;
        if (other->LockArea() != 0) return 1;
        other->UnlockArea();
        return 0;
      });
      EXPECT_EQ(std::vector<int>{0}, exits);
    }
    EXPECT_GE(writes, 3) << letter;
  }
}

// Lock tries that give up at once, for the cases where another holds it.
struct OneLockTry {
  OneLockTry() {
    SetRetryCountForTesting(1);
    platform::SetDelayForTesting([](uint32_t) {});
  }
  ~OneLockTry() {
    SetRetryCountForTesting(0);
    platform::SetDelayForTesting(nullptr);
  }
};

// LockArea nests the same in both formats: a caller that locks the base
// for a batch of saves holds one lock from its first LockArea to the
// UnlockArea that matches it, whatever the saves take and give back.
TEST(SharedBaseTest, ACallersLockHoldsTheBaseForItsWholeBatchInBothFormats) {
  const OneLockTry quick;
  for (const char* letter : {"J", "S"}) {
    SCOPED_TRACE(letter);
    Base base(letter);
    ASSERT_NE(nullptr, base.area);
    std::unique_ptr<MessageArea> other;
    ASSERT_TRUE(OpenOrCreateArea(other, base.Specifier()));
    MessageArea& area = *base.area;

    EXPECT_FALSE(area.UnlockArea());  // nothing held
    ASSERT_EQ(area.LockArea(), 0);
    ASSERT_EQ(area.LockArea(), 0);
    EXPECT_TRUE(area.AreaLocked());
    for (int id = 3; id <= 4; ++id) {
      EXPECT_EQ(0, Post(area, id));
      EXPECT_EQ(other->LockArea(), platform::kErrLockViolation) << "after post " << id;
    }
    EXPECT_TRUE(area.UnlockArea());
    // The outer lock is still the batch's.
    EXPECT_EQ(other->LockArea(), platform::kErrLockViolation);
    EXPECT_TRUE(area.UnlockArea());
    EXPECT_FALSE(area.AreaLocked());
    ASSERT_EQ(other->LockArea(), 0);

    // Refused while the other holds it: no depth is taken, nothing written,
    // and nothing is given back that was not taken.
    EXPECT_EQ(area.LockArea(), platform::kErrLockViolation);
    EXPECT_EQ(platform::kErrLockViolation, Post(area, 5));  // the save answers the lock's code
    EXPECT_FALSE(area.AreaLocked());
    EXPECT_TRUE(other->UnlockArea());
    EXPECT_FALSE(area.UnlockArea());
    EXPECT_EQ(0, Post(area, 6));
    EXPECT_EQ(5, area.ActiveCount());
  }
}

}  // namespace
}  // namespace tarvo
