// Every power cut the state updates of a posting run can meet: the
// crash-state explorer (platform/crash_state_test_util.h) records the
// serial and the three records of the job's pair (being posted before the
// save, posted after it, done after the copy) and rebuilds what a cut at
// each flush and after each update may leave. In every state the list reads
// as the old state or the new one, whole, the other jobs' records are all
// there, the serial is not below one a stored message carries, and the
// next --new-only run decides right: it neither posts a second message nor
// forgets one that is stored. The next record then goes in, and the list
// reads whole again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "testing/crash_state_test_util.h"
#include "testing/platform_test_util.h"
#include "report/state/run_state.h"

namespace tarvo {
namespace {

using testing_support::CrashCut;
using testing_support::CrashExploreOptions;
using testing_support::CrashFigures;
using testing_support::CrashRecorder;
using testing_support::CrashVerdict;
using testing_support::TempDir;

// Above any packed time of this century, so each serial is the last plus 1.
constexpr uint32_t kLastSerial = 0xF0000000u;

StateFiles FilesUnder(const std::string& root) {
  const std::string dir = root + "/state/tarvo/";
  return {dir, dir + "serial", dir + "reported"};
}

ReportedPair Job(const std::string& config, uint32_t newSize) {
  ReportedPair p;
  p.config = config;
  p.zone = "2";
  p.net = "250";
  p.newEdition = {"/srv/fido/nodelist/NODELIST.353", newSize, 0x58901234,
                  ";A FidoNet Nodelist for Friday, December 13, 2024 -- Day number 348 : 12345"};
  p.oldEdition = {"/srv/fido/nodelist/NODELIST.346", 35270, 0x58801234,
                  ";A FidoNet Nodelist for Friday, December 6, 2024 -- Day number 341 : 54321"};
  return p;
}

ReportedPair Other(int i) {
  return Job("/srv/fido/jobs/net" + std::to_string(i) + "/NET.CFG", 1000);
}

// The list the scenario starts from.
enum class Start {
  kFresh,    // the user's first run: no state directory yet
  kNone,     // the user's first record
  kWhole,    // written whole, its log empty
  kLogFull,  // the log one short of full: the second record writes it whole
  kVersion2  // left by an earlier version
};

struct Scenario {
  const char* name;
  Start start;
  int others;  // other jobs' records in it
};

// What the run's records are, in order: the job's earlier pair (done),
// then the new one being posted, posted, done.
struct Records {
  ReportedPair before;
  ReportedPair beingPosted;
  ReportedPair posted;
  ReportedPair done;
};

Records RunRecords() {
  Records r;
  r.before = Job("/srv/fido/jobs/net250/NET250.CFG", 35000);
  ReportedPair next = Job("/srv/fido/jobs/net250/NET250.CFG", 36000);
  next.progress = PairProgress::kBeingPosted;
  next.copyPending = true;
  next.keyIsMsgId = true;
  next.messageKey = "2:250/0.0 f0000001";
  next.highestBefore = 41;
  r.beingPosted = next;
  next.progress = PairProgress::kPosted;
  r.posted = next;
  next.progress = PairProgress::kDone;
  next.copyPending = false;
  r.done = next;
  return r;
}

void WriteStart(const Scenario& s, const StateFiles& files, const Records& r) {
  if (s.start == Start::kFresh) return;
  std::filesystem::create_directories(files.directory);
  std::vector<uint8_t> serial(4);
  PutU32(serial.data(), kLastSerial);
  testing_support::WriteFileBytes(files.serialFile, serial);
  if (s.start == Start::kNone) return;
  std::vector<ReportedPair> pairs;
  for (int i = 0; i < s.others; ++i) pairs.push_back(Other(i));
  pairs.push_back(r.before);
  std::vector<uint8_t> list;
  if (s.start == Start::kLogFull) {
    // The older half indexed, the rest in the log.
    const size_t logged = kMaxReportedLogEntries - 1;
    ASSERT_GT(pairs.size(), logged);
    list = EncodeReportedPairs(std::vector<ReportedPair>(pairs.begin(), pairs.end() - logged));
    for (auto p = pairs.end() - logged; p != pairs.end(); ++p) {
      const std::vector<uint8_t> entry = ReportedLogEntry(*p);
      list.insert(list.end(), entry.begin(), entry.end());
    }
  } else {
    list = EncodeReportedPairs(pairs);
    if (s.start == Start::kVersion2) list[4] = 2;
  }
  testing_support::WriteFileBytes(files.reportedFile, list);
}

// What the next --new-only run does with the job's record (none: no
// record), and whether the message is in the base: it posts when the
// record is none or another pair, or is being posted and the message is
// not found.
bool NextRunPosts(const std::optional<ReportedPair>& record, const ReportedPair& pair,
                  bool stored) {
  if (!record || !record->SamePair(pair)) return true;
  if (record->progress == PairProgress::kBeingPosted) return !stored;
  return false;
}

CrashVerdict CheckState(const Scenario& s, const Records& r, uint32_t taken,
                        const std::string& root, const CrashCut& cut) {
  CrashVerdict v;
  auto say = [&](const std::string& what) {
    if (v.why.size() < 300) v.why += what + "; ";
  };
  const StateFiles files = FilesUnder(root);
  // The updates done by the cut: 1 the serial, 2 being posted (the message
  // is stored right after it), 3 posted, 4 done.
  const ReportedPair* steps[] = {&r.before, &r.before, &r.beingPosted, &r.posted, &r.done};
  const bool hadBefore = s.start != Start::kNone && s.start != Start::kFresh;
  const uint32_t done = cut.done;
  const bool stored = done >= 2;

  // The serial taken is on disk before the message that carries it; the
  // last one before it, while it is being taken.
  const std::vector<uint8_t> serial = testing_support::ReadFileBytes(files.serialFile);
  const bool serialKept = serial.size() == 4 && GetU32(serial.data()) >= taken;
  if (done >= 1 ? !serialKept
                : s.start != Start::kFresh &&
                      (serial.size() != 4 || GetU32(serial.data()) < kLastSerial)) {
    ++v.lost;
    say("the serial went back");
  }

  std::string file;
  ReportedPair found;
  bool present = false;
  if (FindReportedPair(files, r.done, &found, &present, &file) != 0) {
    v.readable = false;
    say("the record cannot be read");
    return v;
  }
  const std::optional<ReportedPair> record = present ? std::optional(found) : std::nullopt;
  // The old state or the new one, whole.
  auto is = [&](uint32_t step) {
    if (step <= 1) return hadBefore ? record == r.before : !record;
    return record == *steps[step];
  };
  if (!is(done) && !(done < 4 && is(done + 1))) {
    v.readable = false;
    say("the record is neither the old one nor the new one");
  }
  if (NextRunPosts(record, r.done, stored) == stored) {
    ++v.lost;
    say(stored ? "the next run posts a second message" : "the next run does not post");
  }
  std::vector<ReportedPair> pairs;
  if (ReadReportedPairs(files, &pairs, &file) != 0) {
    v.readable = false;
    say("the list cannot be read");
  }
  for (int i = 0; i < s.others && hadBefore; ++i) {
    if (!IsReported(pairs, Other(i))) {
      ++v.lost;
      say("job " + std::to_string(i) + " forgotten");
      break;
    }
  }
  // The next run records its pair, and the list reads whole after it.
  const ReportedPair later = Job("/srv/fido/jobs/net250/NET250.CFG", 37000);
  if (RecordReportedPair(files, later, &file) != 0 ||
      FindReportedPair(files, later, &found, &present, &file) != 0 || !present ||
      !(found == later) || ReadReportedPairs(files, &pairs, &file) != 0 ||
      (s.others > 0 && hadBefore && !IsReported(pairs, Other(0)))) {
    v.readable = false;
    say("the next record does not go in whole");
  }
  return v;
}

CrashFigures Explore(const Scenario& s, uint32_t statesPerCut) {
  TempDir dir("/dev/shm");
  const StateFiles files = FilesUnder(dir.path());
  const Records r = RunRecords();
  WriteStart(s, files, r);
  // Without a serial, the time is the serial.
  testing_support::ScopedClock clock(2024, 12, 16, 9, 7, 3);
  CrashRecorder recorder(dir.path());
  std::string file;
  uint32_t serial = 0;
  EXPECT_EQ(0, NextMessageSerial(files, &serial, &file));
  if (s.start != Start::kFresh) {
    EXPECT_EQ(kLastSerial + 1, serial);
  }
  recorder.Done("serial");
  for (const ReportedPair* p : {&r.beingPosted, &r.posted, &r.done}) {
    EXPECT_EQ(0, RecordReportedPair(files, *p, &file));
    recorder.Done("record");
  }
  recorder.Stop();
  CrashExploreOptions options;
  options.statesPerCut = statesPerCut;
  const CrashFigures figures = ExploreCrashStates(
      recorder, options,
      [&](const std::string& root, const CrashCut& cut) {
        return CheckState(s, r, serial, root, cut);
      });
  std::printf("%s\n", testing_support::CrashFiguresText(s.name, figures).c_str());
  return figures;
}

void ExpectSurvives(const Scenario& s, uint32_t statesPerCut) {
  const CrashFigures f = Explore(s, statesPerCut);
  EXPECT_GT(f.tried, 0u);
  EXPECT_EQ(f.unreadable, 0u) << testing_support::CrashFiguresText(s.name, f);
  EXPECT_EQ(f.lost, 0u) << testing_support::CrashFiguresText(s.name, f);
  for (const std::string& failure : f.failures) ADD_FAILURE() << failure;
}

constexpr Scenario kScenarios[] = {
    {"state, the user's first run", Start::kFresh, 0},
    {"state, first record", Start::kNone, 0},
    {"state, records appended", Start::kWhole, 40},
    {"state, log full", Start::kLogFull, 40},
    {"state, earlier version", Start::kVersion2, 40},
};

TEST(RunStateCrash, PostingRunsUpdatesSurviveAnyPowerCut) {
  for (const Scenario& s : kScenarios) ExpectSurvives(s, 30);
}

// The same with a few hundred states per cut, and a list of a thousand
// jobs (the list written whole is some 230 KB: many pages to tear).
TEST(RunStateCrashSlow, PostingRunsUpdatesSurviveAnyPowerCut) {
  for (const Scenario& s : kScenarios) ExpectSurvives(s, 300);
  ExpectSurvives({"state, 1,000 jobs, log full", Start::kLogFull, 999}, 300);
  ExpectSurvives({"state, 1,000 jobs, earlier version", Start::kVersion2, 999}, 300);
}

}  // namespace
}  // namespace tarvo
