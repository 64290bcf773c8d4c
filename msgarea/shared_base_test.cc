// What the two formats of shared bases, JAM and Squish, answer alike when a
// step of a save fails: the file layer's number for a failed seek, and the
// base's lock let go on the way out, for the next program at once.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/file_services.h"
#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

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

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The formats whose files note their failures in the area's status.
const char* const kStatusLetters[] = {"J", "S", "F"};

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

// The files a change makes durable, flush by flush ("jhr" for the .jhr
// file), traced through the file layer. A flush with no write to its file
// since that file's last flush is named in *idle: each flush must follow
// new bytes.
std::vector<std::string> FlushedFiles(const std::function<uint16_t()>& change, std::string* idle) {
  fault::Plan plan;
  plan.ops = fault::Bit(fault::Op::kWrite) | fault::Bit(fault::Op::kTruncate) |
             fault::Bit(fault::Op::kFlush);
  fault::ScopedPlan trace(plan);
  EXPECT_EQ(0, change());
  std::vector<std::string> flushed;
  std::set<std::string> written;
  for (const fault::TracedStep& step : fault::TraceWithFiles()) {
    if (step.op != fault::Op::kFlush) {
      written.insert(step.file);
      continue;
    }
    // A directory is flushed for the names a step made in it; a file made
    // under no name (a whole new index) is shown as such.
    if (!step.file.empty() && step.file.back() == '/') {
      flushed.push_back("dir");
      continue;
    }
    const size_t dot = step.file.rfind('.');
    std::string ext = step.file.find(" (deleted)") != std::string::npos ? "unnamed"
                      : dot == std::string::npos                       ? step.file
                                                                       : step.file.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (written.erase(step.file) == 0) *idle += ext + " ";
    flushed.push_back(ext);
  }
  return flushed;
}

// A delete and a rewrite answer nothing: the test looks at what they did.
uint16_t DeleteNumber(MessageArea& area, int32_t number) {
  area.SetCurrentNumber(number);
  area.LoadHeader();
  area.DeleteCurrent();
  return 0;
}

uint16_t MarkReceived(MessageArea& area, int32_t number) {
  area.SetCurrentNumber(number);
  area.LoadHeader();
  area.MarkReceived(true);
  area.RewriteHeader();
  return 0;
}

