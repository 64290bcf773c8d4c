// Several programs posting into one base at the same time, with a reader
// going over it meanwhile, and changes another program makes between two
// locks of one open base.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "msgarea/squish/squish_area.h"
#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// One open base keeps what it decoded of the index from lock to lock. A
// change that another program made meanwhile, anywhere in the index, must
// be taken in at the next lock: the delete below rewrites every entry from
// the first one, so an entry kept stale would overwrite that change.
TEST(SquishConcurrencyTest, ChangesBetweenTwoLocksAreTakenIn) {
  enum Change { kMarkReceived, kDelete, kPost };
  struct Case {
    const char* what;
    Change change;
    int32_t id;
  };
  const Case cases[] = {
      {"second entry marked received", kMarkReceived, 2},
      {"entry in the second hundred marked received", kMarkReceived, 130},
      {"last entry marked received", kMarkReceived, 150},
      {"entry in the first hundred deleted", kDelete, 40},
      {"last entry deleted", kDelete, 150},
      {"message added", kPost, 0},
  };
  const int32_t kMessages = 150;
  for (const Case& c : cases) {
    TempDir dir;
    std::string base = dir.File("b");
    ASSERT_TRUE(tarvo::squish::OpenBase(base));  // created with maximum 200
    auto mine = tarvo::squish::OpenExisting(base);
    ASSERT_TRUE(mine);
    for (int32_t i = 0; i < kMessages; ++i) ASSERT_EQ(tarvo::squish::Post(*mine, "Sysop", "x\r"), 0);

    auto other = tarvo::squish::OpenExisting(base);
    ASSERT_TRUE(other);
    std::set<int32_t> expectedIds;
    for (int32_t id = 2; id <= kMessages; ++id) expectedIds.insert(id);
    if (c.change == kMarkReceived) {
      other->GoToNumber(c.id);
      other->LoadHeader();
      other->MarkReceived(true);
      other->RewriteHeader();
    } else if (c.change == kDelete) {
      other->DeleteByUmsgid(c.id);
      expectedIds.erase(c.id);
    } else {
      ASSERT_EQ(tarvo::squish::Post(*other, "Sysop", "y\r"), 0);
      expectedIds.insert(kMessages + 1);
    }
    ASSERT_EQ(other->status(), 0) << c.what;

    mine->DeleteByUmsgid(1);
    ASSERT_EQ(mine->status(), 0) << c.what;
    std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
    std::vector<uint32_t> chain = tarvo::squish::MessageChain(sqd);
    std::vector<SquishIndexEntry> index = tarvo::squish::ReadIndexFile(base + ".sqi");
    ASSERT_EQ(index.size(), expectedIds.size()) << c.what;
    ASSERT_EQ(chain.size(), index.size()) << c.what;
    std::set<int32_t> ids;
    for (size_t i = 0; i < index.size(); ++i) {
      EXPECT_EQ(index[i].frameOffset, chain[i]) << c.what << ", entry " << i;
      bool received = c.change == kMarkReceived && index[i].umsgid == c.id;
      EXPECT_EQ(index[i].hash, received ? 0u : SquishNameHash("Sysop")) << c.what << ", entry " << i;
      ids.insert(index[i].umsgid);
    }
    EXPECT_EQ(ids, expectedIds) << c.what;
  }
}

// squish_poster runs, one thread each, counting down `running` as they end.
struct Posters {
  Posters(int count, int each, const std::string& base, const std::string& cwd,
          const std::vector<std::string>& extra)
      : running(count), exitCodes(static_cast<size_t>(count), -1) {
    for (int p = 0; p < count; ++p) {
      threads.emplace_back([this, p, each, base, cwd, extra] {
        std::vector<std::string> args = {base, std::to_string(each), "p" + std::to_string(p)};
        args.insert(args.end(), extra.begin(), extra.end());
        exitCodes[static_cast<size_t>(p)] =
            testing_support::RunProgram(testing_support::BinDir() + "/squish_poster", args, cwd)
                .exitCode;
        --running;
      });
    }
  }
  void Join() {
    for (std::thread& t : threads) t.join();
  }
  std::atomic<int> running;
  std::vector<int> exitCodes;
  std::vector<std::thread> threads;
};

