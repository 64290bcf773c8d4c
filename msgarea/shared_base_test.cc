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

uint16_t Post(MessageArea& area, int id) {
  area.BeginMessage();
  area.SetMessageKind(kKindEchomail);
  area.MarkLocal(true);
  area.PutOrigAddress({2, 250, 5, 0});
  area.PutSender("Tarvo");
  area.PutRecipient("All");
  area.PutSubject("Post " + std::to_string(id));
  area.PutDateText("12-21-93");
  area.PutTimeText("10:17:00");
  area.AppendLine("Post " + std::to_string(id));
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
        if (!other->LockArea()) return 1;
        other->UnlockArea();
        return 0;
      });
      EXPECT_EQ(std::vector<int>{0}, exits);
    }
    EXPECT_GE(writes, 3) << letter;
  }
}

}  // namespace
}  // namespace tarvo
