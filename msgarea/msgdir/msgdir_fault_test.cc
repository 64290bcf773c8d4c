// Every file step of a save, a delete and a last-read store fails in turn
// (with several errors) or the process dies there; the directory must then
// hold every earlier message whole, the new one whole or not at all, no
// leftovers, and take the next save. And many writers at once, with a
// reader among them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "common/encoding.h"
#include "common/file_services.h"
#include "msgarea/area_factory.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "testing/msgdir_test_util.h"
#include "platform/fault.h"
#include "platform/file.h"

namespace tarvo {
namespace msgdir {
namespace {

namespace fault = platform::fault;
using testing_support::ReadFileBytes;
using testing_support::RunInChildren;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// By default longer than the area's window, so a save moves it.
std::string PostText(int id, size_t size = 5000) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += "Post " + std::to_string(id) + ", line " + std::to_string(line) + "\r";
  }
  return text;
}

uint16_t Post(MessageArea& area, int id, size_t size = 5000) {
  area.BeginMessage();
  area.SetMessageKind(kKindEchomail);
  area.MarkLocal(true);
  area.PutOrigAddress({2, 250, 5, 0});
  area.PutSender("Tarvo");
  area.PutRecipient("All");
  area.PutSubject("Post " + std::to_string(id));
  area.PutDateText("12-21-93");
  area.PutTimeText("10:17");
  area.AppendText(PostText(id, size));
  return area.SaveMessage();
}

// One run's post: the area opened (and made when missing) as tarvo does.
uint16_t PostInto(const std::string& dir, int id, size_t size = 5000) {
  std::unique_ptr<MessageArea> area;
  if (!OpenOrCreateArea(area, "F" + dir)) return kMsgStatusNoArea;
  return Post(*area, id, size);
}

// The bytes of post id, as a save with nothing failing stores them.
const std::vector<uint8_t>& Expected(int id) {
  static std::map<int, std::vector<uint8_t>> cache;
  if (cache.count(id) == 0) {
    TempDir scratch;
    EXPECT_EQ(0, PostInto(scratch.path(), id));
    cache[id] = ReadFileBytes(scratch.File(std::to_string(kFirstNewNumber) + ".msg"));
  }
  return cache[id];
}

// Which post each message number holds, as our reader sees the directory;
// a message that does not read back whole fails the test.
std::map<int, int> ReadBack(const std::string& dir) {
  std::map<int, int> posts;
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(dir);
  if (area->OpenArea() != 0) return posts;
  for (area->GoToNumber(1); area->PositionValid(); area->GoToNext()) {
    area->LoadHeader();
    EXPECT_EQ(0, area->status()) << area->MessageNumber();
    std::string subject = area->SubjectText();
    int id = subject.rfind("Post ", 0) == 0 ? std::atoi(subject.c_str() + 5) : 0;
    std::string text;
    for (char c = area->ReadTextChar(); !area->TextExhausted(); c = area->ReadTextChar()) {
      text.push_back(c);
    }
    EXPECT_EQ(PostText(id), text) << "message " << area->MessageNumber();
    posts[area->MessageNumber()] = id;
  }
  return posts;
}

// Where the file layer cannot make unnamed files, a hidden named file
// stands in, and a killed run may leave it.
bool UnnamedFilesHaveNames() {
  TempDir probe;
  platform::File file;
  if (platform::CreateUnnamedFile(probe.path(), &file) != 0) return false;
  return !testing_support::ListDirectory(probe.path()).empty();
}

std::vector<std::string> Faults(const std::string& dir, bool killed,
                                std::map<int, std::vector<uint8_t>>* messages = nullptr) {
  std::vector<std::string> faults = CheckMsgDir(dir, messages);
  if (killed && UnnamedFilesHaveNames()) {
    std::erase_if(faults, [](const std::string& f) { return f.rfind(".tmp", 0) == 0; });
  }
  return faults;
}

struct Scenario {
  const char* name;
  // Makes the directory the operation starts from (nothing fails here).
  std::function<void(const std::string& area)> prepare;
  // The operation under the plan; answers its result code.
  std::function<uint16_t(const std::string& area)> run;
  bool startsMissing;  // the area's directory does not exist yet
  int newId;           // the post it stores, 0 for none
  int deletedNumber;   // the message it deletes, 0 for none
  fault::Op visible;   // the step that makes its change seen
  bool lastRead;       // it stores user 5's last-read number
};

void PostSome(const std::string& area, int count) {
  for (int id = 1; id <= count; ++id) ASSERT_EQ(0, PostInto(area, id));
}

uint16_t DeleteSecond(const std::string& dir) {
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(dir);
  if (area->OpenArea() != 0) return kMsgStatusNoArea;
  area->GoToNumber(2);
  area->LoadHeader();
  area->DeleteCurrent();
  return area->status();
}

uint16_t StoreLastRead(const std::string& dir) {
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(dir);
  if (area->OpenArea() != 0) return kMsgStatusNoArea;
  area->StoreLastRead(5, 17);
  return area->status();
}

const Scenario kScenarios[] = {
    {"save", [](const std::string& a) { PostSome(a, 3); },
     [](const std::string& a) { return PostInto(a, 4); }, false, 4, 0, fault::Op::kRename,
     false},
    {"save into a missing directory", [](const std::string&) {},
     [](const std::string& a) { return PostInto(a, 1); }, true, 1, 0, fault::Op::kRename,
     false},
    {"delete", [](const std::string& a) { PostSome(a, 3); }, DeleteSecond, false, 0, 2,
     fault::Op::kErase, false},
    {"last-read store",
     [](const std::string& a) {
       PostSome(a, 2);
       WriteFileBytes(a + "/lastread.nx", {1, 0, 2, 0});
     },
     StoreLastRead, false, 0, 0, fault::Op::kWrite, true},
};

// The area's directory for a scenario, made unless it starts missing.
std::string AreaIn(const TempDir& tmp, const Scenario& sc) {
  const std::string area = tmp.File("mail/area");
  if (!sc.startsMissing) {
    EXPECT_TRUE(MakeDirectoryPath(area));
  }
  return area;
}

// A copy of the starting directory in tmp.
std::string CopyOf(const std::string& startArea, const TempDir& tmp, const Scenario& sc) {
  const std::string area = AreaIn(tmp, sc);
  for (const std::string& name : testing_support::ListDirectory(startArea)) {
    testing_support::CopyFile(startArea + "/" + name, area + "/" + name);
  }
  return area;
}

struct Kind {
  const char* name;
  fault::Action action;
  uint16_t error;
  bool failAfter;
};

const Kind kKinds[] = {
    {"fails with 101 (disk full)", fault::Action::kFail, 101, false},
    {"and every step after it fails", fault::Action::kFail, 101, true},
    {"is denied once (5)", fault::Action::kFail, 5, false},
    {"finds the name taken (80)", fault::Action::kFail, 80, false},
    {"is where the process is killed", fault::Action::kStop, 0, false},
};

// The last-read file after a store of 17 for user 5 into {1, 2}: the
// other users keep theirs; user 5 has 0 or 17, 17 when the store answered 0.
void CheckLastRead(const std::string& area, uint16_t code, const std::string& where) {
  std::vector<uint8_t> lastRead = ReadFileBytes(area + "/lastread.nx");
  ASSERT_TRUE(lastRead.size() == 4 || lastRead.size() == 12) << where << lastRead.size();
  EXPECT_EQ(1, GetU16(&lastRead[0])) << where;
  EXPECT_EQ(2, GetU16(&lastRead[2])) << where;
  uint16_t stored = lastRead.size() == 12 ? GetU16(&lastRead[10]) : 0;
  EXPECT_TRUE(stored == 0 || stored == 17) << where << stored;
  if (code == 0) {
    EXPECT_EQ(17, stored) << where;
  }
}

TEST(MsgDirFaultTest, EveryStepFailedOrKilledLeavesASoundDirectory) {
  for (const Scenario& sc : kScenarios) {
    // The steps of the operation, and the one that makes its change seen.
    // The directory each case starts from, made once.
    TempDir start;
    const std::string startArea = AreaIn(start, sc);
    sc.prepare(startArea);
    std::vector<fault::Op> trace;
    {
      TempDir tmp;
      const std::string area = CopyOf(startArea, tmp, sc);
      fault::ScopedPlan count(fault::Plan{});
      ASSERT_EQ(0, sc.run(area)) << sc.name;
      trace = fault::Trace();
    }
    ASSERT_FALSE(trace.empty()) << sc.name;
    size_t visibleStep = 0;
    while (visibleStep < trace.size() && trace[visibleStep] != sc.visible) ++visibleStep;
    ASSERT_LT(visibleStep, trace.size()) << sc.name << ": " << fault::TraceText();
    ++visibleStep;  // counted from 1, as the plan counts
    if (sc.newId != 0) {
      // Durable before seen, and seen durably before the answer: the file
      // is flushed right before it is linked, the directory last.
      EXPECT_EQ(fault::Op::kFlush, trace[visibleStep - 2]) << fault::TraceText();
      EXPECT_EQ(fault::Op::kFlush, trace.back()) << fault::TraceText();
    }

    for (const Kind& kind : kKinds) {
      for (uint64_t step = 1; step <= trace.size(); ++step) {
        const std::string where = std::string(sc.name) + ": step " + std::to_string(step) +
                                  " (" + fault::OpName(trace[step - 1]) + ") " + kind.name +
                                  ": ";
        TempDir tmp;
        const std::string area = CopyOf(startArea, tmp, sc);
        std::map<int, std::vector<uint8_t>> before;
        ASSERT_TRUE(CheckMsgDir(area, &before).empty());

        fault::Plan plan;
        plan.at = step;
        plan.action = kind.action;
        plan.error = kind.error;
        plan.failAfter = kind.failAfter;
        uint16_t code = 0;
        bool killed = false;
        if (kind.action == fault::Action::kStop) {
          std::vector<int> exit = RunInChildren(1, [&](int) {
            fault::Arm(plan);
            return sc.run(area) == 0 ? 0 : 1;
          });
          killed = exit[0] == 128 + 9;
          ASSERT_TRUE(killed) << where << "exit " << exit[0];
          code = 1;
        } else {
          fault::ScopedPlan armed(plan);
          code = sc.run(area);
        }
        // A save whose steps fail for good is never reported as success.
        if (sc.newId != 0 && kind.failAfter) {
          EXPECT_NE(0, code) << where;
        }

        std::map<int, std::vector<uint8_t>> after;
        std::vector<std::string> faults = Faults(area, killed, &after);
        EXPECT_TRUE(faults.empty()) << where << testing::PrintToString(faults);
        const bool mustHappen = code == 0;
        const bool mustNotHappen = code != 0 && step <= visibleStep;
        for (const auto& [n, bytes] : before) {
          if (n == sc.deletedNumber) {
            if (mustHappen) {
              EXPECT_EQ(0u, after.count(n)) << where;
            }
            if (mustNotHappen) {
              EXPECT_EQ(1u, after.count(n)) << where;
            }
          } else {
            ASSERT_EQ(1u, after.count(n)) << where << "message " << n << " lost";
          }
          if (after.count(n) != 0) {
            EXPECT_EQ(bytes, after[n]) << where << "message " << n;
          }
        }
        std::vector<int> added;
        for (const auto& [n, bytes] : after) {
          if (before.count(n) == 0) added.push_back(n);
        }
        if (sc.newId != 0 && mustHappen) {
          EXPECT_EQ(1u, added.size()) << where;
        }
        if (sc.newId == 0 || mustNotHappen) {
          EXPECT_TRUE(added.empty()) << where;
        }
        for (int n : added) {
          EXPECT_EQ(Expected(sc.newId), after[n]) << where << "message " << n;
          EXPECT_GT(n, before.empty() ? 0 : before.rbegin()->first) << where;
        }
        if (sc.lastRead) CheckLastRead(area, code, where);

        // The next save works and leaves a sound directory, in which our
        // reader reads every message whole.
        int highest = after.empty() ? 0 : after.rbegin()->first;
        ASSERT_EQ(0, PostInto(area, 9)) << where;
        std::map<int, int> posts = ReadBack(area);
        ASSERT_FALSE(posts.empty()) << where;
        EXPECT_EQ(std::max(highest + 1, kFirstNewNumber), posts.rbegin()->first) << where;
        EXPECT_EQ(9, posts.rbegin()->second) << where;
        faults = Faults(area, killed);
        EXPECT_TRUE(faults.empty()) << where << testing::PrintToString(faults);
      }
    }
  }
}

// What a reader finds while others post: every message it lists reads back
// whole. Answers how many messages the last scan held, -1 after a torn one.
int ScanWhole(const std::string& dir, size_t size) {
  std::unique_ptr<MsgDirArea> area = MsgDirArea::New();
  area->AssignPath(dir);
  if (area->OpenArea() != 0) return 0;
  int count = 0;
  for (area->GoToNumber(1); area->PositionValid(); area->GoToNext()) {
    area->LoadHeader();
    if (area->status() != 0) return -1;  // listed, so it must open
    std::string subject = area->SubjectText();
    int id = subject.rfind("Post ", 0) == 0 ? std::atoi(subject.c_str() + 5) : -1;
    std::string text;
    for (char c = area->ReadTextChar(); !area->TextExhausted(); c = area->ReadTextChar()) {
      text.push_back(c);
    }
    if (id < 0 || text != PostText(id, size)) return -1;
    ++count;
  }
  return count;
}

TEST(MsgDirConcurrencyTest, SixteenWritersIntoAMissingDirectoryStoreEveryPost) {
  constexpr int kWriters = 16;
  constexpr int kPosts = 100;
  constexpr size_t kSize = 400;
  // This is about racing, not power cuts: in memory, 3,200 flushes do not
  // wait in turn for a disk's journal.
  TempDir tmp("/dev/shm");
  const std::string area = tmp.File("mail/area");
  // Children 0-15 post and say when they are done (beside the area, not in
  // it); child 16 reads until it has seen every post or all are done.
  auto done = [&](int child) { return tmp.File("done." + std::to_string(child)); };
  std::vector<int> exits = RunInChildren(kWriters + 1, [&](int child) {
    if (child == kWriters) {
      for (;;) {
        int finished = 0;
        for (int w = 0; w < kWriters; ++w) finished += FileExists(done(w)) ? 1 : 0;
        int seen = ScanWhole(area, kSize);
        if (seen < 0) return 1;
        if (seen == kWriters * kPosts) return 0;
        if (finished == kWriters) return 2;
      }
    }
    int failed = 0;
    for (int k = 0; k < kPosts; ++k) {
      if (PostInto(area, child * 1000 + k, kSize) != 0) ++failed;
    }
    testing_support::WriteFileText(done(child), "");
    return failed;
  });
  for (int child = 0; child < kWriters; ++child) {
    EXPECT_EQ(0, exits[child]) << "saves that failed in writer " << child;
  }
  EXPECT_EQ(0, exits[kWriters]) << "reader: 1 a torn message, 2 never saw them all";

  std::map<int, std::vector<uint8_t>> files;
  std::vector<std::string> faults = CheckMsgDir(area, &files);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  EXPECT_EQ(static_cast<size_t>(kWriters * kPosts), files.size());
  EXPECT_EQ(kWriters * kPosts + 1, files.rbegin()->first);  // 2 to 1,601, no gaps
  std::set<int> ids;
  std::unique_ptr<MsgDirArea> reader = MsgDirArea::New();
  reader->AssignPath(area);
  ASSERT_EQ(0, reader->OpenArea());
  for (reader->GoToNumber(1); reader->PositionValid(); reader->GoToNext()) {
    reader->LoadHeader();
    ids.insert(std::atoi(reader->SubjectText().c_str() + 5));
  }
  EXPECT_EQ(static_cast<size_t>(kWriters * kPosts), ids.size());  // each post once
  EXPECT_EQ(kWriters * kPosts, ScanWhole(area, kSize));
}

}  // namespace
}  // namespace msgdir
}  // namespace tarvo
