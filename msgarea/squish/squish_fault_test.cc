// A failure at every single file operation of a save (with and without a
// purge, into a fresh frame or a reused one), a delete and a rewrite: the
// base must hold every message it held, whole, pass the structural check,
// answer the failure, and take the next save into a consistent base.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

namespace fault = platform::fault;
using tarvo::squish::CheckBase;
using tarvo::squish::Post;
using tarvo::squish::ReadMessages;
using tarvo::squish::StoredMessage;
using testing_support::TempDir;

std::unique_ptr<SquishArea> NewBase(const std::string& base, uint16_t maximum) {
  std::unique_ptr<SquishArea> area = SquishArea::New();
  area->AssignPath(base);
  if (area->CreateArea(maximum, 0) != 0 || area->OpenArea() != 0) return nullptr;
  return area;
}

std::string Text(int i, size_t length) {
  return "message " + std::to_string(i) + " " + std::string(length, static_cast<char>('a' + i % 26)) + "\r";
}

void PostAll(SquishArea& area, int from, int to, size_t length) {
  for (int i = from; i <= to; ++i) ASSERT_EQ(Post(area, "Sysop", Text(i, length)), 0) << i;
}

void CopyBase(const std::string& from, const std::string& to) {
  for (const char* ext : {".sqd", ".sqi", ".sql"}) {
    std::filesystem::copy_file(from + ext, to + ext);
  }
}

// What a change may do to the messages: those in `mayGo` may be gone
// afterwards, `added` may have been added.
struct Scenario {
  const char* what;
  std::function<void(const std::string& base)> build;
  // Runs the change on the open base; answers its result (0 = done).
  std::function<uint16_t(SquishArea&)> change;
  std::vector<int32_t> mayGo;  // unique ids
  std::string added;           // text of a message the change adds
  int32_t maximum = 0;         // the base's purge limit
};

uint16_t SaveOne(SquishArea& area) { return Post(area, "Sysop", "the new one\r"); }

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> s;
  s.push_back({"save appended at the end of data",
               [](const std::string& base) {
                 auto area = NewBase(base, 0);
                 PostAll(*area, 1, 3, 40);
               },
               SaveOne, {}, "the new one\r", 0});
  // Free chain 2 -> 4 -> 5; the new message fits frame 4 best, in the middle.
  s.push_back({"save into a free frame in the middle of the free chain",
               [](const std::string& base) {
                 auto area = NewBase(base, 0);
                 PostAll(*area, 1, 1, 10);
                 PostAll(*area, 2, 2, 200);
                 PostAll(*area, 3, 3, 10);
                 PostAll(*area, 4, 4, 20);
                 PostAll(*area, 5, 6, 200);
                 for (int32_t id : {2, 4, 5}) area->DeleteByUmsgid(id);
               },
               SaveOne, {}, "the new one\r", 0});
  // Maximum 5, full, two frames free: the new message takes the first free
  // frame and the purge frees the oldest.
  s.push_back({"save with purge into a reused frame",
               [](const std::string& base) {
                 auto area = NewBase(base, 5);
                 PostAll(*area, 1, 1, 20);
                 PostAll(*area, 2, 7, 60);
               },
               SaveOne, {3}, "the new one\r", 5});
  s.push_back({"save with purge of a full base of 200",
               [](const std::string& base) {
                 auto area = NewBase(base, 200);
                 PostAll(*area, 1, 200, 30);
               },
               SaveOne, {1}, "the new one\r", 200});
  // A skip count of 2 keeps the two oldest: the purge removes from inside.
  s.push_back({"save with purge behind a skip count",
               [](const std::string& base) {
                 auto area = NewBase(base, 4);
                 PostAll(*area, 1, 4, 30);
                 std::vector<uint8_t> sqd = testing_support::ReadFileBytes(base + ".sqd");
                 PutS32(sqd.data() + kBhSkipCount, 2);
                 testing_support::WriteFileBytes(base + ".sqd", sqd);
               },
               SaveOne, {3}, "the new one\r", 4});
  s.push_back({"delete from the middle",
               [](const std::string& base) {
                 auto area = NewBase(base, 0);
                 PostAll(*area, 1, 5, 30);
               },
               [](SquishArea& area) {
                 area.ClearStatus();
                 area.DeleteByUmsgid(3);
                 return area.status();
               },
               {3}, "", 0});
  s.push_back({"delete of the first and of the last",
               [](const std::string& base) {
                 auto area = NewBase(base, 0);
                 PostAll(*area, 1, 4, 30);
               },
               [](SquishArea& area) {
                 area.ClearStatus();
                 area.DeleteByUmsgid(1);
                 if (area.status() == 0) area.DeleteByUmsgid(4);
                 return area.status();
               },
               {1, 4}, "", 0});
  s.push_back({"rewrite of a header",
               [](const std::string& base) {
                 auto area = NewBase(base, 0);
                 PostAll(*area, 1, 4, 30);
               },
               [](SquishArea& area) {
                 area.ClearStatus();
                 area.GoToNumber(2);
                 area.LoadHeader();
                 area.MarkReceived(true);
                 area.RewriteHeader();
                 return area.status();
               },
               {}, "", 0});
  return s;
}

