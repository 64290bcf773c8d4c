// Every file step of a save, a delete and a header rewrite fails in turn:
// afterwards the base must check clean, every message saved before must
// read back whole, the operation must answer success exactly when its
// change is there, and the next save must work and leave a clean base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "msgarea/area_factory.h"
#include "msgarea/jam/jam_area.h"
#include "testing/jam_test_util.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace {

namespace fault = platform::fault;
using tarvo::jam::BaseCheck;
using tarvo::jam::StoredMessage;
using testing_support::ListDirectory;
using testing_support::TempDir;

std::string LongText() {
  std::string text;
  for (int i = 0; text.size() < 10000; ++i) text += "Line " + std::to_string(i) + " of a long text\r";
  return text;
}

// Opens base through the factory (creating it when missing) and posts one
// message; answers the save's status, or 1 when the base does not open.
uint16_t Post(const std::string& base, const std::string& subject, const std::string& text) {
  std::unique_ptr<tarvo::MessageArea> area;
  if (!tarvo::OpenOrCreateArea(area, "J" + base)) return 1;
  tarvo::jam::Post post;
  post.subject = subject;
  post.text = text;
  return tarvo::jam::PostMessage(*dynamic_cast<tarvo::JamArea*>(area.get()), post);
}

std::unique_ptr<tarvo::JamArea> Open(const std::string& base, uint16_t* code) {
  auto area = tarvo::JamArea::New();
  area->AssignPath(base);
  *code = area->OpenArea();
  return area;
}

uint16_t SaveShort(const std::string& base) { return Post(base, "New", "A short text\r"); }
uint16_t SaveLong(const std::string& base) { return Post(base, "New", LongText()); }

uint16_t DeleteSecond(const std::string& base) {
  uint16_t code = 0;
  auto area = Open(base, &code);
  if (code != 0) return code;
  area->SetCurrentNumber(2);
  area->LoadHeader();
  area->DeleteCurrent();
  return area->status();
}

uint16_t MarkSecondReceived(const std::string& base) {
  uint16_t code = 0;
  auto area = Open(base, &code);
  if (code != 0) return code;
  area->SetCurrentNumber(2);
  area->LoadHeader();
  area->MarkReceived(true);
  area->RewriteHeader();
  return area->status();
}

bool HasSubject(const std::vector<StoredMessage>& messages, const std::string& subject) {
  for (const StoredMessage& m : messages) {
    if (m.subject == subject) return true;
  }
  return false;
}

bool Saved(const std::vector<StoredMessage>& after) { return HasSubject(after, "New"); }

bool SecondGone(const std::vector<StoredMessage>& after) {
  for (const StoredMessage& m : after) {
    if (m.number == 2) return false;
  }
  return true;
}

bool SecondReceived(const std::vector<StoredMessage>& after) {
  for (const StoredMessage& m : after) {
    if (m.number == 2) return m.received;
  }
  return false;
}

struct Scenario {
  const char* name;
  int messagesBefore;  // -1: no base at all
  uint16_t (*run)(const std::string& base);
  bool (*done)(const std::vector<StoredMessage>& after);
};

struct FailureKind {
  const char* name;
  uint16_t error;
  bool failAfter;  // every step from N on fails: the disk is gone
};

class JamFaultWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.File("b");
    platform::SetDelayForTesting([](uint32_t) {});
  }
  void TearDown() override {
    fault::Disarm();
    platform::SetDelayForTesting(nullptr);
  }

  void MakeBase(int messages) {
    for (int i = 1; i <= messages; ++i) {
      ASSERT_EQ(Post(base_, "Message " + std::to_string(i), "Text of message " + std::to_string(i) + "\r"), 0);
    }
  }

  void Walk(const Scenario& sc) {
    SCOPED_TRACE(sc.name);
    MakeBase(sc.messagesBefore);
    const tarvo::jam::BaseFiles files(base_);
    const std::vector<StoredMessage> before = tarvo::jam::ReadMessages(base_);

    fault::Plan counting;
    fault::Arm(counting);
    ASSERT_EQ(sc.run(base_), 0);
    const uint64_t steps = fault::Count();
    const std::string trace = fault::TraceText();
    fault::Disarm();
    ASSERT_GT(steps, 10u) << trace;

    std::vector<FailureKind> kinds = {
        {"write fault at one step", 101, false},
        {"every step failing from there on", 101, true},
    };
    // Busy answers are retried; once is enough to show it.
    if (sc.run == SaveShort) kinds.push_back({"access denied at one step", 5, false});
    for (const FailureKind& kind : kinds) {
      for (uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE(std::string(kind.name) + ", step " + std::to_string(n) + " of " + trace);
        files.Restore();
        fault::Plan plan;
        plan.at = n;
        plan.action = fault::Action::kFail;
        plan.error = kind.error;
        plan.failAfter = kind.failAfter;
        fault::Arm(plan);
        const uint16_t answer = sc.run(base_);
        fault::Disarm();

        const BaseCheck check = tarvo::jam::CheckBase(base_);
        EXPECT_TRUE(check.problems.empty()) << tarvo::jam::Describe(check);
        const std::vector<StoredMessage> after = tarvo::jam::ReadMessages(base_);
        const bool done = sc.done(after);
        if (kind.failAfter) {
          // Nothing could be put back: the count may be off until the next change.
          EXPECT_TRUE(answer != 0 || done);
          EXPECT_LE(std::abs(static_cast<int64_t>(check.activeStored) - check.activeFound), 1)
              << tarvo::jam::Describe(check);
        } else {
          EXPECT_EQ(answer == 0, done) << "answer " << answer;
          EXPECT_TRUE(check.CountRight()) << tarvo::jam::Describe(check);
        }
        ExpectKept(before, after, sc.done == SecondGone && done);

        // The next save works and leaves a clean base.
        ASSERT_EQ(Post(base_, "After", "The next message\r"), 0);
        const BaseCheck again = tarvo::jam::CheckBase(base_);
        EXPECT_TRUE(again.problems.empty() && again.CountRight()) << tarvo::jam::Describe(again);
        const std::vector<StoredMessage> last = tarvo::jam::ReadMessages(base_);
        ASSERT_EQ(last.size(), after.size() + 1);
        EXPECT_EQ(last.back().subject, "After");
        ExpectKept(after, last, false);
        // Nothing left behind in the working directory.
        EXPECT_TRUE(ListDirectory(work_.path()).empty());
      }
    }
  }

  // Every message of `before` is in `after`, whole; with `secondDeleted`
  // except message 2. None fails to load.
  static void ExpectKept(const std::vector<StoredMessage>& before,
                         const std::vector<StoredMessage>& after, bool secondDeleted) {
    for (const StoredMessage& m : after) EXPECT_NE(m.subject, "(load failed)") << m.number;
    for (const StoredMessage& m : before) {
      if (secondDeleted && m.number == 2) continue;
      bool found = false;
      for (const StoredMessage& a : after) found = found || a == m;
      EXPECT_TRUE(found) << "message " << m.number << " " << m.subject;
    }
  }

  TempDir dir_;
  TempDir work_;
  testing_support::ScopedCurrentDir cwd_{work_.path()};
  std::string base_;
};

TEST_F(JamFaultWalk, SaveIntoABase) { Walk({"save", 2, SaveShort, Saved}); }

TEST_F(JamFaultWalk, SaveOfALongText) { Walk({"save of a long text", 2, SaveLong, Saved}); }

TEST_F(JamFaultWalk, SaveIntoAMissingBase) { Walk({"save into a missing base", 0, SaveShort, Saved}); }

TEST_F(JamFaultWalk, Delete) { Walk({"delete", 3, DeleteSecond, SecondGone}); }

TEST_F(JamFaultWalk, Rewrite) { Walk({"rewrite", 3, MarkSecondReceived, SecondReceived}); }

}  // namespace
