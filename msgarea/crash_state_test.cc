// Every power cut a save, a delete or a rewrite can meet, in each format:
// the crash-state explorer (testing/crash_state_test_util.h) records the
// change, rebuilds what a cut at each flush and after each change reported
// done may leave, and each state is read whole, takes the next post, and is
// read again. Nothing reported done may be missing, nothing may be there
// twice, and the next post must answer 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "msgarea/squish/squish_records.h"
#include "testing/crash_state_test_util.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::CrashCut;
using testing_support::CrashExploreOptions;
using testing_support::CrashFigures;
using testing_support::CrashRecorder;
using testing_support::CrashVerdict;
using testing_support::TempDir;

constexpr int kNextPost = 999;

// Long enough that a message's frame or header crosses sector boundaries.
std::string Filler(int id) { return std::string(600, static_cast<char>('a' + id % 26)); }

uint16_t Post(MessageArea& area, int id) {
  const std::string name = "Post " + std::to_string(id);
  area.BeginMessage();
  area.PutSender("Tarvo");
  area.PutRecipient("Sysop");
  area.PutSubject(name);
  area.PutDateText("12-21-93");
  area.PutTimeText("10:17:00");
  area.AppendLine(name);
  area.AppendLine(Filler(id));
  return area.SaveMessage();
}

// What a reader finds: each message by its number in the subject; a
// message whose text is not what was posted counts as garbled.
struct Found {
  bool opened = false;
  std::map<int, int> ids;  // id -> times found
  int garbled = 0;
};

Found ReadAll(const std::string& specifier) {
  Found found;
  std::unique_ptr<MessageArea> area;
  if (!MakeArea(area, specifier)) return found;
  if (!area->AreaExists()) {
    found.opened = true;  // no base yet: nothing in it
    return found;
  }
  if (area->OpenArea() != 0) return found;
  found.opened = true;
  int steps = 0;
  for (area->GoToNumber(0); area->PositionValid() && ++steps < 100000; area->GoToNext()) {
    area->LoadHeader();
    if (area->TestDeleted()) continue;
    const std::string subject = area->SubjectText();
    int id = 0;
    if (std::sscanf(subject.c_str(), "Post %d", &id) != 1) {
      ++found.garbled;
      continue;
    }
    area->RewindText();
    std::string text;
    for (int i = 0; i < 100000 && !area->TextExhausted(); ++i) text += area->ReadTextChar();
    if (text.find(subject + "\r" + Filler(id) + "\r") == std::string::npos) {
      ++found.garbled;
      continue;
    }
    ++found.ids[id];
  }
  area->CloseArea();
  return found;
}

std::unique_ptr<MessageArea> OpenBase(const std::string& specifier, uint16_t maximum) {
  std::unique_ptr<MessageArea> area;
  if (!MakeArea(area, specifier)) return nullptr;
  if (!area->AreaExists() && area->CreateArea(maximum, 0) != 0) return nullptr;
  if (area->OpenArea() != 0) return nullptr;
  return area;
}

// Finds the message of this id and makes it current.
bool GoToId(MessageArea& area, int id) {
  const std::string subject = "Post " + std::to_string(id);
  for (area.GoToNumber(0); area.PositionValid(); area.GoToNext()) {
    area.LoadHeader();
    if (area.SubjectText() == subject && !area.TestDeleted()) return true;
  }
  return false;
}

struct Action {
  enum Kind { kPost, kDelete, kRewrite } kind;
  int id;
};

struct Scenario {
  std::string name;
  char letter;           // J, S or F
  uint16_t maximum = 0;  // Squish purge limit (0: none)
  int existing = 0;      // messages 1..existing posted before the recording
  std::vector<Action> actions;
};

// The messages after the first `done` actions, in age order; with a
// limit, a post purges the oldest.
std::vector<int> Expected(const Scenario& s, uint32_t done) {
  std::vector<int> ids;
  auto post = [&](int id) {
    ids.push_back(id);
    if (s.maximum != 0 && ids.size() > s.maximum) ids.erase(ids.begin());
  };
  for (int i = 1; i <= s.existing; ++i) post(i);
  for (uint32_t k = 0; k < done && k < s.actions.size(); ++k) {
    const Action& a = s.actions[k];
    if (a.kind == Action::kPost) post(a.id);
    if (a.kind == Action::kDelete) ids.erase(std::find(ids.begin(), ids.end(), a.id));
  }
  return ids;
}