TEST(SquishConcurrencyTest, EightPostersAndAReader) {
  TempDir dir;
  std::string base = dir.File("shared");
  ASSERT_TRUE(tarvo::squish::OpenBase(base));  // created with maximum 200
  const int kPosters = 8;
  const int kEach = 50;
  Posters posters(kPosters, kEach, base, dir.path(), {});
  std::atomic<int>& running = posters.running;
  std::vector<int>& exitCodes = posters.exitCodes;
  // The reader never locks; it must neither crash nor hang on what it sees.
  // Reopening takes in the header as it is now (a reader works on the header
  // it read at open).
  auto reader = tarvo::squish::OpenExisting(base);
  ASSERT_TRUE(reader);
  int passes = 0;
  while (running > 0) {
    reader->CloseArea();
    reader->OpenArea();
    reader->GoToNumber(0);
    for (int guard = 0; reader->PositionValid() && guard < 400; ++guard) {
      reader->LoadHeader();
      reader->RewindText();
      while (!reader->TextExhausted()) reader->ReadTextLine(79);
      reader->GoToNext();
    }
    ++passes;
  }
  posters.Join();
  for (int p = 0; p < kPosters; ++p) EXPECT_EQ(exitCodes[p], 0) << "poster " << p;

  std::vector<uint8_t> sqd = ReadFileBytes(base + ".sqd");
  SquishBaseHeader h = tarvo::squish::DecodeHeader(sqd);
  std::vector<uint32_t> chain = tarvo::squish::MessageChain(sqd);
  std::vector<SquishIndexEntry> index = tarvo::squish::ReadIndexFile(base + ".sqi");
  EXPECT_EQ(h.messageCount, 200);
  EXPECT_EQ(h.nextUmsgid, kPosters * kEach + 1);
  ASSERT_EQ(chain.size(), 200u);
  ASSERT_EQ(index.size(), 200u);
  std::set<int32_t> ids;
  for (size_t i = 0; i < index.size(); ++i) {
    EXPECT_EQ(index[i].frameOffset, chain[i]) << i;
    ids.insert(index[i].umsgid);
  }
  // The newest 200 unique ids, each once.
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(*ids.begin(), kPosters * kEach - 199);
  EXPECT_EQ(*ids.rbegin(), kPosters * kEach);

  std::set<std::string> tags;
  reader = tarvo::squish::OpenExisting(base);
  ASSERT_TRUE(reader);
  reader->GoToNumber(0);
  while (reader->PositionValid()) {
    reader->LoadHeader();
    reader->RewindText();
    std::string tag = reader->ReadTextLine(79);
    std::string filler = reader->ReadTextLine(255);
    size_t bar = filler.find_first_not_of('=');
    ASSERT_NE(bar, std::string::npos) << tag;
    EXPECT_EQ(filler.substr(bar), tag);
    EXPECT_EQ(reader->SenderName() + "-", tag.substr(0, reader->SenderName().size() + 1));
    tags.insert(tag);
    reader->GoToNext();
  }
  EXPECT_EQ(tags.size(), 200u);
  EXPECT_GT(passes, 0);
}

// 16 programs post 100 messages each into a base that none of them finds
// (they race to create it, maximum 0), while a reader goes over the whole
// base under the lock again and again: every post is stored, each under
// its own number, whole, and the base is consistent.
TEST(SquishConcurrencyTest, SixteenPostersCreateAndFillOneBaseWhileAReaderLocks) {
  TempDir dir;
  std::string base = dir.File("mail/race");
  const int kPosters = 16;
  const int kEach = 100;
  Posters posters(kPosters, kEach, base, dir.path(), {"0"});
  std::atomic<int>& running = posters.running;
  std::vector<int>& exitCodes = posters.exitCodes;
  // What the reader sees under the lock must be whole: every message's
  // filler ends in its own tag.
  int passes = 0;
  int torn = 0;
  std::unique_ptr<SquishArea> reader;
  while (running > 0) {
    if (!reader) {
      reader = tarvo::squish::OpenExisting(base);
      if (!reader) continue;  // not created yet
    }
    if (reader->LockArea() != 0) continue;
    reader->GoToNumber(0);
    for (int guard = 0; reader->PositionValid() && guard < 2000; ++guard) {
      reader->LoadHeader();
      reader->RewindText();
      std::string tag = reader->ReadTextLine(79);
      std::string filler = reader->ReadTextLine(255);
      if (filler.size() < tag.size() || filler.substr(filler.size() - tag.size()) != tag) ++torn;
      reader->GoToNext();
    }
    reader->UnlockArea();
    ++passes;
    // As an editor would, it lets the posters in between its passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  posters.Join();
  for (int p = 0; p < kPosters; ++p) EXPECT_EQ(exitCodes[p], 0) << "poster " << p;
  EXPECT_EQ(torn, 0);
  EXPECT_GT(passes, 0);

  EXPECT_EQ(tarvo::squish::CheckBase(base, true), "");
  std::vector<tarvo::squish::StoredMessage> all = tarvo::squish::ReadMessages(base);
  ASSERT_EQ(all.size(), static_cast<size_t>(kPosters * kEach));
  std::set<int32_t> ids;
  std::set<std::string> tags;
  for (const tarvo::squish::StoredMessage& m : all) {
    ids.insert(m.id);
    tags.insert(m.text.substr(0, m.text.find('\r')));
  }
  EXPECT_EQ(ids.size(), all.size());
  EXPECT_EQ(*ids.rbegin(), kPosters * kEach);
  EXPECT_EQ(tags.size(), all.size());
}

}  // namespace
}  // namespace tarvo