// Every change of a shared base flushes its files in the order
// docs/flushes.md, docs/jam.md and docs/squish.md give: the number of
// flushes alone would not see one file flushed where another should be.
TEST(SharedBaseTest, EveryChangeFlushesItsFilesInTheDocumentedOrder) {
  struct Case {
    const char* letter;
    const char* change;
    std::vector<std::string> flushed;
  } cases[] = {
      // Text, header marked deleted, index record, header live, base header.
      {"J", "save", {"jdt", "jhr", "jdx", "jhr", "jhr"}},
      // Base header, the header's deleted bit, the index record.
      {"J", "delete", {"jhr", "jhr", "jdx"}},
      {"J", "rewrite", {"jhr"}},
      // New frame, the link to it, index entry, base header.
      {"S", "save", {"sqd", "sqd", "sqi", "sqd"}},
      // New frame and the link to it, the whole index written anew under
      // no name and its directory once it has the name, the base header,
      // then the oldest frame (the chain's first: no links inside the chain
      // to mend) goes behind the free chain.
      {"S", "save that purges", {"sqd", "sqd", "unnamed", "dir", "sqd", "sqd"}},
      // The index closed up (written anew, then its directory), the links
      // around the frame inside the chain, the base header, the frame
      // behind the free chain.
      {"S", "delete", {"unnamed", "dir", "sqd", "sqd", "sqd"}},
      // The message header, then the index with its entry changed, written
      // anew (an entry may straddle a sector) and its directory.
      {"S", "rewrite", {"sqd", "unnamed", "dir"}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.letter) + " " + c.change;
    SCOPED_TRACE(what);
    TempDir dir;
    std::unique_ptr<MessageArea> area;
    ASSERT_TRUE(MakeArea(area, c.letter + dir.File("base")));
    const bool purges = std::string(c.change) == "save that purges";
    ASSERT_EQ(0, area->CreateArea(purges ? 3 : 200, 0));
    ASSERT_EQ(0, area->OpenArea());
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(0, Post(*area, id));
    const std::map<std::string, std::function<uint16_t()>> changes = {
        {"save", [&] { return Post(*area, 4); }},
        {"save that purges", [&] { return Post(*area, 4); }},
        {"delete", [&] { return DeleteNumber(*area, 2); }},
        {"rewrite", [&] { return MarkReceived(*area, 2); }},
    };
    std::string idle;
    EXPECT_EQ(FlushedFiles(changes.at(c.change), &idle), c.flushed);
    EXPECT_EQ(idle, "") << "flushed with nothing new";
    const std::map<std::string, int32_t> counts = {
        {"save", 4}, {"save that purges", 3}, {"delete", 2}, {"rewrite", 3}};
    EXPECT_EQ(area->ActiveCount(), counts.at(c.change));
    if (std::string(c.change) == "rewrite") {
      area->SetCurrentNumber(2);
      area->LoadHeader();
      EXPECT_TRUE(area->TestReceived());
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

// A save that fails at a step on one of the base's files says which, in
// every format (*.MSG too): the area's status names the step's number,
// its cause and that file, for the message the post gives the user.
TEST(SharedBaseTest, AFailedStepIsNotedWithItsFile) {
  for (const char* letter : kStatusLetters) {
    Base base(letter);
    ASSERT_NE(nullptr, base.area);
    // The post's writes and flushes, with the files they went to.
    std::vector<fault::TracedStep> steps;
    {
      fault::Plan plan;
      plan.ops = fault::Bit(fault::Op::kWrite) | fault::Bit(fault::Op::kFlush);
      fault::ScopedPlan trace(plan);
      ASSERT_EQ(0, Post(*base.area, 3));
      steps = fault::TraceWithFiles();
    }
    ASSERT_FALSE(steps.empty());
    for (size_t at = 1; at <= steps.size(); ++at) {
      const fault::TracedStep& step = steps[at - 1];
      // A directory flushed for a new name has no file of the base.
      if (step.file.empty() || step.file.back() == '/') continue;
      SCOPED_TRACE(std::string(letter) + " step " + std::to_string(at) + " on " + step.file);
      // A failed post can leave what the next one reuses: each step is
      // failed in a base of its own, as it was traced.
      Base fresh(letter);
      ASSERT_NE(nullptr, fresh.area);
      fresh.area->ClearStatus();
      fault::Plan plan;
      plan.at = at;
      plan.action = fault::Action::kFail;
      plan.error = platform::kErrWriteFault;
      plan.ops = fault::Bit(fault::Op::kWrite) | fault::Bit(fault::Op::kFlush);
      uint16_t code = 0;
      {
        fault::ScopedPlan failing(plan);
        code = Post(*fresh.area, 3);
      }
      // Squish answers its own code for the step at the face.
      ASSERT_NE(0, code) << fault::TraceText();
      const platform::Status& status = fresh.area->LastStatus();
      EXPECT_EQ(platform::kErrWriteFault, status.code);
      // The base's names are found whatever their case on disk; a file
      // without a name yet (a *.MSG message being built) is named by its
      // directory.
      std::string traced = step.file.substr(step.file.find("/mail/"));
      if (traced.find(" (deleted)") != std::string::npos) traced.erase(traced.rfind('/') + 1);
      ASSERT_EQ(0u, status.file.rfind(fresh.dir.path(), 0)) << status.file;
      EXPECT_EQ(Lower(traced), Lower(status.file.substr(fresh.dir.path().size())));
      EXPECT_FALSE(status.Reason().empty());
    }
  }
}

}  // namespace
}  // namespace tarvo