CrashVerdict CheckState(const Scenario& s, const std::string& root, const CrashCut& cut) {
  CrashVerdict v;
  const std::string specifier = std::string(1, s.letter) + root + "/mail/base";
  const std::vector<int> before = Expected(s, cut.done);
  const std::vector<int> after = Expected(s, cut.done + 1);  // the change in flight done
  std::set<int> allowed(before.begin(), before.end());
  allowed.insert(after.begin(), after.end());
  // What the change in flight neither adds nor removes must be there.
  std::vector<int> kept;
  for (int id : before) {
    if (std::find(after.begin(), after.end(), id) != after.end()) kept.push_back(id);
  }
  std::set<int> missing;
  auto say = [&](const std::string& what) {
    if (v.why.size() < 300) v.why += what + "; ";
  };
  auto look = [&](const Found& f, const std::vector<int>& must, const char* when) {
    if (!f.opened) {
      v.readable = false;
      say(std::string("does not open ") + when);
      return;
    }
    if (f.garbled != 0) {
      v.readable = false;
      say(std::to_string(f.garbled) + " garbled " + when);
    }
    for (const auto& [id, times] : f.ids) {
      if (times > 1 || allowed.count(id) == 0) {
        v.readable = false;
        say("Post " + std::to_string(id) + " found " + std::to_string(times) + "x " + when);
      }
    }
    for (int id : must) {
      if (f.ids.count(id) == 0) {
        missing.insert(id);
        say("Post " + std::to_string(id) + " missing " + when);
      }
    }
  };
  const Found first = ReadAll(specifier);
  look(first, kept, "after the cut");
  {
    std::unique_ptr<MessageArea> area = OpenBase(specifier, s.maximum);
    const uint16_t code = area == nullptr ? 0xFFFF : Post(*area, kNextPost);
    if (code != 0) {
      v.readable = false;
      say("next post answers " + std::to_string(code));
    }
  }
  allowed.insert(kNextPost);
  // The next post may purge the oldest it found (the message in flight
  // among them, when the cut kept it).
  std::vector<int> must = kept;
  if (s.maximum != 0) {
    const size_t keep = s.maximum > 2 ? s.maximum - 2u : 0u;
    if (must.size() > keep) must.erase(must.begin(), must.end() - static_cast<long>(keep));
  }
  must.push_back(kNextPost);
  const Found second = ReadAll(specifier);
  look(second, must, "after the next post");
  missing.erase(kNextPost);
  v.lost = static_cast<uint32_t>(missing.size());
  return v;
}

CrashFigures Explore(const Scenario& s, uint32_t statesPerCut) {
  TempDir dir("/dev/shm");
  const std::string specifier = std::string(1, s.letter) + dir.File("mail/base");
  if (s.existing > 0) {
    std::unique_ptr<MessageArea> area = OpenBase(specifier, s.maximum);
    EXPECT_NE(area, nullptr);
    if (area == nullptr) return {};
    for (int i = 1; i <= s.existing; ++i) EXPECT_EQ(Post(*area, i), 0);
  }
  CrashRecorder recorder(dir.path());
  {
    std::unique_ptr<MessageArea> area = OpenBase(specifier, s.maximum);
    EXPECT_NE(area, nullptr);
    if (area == nullptr) return {};
    for (const Action& a : s.actions) {
      if (a.kind == Action::kPost) {
        EXPECT_EQ(Post(*area, a.id), 0);
      } else {
        EXPECT_TRUE(GoToId(*area, a.id)) << a.id;
        if (a.kind == Action::kDelete) {
          area->DeleteCurrent();
        } else {
          area->MarkReceived(true);
          area->RewriteHeader();
        }
      }
      recorder.Done(std::to_string(a.id));
    }
  }
  recorder.Stop();
  CrashExploreOptions options;
  options.statesPerCut = statesPerCut;
  const CrashFigures figures = ExploreCrashStates(
      recorder, options, [&](const std::string& root, const CrashCut& cut) {
        return CheckState(s, root, cut);
      });
  std::printf("%s\n", testing_support::CrashFiguresText(s.name, figures).c_str());
  return figures;
}

std::vector<Action> Posts(int from, int to) {
  std::vector<Action> actions;
  for (int id = from; id <= to; ++id) actions.push_back({Action::kPost, id});
  return actions;
}

void ExpectSurvives(const Scenario& s, uint32_t statesPerCut) {
  const CrashFigures f = Explore(s, statesPerCut);
  EXPECT_GT(f.tried, 0u);
  EXPECT_EQ(f.unreadable, 0u) << testing_support::CrashFiguresText(s.name, f);
  EXPECT_EQ(f.lost, 0u) << testing_support::CrashFiguresText(s.name, f);
}