// The messages after a change that answered `result`: those that must stay
// are there unchanged, the rest are known ones.
void CheckMessages(const std::vector<StoredMessage>& before, const Scenario& sc,
                   const std::vector<StoredMessage>& now, bool done, const std::string& where) {
  size_t k = 0;
  for (const StoredMessage& m : before) {
    bool mayGo = std::find(sc.mayGo.begin(), sc.mayGo.end(), m.id) != sc.mayGo.end();
    if (k < now.size() && now[k] == m) {
      EXPECT_FALSE(done && mayGo) << where << ": message " << m.id << " is still there";
      ++k;
    } else {
      EXPECT_TRUE(mayGo) << where << ": message " << m.id << " is missing or changed";
    }
  }
  if (k < now.size() && !sc.added.empty() && now[k].text == sc.added) ++k;
  else EXPECT_FALSE(done && !sc.added.empty()) << where << ": the new message is missing";
  EXPECT_EQ(k, now.size()) << where << ": unknown messages";
}

class SquishFaultTest : public ::testing::TestWithParam<size_t> {};

TEST_P(SquishFaultTest, AFailureAtEveryStepLeavesASoundBaseAndTheNextSaveWorks) {
  TempDir dir;
  {
    const Scenario sc = Scenarios()[GetParam()];
    std::string model = dir.File("model");
    sc.build(model);
    const std::vector<StoredMessage> before = ReadMessages(model);
    ASSERT_EQ(CheckBase(model, true), "") << sc.what;

    // The steps of the change, counted on a copy where nothing fails.
    uint64_t steps = 0;
    {
      std::string base = model + "-count";
      CopyBase(model, base);
      auto area = tarvo::squish::OpenExisting(base);
      ASSERT_TRUE(area);
      fault::Plan plan;
      fault::ScopedPlan counting(plan);
      ASSERT_EQ(sc.change(*area), 0) << sc.what;
      steps = fault::Count();
      ASSERT_EQ(CheckBase(base, true), "") << sc.what;
    }
    ASSERT_GT(steps, 5u) << sc.what;

    for (uint16_t error : {uint16_t{101}, uint16_t{5}}) {
      int answeredFailure = 0;
      for (uint64_t n = 1; n <= steps; ++n) {
        std::string where = std::string(sc.what) + ", step " + std::to_string(n) + " of " +
                            std::to_string(steps) + " fails with " + std::to_string(error);
        std::string base = model + "-" + std::to_string(error) + "-" + std::to_string(n);
        CopyBase(model, base);
        auto area = tarvo::squish::OpenExisting(base);
        ASSERT_TRUE(area) << where;
        uint16_t result;
        std::string trace;
        {
          fault::Plan plan;
          plan.at = n;
          plan.action = fault::Action::kFail;
          plan.error = error;
          fault::ScopedPlan failing(plan);
          result = sc.change(*area);
          trace = fault::TraceText();
        }
        where += " (" + trace + ")";
        bool done = result == 0;
        if (!done) ++answeredFailure;
        // Done is whole; anything else is at least safe.
        EXPECT_EQ(CheckBase(base, done), "") << where;
        std::vector<StoredMessage> now = ReadMessages(base);
        CheckMessages(before, sc, now, done, where);

        // The same program saves again: consistent, nothing lost.
        ASSERT_EQ(Post(*area, "Sysop", "afterwards\r"), 0) << where;
        EXPECT_EQ(CheckBase(base, true), "") << where;
        std::vector<StoredMessage> after = ReadMessages(base);
        ASSERT_FALSE(after.empty()) << where;
        EXPECT_EQ(after.back().text, "afterwards\r") << where;
        // Without a maximum nothing goes; with one, the purge may take
        // messages, never change or reorder them.
        std::vector<StoredMessage> kept(after.begin(), after.end() - 1);
        if (sc.maximum == 0) {
          EXPECT_EQ(kept, now) << where;
        } else {
          EXPECT_LE(after.size(), static_cast<size_t>(sc.maximum)) << where;
          EXPECT_TRUE(std::includes(now.begin(), now.end(), kept.begin(), kept.end(),
                                    [](const StoredMessage& x, const StoredMessage& y) {
                                      return x.id < y.id;
                                    }))
              << where;
          for (const StoredMessage& m : kept) {
            EXPECT_NE(std::find(now.begin(), now.end(), m), now.end()) << where << ": " << m.id;
          }
        }
      }
      // A write fault stops the change; access denied is tried again by the
      // file services and stops only steps that are not retried.
      EXPECT_GT(answeredFailure, 0) << sc.what << ", error " << error;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SquishFaultTest, ::testing::Range<size_t>(0, Scenarios().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name;
                           for (char c : std::string(Scenarios()[param.param].what)) {
                             if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
                             else if (c == ' ') name += '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tarvo