class CrashStateQuick : public testing::TestWithParam<char> {};

// A post into a new base and into one of 45 messages (an index, a header
// file, crossing a sector boundary), then a delete and a rewrite.
TEST_P(CrashStateQuick, PostIntoNewBase) {
  ExpectSurvives({std::string(1, GetParam()) + " new base", GetParam(), 0, 0, Posts(1, 2)}, 40);
}

TEST_P(CrashStateQuick, PostIntoExistingBase) {
  ExpectSurvives({std::string(1, GetParam()) + " existing base", GetParam(), 0, 45, Posts(46, 47)}, 40);
}

INSTANTIATE_TEST_SUITE_P(Formats, CrashStateQuick, testing::Values('J', 'S', 'F'));

TEST(CrashStateQuickShared, DeleteAndRewrite) {
  for (char letter : {'J', 'S'}) {
    ExpectSurvives({std::string(1, letter) + " delete and rewrite", letter, 0, 45,
                    {{Action::kDelete, 10}, {Action::kRewrite, 20}, {Action::kDelete, 45}}},
                   40);
  }
}

// A Squish save once wrote the new frame and the old last frame's link to
// it under one flush: a cut could keep the 28-byte link alone, pointing at
// the end of data (past the end of the file), and the previous message then
// failed to load (1002) and every later post with it (74).
TEST(SquishPowerCut, NoLinkReachesTheDiskBeforeItsFrame) {
  ExpectSurvives({"Squish existing base", 'S', 0, 45, Posts(46, 47)}, 200);
}

// ... and a base a cut left so (by the old order, or another program) is
// mended by the next lock: the link is cleared, every message loads and
// the next post goes in.
TEST(SquishPowerCut, NextLockMendsALinkToTheEndOfData) {
  TempDir dir("/dev/shm");
  const std::string specifier = "S" + dir.File("mail/base");
  {
    std::unique_ptr<MessageArea> area = OpenBase(specifier, 0);
    ASSERT_NE(area, nullptr);
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(Post(*area, id), 0);
  }
  std::vector<uint8_t> sqd = testing_support::ReadFileBytes(dir.File("mail/base.sqd"));
  const SquishBaseHeader header = DecodeBaseHeader(sqd.data());
  ASSERT_EQ(header.endOfData, sqd.size());
  SquishFrameHeader last = DecodeFrameHeader(sqd.data() + header.lastFrame);
  last.nextFrame = header.endOfData;
  EncodeFrameHeader(last, sqd.data() + header.lastFrame);
  testing_support::WriteFileBytes(dir.File("mail/base.sqd"), sqd);
  {
    std::unique_ptr<MessageArea> area = OpenBase(specifier, 0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Post(*area, 4), 0);
    EXPECT_EQ(Post(*area, 5), 0);
  }
  const Found found = ReadAll(specifier);
  EXPECT_EQ(found.garbled, 0);
  EXPECT_EQ(found.ids, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
}

// A save that purges closes the index up, the one rewrite of existing
// records a post makes. Written in place, a cut could tear it: the index
// then named one frame twice (a reader showed that message twice) and the
// next lock refused the base (1002).
TEST(SquishPowerCut, PurgeIndexRewriteIsNeverTorn) {
  ExpectSurvives({"Squish purge at 45", 'S', 45, 45, Posts(46, 47)}, 200);
}

// The same at full size: a few hundred states per cut.
class CrashStateSlow : public testing::TestWithParam<char> {};

TEST_P(CrashStateSlow, PostsDeletesAndRewrites) {
  ExpectSurvives({std::string(1, GetParam()) + " new base", GetParam(), 0, 0, Posts(1, 3)}, 300);
  ExpectSurvives({std::string(1, GetParam()) + " existing base", GetParam(), 0, 80, Posts(81, 83)}, 300);
  if (GetParam() != 'F') {
    ExpectSurvives({std::string(1, GetParam()) + " delete and rewrite", GetParam(), 0, 80,
                    {{Action::kDelete, 1}, {Action::kRewrite, 40}, {Action::kDelete, 60},
                     {Action::kPost, 81}, {Action::kDelete, 81}}},
                   300);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CrashStateSlow, testing::Values('J', 'S', 'F'));

TEST(CrashStateSlowSquish, SavesThatPurgeAt200And400) {
  ExpectSurvives({"Squish purge at 200", 'S', 200, 200, Posts(201, 202)}, 300);
  ExpectSurvives({"Squish purge at 400", 'S', 400, 400, Posts(401, 402)}, 300);
}

}  // namespace
}  // namespace tarvo
