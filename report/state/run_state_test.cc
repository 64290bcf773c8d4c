// The state a user's runs share: where it is, the MSGID serial, the pairs
// of editions reported and the locks, in-process in temporary directories.
#include "report/state/run_state.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_services.h"
#include "platform/clock.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::FileExistsExactly;
using testing_support::ReadFileBytes;
using testing_support::ScopedClock;
using testing_support::ScopedCurrentDir;
using testing_support::ScopedEnvironment;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class RunStateTest : public ::testing::Test {
 protected:
  RunStateTest() : inJobDir(jobDir.path()), xdg("XDG_STATE_HOME", home.File("state").c_str()) {}

  TempDir home;    // the user's state home is made under it
  TempDir jobDir;  // the current directory of the run
  ScopedCurrentDir inJobDir;
  ScopedEnvironment xdg;
  std::string file;  // the file a failing call names
};

TEST_F(RunStateTest, StateFilesAreFoundAsTheBaseDirectoriesSay) {
  struct Case {
    const char* stateDirectory;
    const char* xdgStateHome;
    const char* home;
    std::string directory;
  };
  const std::string user = home.path();  // a home that is there
  const std::string userSlash = user + "/";
  const Case cases[] = {
      // What systemd sets for StateDirectory=tarvo comes first.
      {"/var/lib/tarvo", "/var/fido/state", user.c_str(), "/var/lib/tarvo/"},
      {"/var/lib/tarvo:/var/lib/other", nullptr, nullptr, "/var/lib/tarvo/"},
      {"lib/tarvo", "/var/fido/state", nullptr, "/var/fido/state/tarvo/"},
      {nullptr, "/var/fido/state", user.c_str(), "/var/fido/state/tarvo/"},
      {nullptr, "/var/fido/state/", nullptr, "/var/fido/state/tarvo/"},
      {nullptr, nullptr, user.c_str(), user + "/.local/state/tarvo/"},
      // A relative or empty value is not to be used.
      {nullptr, "state", userSlash.c_str(), user + "/.local/state/tarvo/"},
      {nullptr, "", "relative", ""},
      {nullptr, nullptr, nullptr, ""},
      // Debian's home of system users is not there: the current directory.
      {nullptr, nullptr, "/nonexistent", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    ScopedEnvironment s("STATE_DIRECTORY", c.stateDirectory);
    ScopedEnvironment x("XDG_STATE_HOME", c.xdgStateHome);
    ScopedEnvironment h("HOME", c.home);
    const StateFiles files = LocateStateFiles();
    EXPECT_EQ(c.directory, files.directory);
    if (c.directory.empty()) {
      EXPECT_EQ("TARVO.SER", files.serialFile);
      EXPECT_EQ("TARVO.REP", files.reportedFile);
    } else {
      EXPECT_EQ(c.directory + "serial", files.serialFile);
      EXPECT_EQ(c.directory + "reported", files.reportedFile);
    }
  }
}

TEST_F(RunStateTest, SerialsRiseInOneSecondAndWhenTheClockGoesBack) {
  const StateFiles files = LocateStateFiles();
  uint32_t serial = 0;
  uint32_t last = 0;
  {
    ScopedClock clock(2024, 12, 16, 9, 7, 3);
    const uint32_t packed = PackedNow();
    for (uint32_t i = 0; i < 4; ++i) {
      ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
      EXPECT_EQ(packed + i, serial);
    }
    EXPECT_EQ(Le32(serial), ReadFileBytes(home.File("state/tarvo/serial")));
    last = serial;
  }
  // The directories made for the state are the user's alone.
  EXPECT_EQ(0700u, ModeOf(home.File("state")));
  EXPECT_EQ(0700u, ModeOf(home.File("state/tarvo")));
  EXPECT_FALSE(FileExistsExactly(jobDir.File("TARVO.SER")));
  {
    ScopedClock setBack(2024, 12, 1);
    ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
    EXPECT_EQ(last + 1, serial);
  }
  ScopedClock later(2025, 1, 1);
  ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
  EXPECT_EQ(PackedNow(), serial);
  // A damaged file knows no last serial; the very last one starts again
  // from the time.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}}) {
    WriteFileBytes(files.serialFile, bytes);
    ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
    EXPECT_EQ(PackedNow(), serial);
    EXPECT_EQ(4u, ReadFileBytes(files.serialFile).size());
  }
}

TEST_F(RunStateTest, SerialLeftInTheWorkingDirectoryCountsOnce) {
  ScopedClock clock(2024, 12, 16, 9, 7, 3);
  const StateFiles files = LocateStateFiles();
  uint32_t serial = 0;
  ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
  ASSERT_EQ(PackedNow(), serial);
  // A job directory that kept its own serial, ahead of the shared one.
  WriteFileBytes(jobDir.File("TARVO.SER"), Le32(PackedNow() + 100));
  ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
  EXPECT_EQ(PackedNow() + 101, serial);
  EXPECT_FALSE(FileExistsExactly(jobDir.File("TARVO.SER")));
  ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
  EXPECT_EQ(PackedNow() + 102, serial);

  // One behind the shared serial changes nothing but goes too.
  WriteFileBytes(jobDir.File("TARVO.SER"), Le32(PackedNow()));
  ASSERT_EQ(0, NextMessageSerial(files, &serial, &file));
  EXPECT_EQ(PackedNow() + 103, serial);
  EXPECT_FALSE(FileExistsExactly(jobDir.File("TARVO.SER")));

  // Without a state home the working directory's file is the serial.
  ScopedEnvironment noXdg("XDG_STATE_HOME", nullptr);
  ScopedEnvironment noHome("HOME", nullptr);
  const StateFiles local = LocateStateFiles();
  ASSERT_EQ(0, NextMessageSerial(local, &serial, &file));
  EXPECT_EQ(PackedNow(), serial);
  EXPECT_EQ(Le32(serial), ReadFileBytes(jobDir.File("TARVO.SER")));
}

TEST_F(RunStateTest, StateThatCannotBeMadeNamesItsFile) {
  WriteFileText(home.File("state"), "a file where the directory should be");
  const StateFiles files = LocateStateFiles();
  uint32_t serial = 0;
  EXPECT_NE(0, NextMessageSerial(files, &serial, &file));
  EXPECT_EQ(home.File("state/tarvo/serial"), file);
  std::vector<ReportedPair> pairs;
  EXPECT_NE(0, ReadReportedPairs(files, &pairs, &file));
}

ReportedPair Pair(const std::string& config, const std::string& newName, uint32_t size) {
  ReportedPair p;
  p.config = config;
  p.zone = "2";
  p.net = "250";
  p.newEdition = {"/nl/" + newName, size, 0x58901234, ";A FidoNet Nodelist for Monday"};
  p.oldEdition = {"/nl/NODELIST.351", 900, 0x58801234, ";A FidoNet Nodelist for Sunday"};
  return p;
}

TEST_F(RunStateTest, ReportedPairsAreKeptOnePerJob) {
  const StateFiles files = LocateStateFiles();
  std::vector<ReportedPair> pairs;
  ASSERT_EQ(0, ReadReportedPairs(files, &pairs, &file));
  EXPECT_TRUE(pairs.empty());

  ASSERT_EQ(0, RecordReportedPair(files, Pair("/job/A.CFG", "NODELIST.353", 1000), &file));
  ASSERT_EQ(0, RecordReportedPair(files, Pair("/job/B.CFG", "NODELIST.353", 1000), &file));
  // The same job's next pair takes its place.
  ASSERT_EQ(0, RecordReportedPair(files, Pair("/job/A.CFG", "NODELIST.354", 1100), &file));
  ASSERT_EQ(0, ReadReportedPairs(files, &pairs, &file));
  ASSERT_EQ(2u, pairs.size());
  EXPECT_TRUE(IsReported(pairs, Pair("/job/A.CFG", "NODELIST.354", 1100)));
  EXPECT_FALSE(IsReported(pairs, Pair("/job/A.CFG", "NODELIST.353", 1000)));
  EXPECT_TRUE(IsReported(pairs, Pair("/job/B.CFG", "NODELIST.353", 1000)));
  // An edition of the same name that differs in anything is another one.
  EXPECT_FALSE(IsReported(pairs, Pair("/job/B.CFG", "NODELIST.353", 1001)));
  ReportedPair otherNet = Pair("/job/B.CFG", "NODELIST.353", 1000);
  otherNet.net = "251";
  EXPECT_FALSE(IsReported(pairs, otherNet));

  // A damaged list counts as empty and is written anew.
  std::vector<uint8_t> damaged = ReadFileBytes(files.reportedFile);
  damaged[12 + 8] ^= 0xFF;  // the first record's place in the index
  WriteFileBytes(files.reportedFile, damaged);
  ASSERT_EQ(0, ReadReportedPairs(files, &pairs, &file));
  EXPECT_TRUE(pairs.empty());
  ASSERT_EQ(0, RecordReportedPair(files, Pair("/job/C.CFG", "NODELIST.353", 1000), &file));
  ASSERT_EQ(0, ReadReportedPairs(files, &pairs, &file));
  EXPECT_EQ(1u, pairs.size());
}

TEST(ReportedPairsTest, EncodingIsExplicitAndAnyCutIsDamage) {
  const std::vector<ReportedPair> pairs = {Pair("/j/A.CFG", "N.1", 7)};
  const std::vector<uint8_t> bytes = EncodeReportedPairs(pairs);
  // Magic, version 3, reserved, count 1; the index (the job's key, where
  // its record is and how long); then the configuration's path.
  ASSERT_GE(bytes.size(), 28u);
  const uint32_t length = static_cast<uint32_t>(bytes.size() - 28);
  const std::vector<uint8_t> index(bytes.begin() + 12, bytes.begin() + 20);
  const std::vector<uint8_t> head = {
      'T', 'V', 'R', 'P', 3, 0, 0, 0, 1, 0, 0, 0,            // magic, version, count
      index[0], index[1], index[2], index[3], index[4], index[5], index[6], index[7],
      28, 0, 0, 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0,
      8, 0, '/', 'j', '/', 'A', '.', 'C', 'F', 'G',          // configuration
      1, '2', 3, '2', '5', '0',                              // zone, net
      7, 0, '/', 'n', 'l', '/', 'N', '.', '1',               // new edition's path
      7, 0, 0, 0, 0x34, 0x12, 0x90, 0x58};                   // its size and time
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(head, std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()));
  std::vector<ReportedPair> decoded;
  ASSERT_TRUE(DecodeReportedPairs(bytes.data(), bytes.size(), &decoded));
  EXPECT_EQ(pairs, decoded);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(DecodeReportedPairs(bytes.data(), cut, &decoded)) << cut;
    EXPECT_TRUE(decoded.empty());
  }
  // Bytes after the records are the log: an entry cut short there is an
  // append that a power cut tore, and counts as none.
  std::vector<uint8_t> longer = bytes;
  const std::vector<uint8_t> entry = ReportedLogEntry(Pair("/j/B.CFG", "N.1", 7));
  for (size_t cut = 0; cut < entry.size(); ++cut) {
    longer.resize(bytes.size());
    longer.insert(longer.end(), entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_TRUE(DecodeReportedPairs(longer.data(), longer.size(), &decoded)) << cut;
    EXPECT_EQ(pairs, decoded) << cut;
  }
  longer.resize(bytes.size());
  longer.insert(longer.end(), entry.begin(), entry.end());
  ASSERT_TRUE(DecodeReportedPairs(longer.data(), longer.size(), &decoded));
  EXPECT_EQ((std::vector<ReportedPair>{pairs[0], Pair("/j/B.CFG", "N.1", 7)}), decoded);
  // So is one whose check fails.
  longer.back() ^= 1;
  ASSERT_TRUE(DecodeReportedPairs(longer.data(), longer.size(), &decoded));
  EXPECT_EQ(pairs, decoded);

  // The oldest jobs go once the list is full.
  std::vector<ReportedPair> many;
  for (size_t i = 0; i <= kMaxReportedPairs; ++i) {
    RememberPair(&many, Pair("/j/" + std::to_string(i), "N.1", 7));
  }
  ASSERT_EQ(kMaxReportedPairs, many.size());
  EXPECT_EQ("/j/1", many.front().config);
  const std::vector<uint8_t> full = EncodeReportedPairs(many);
  ASSERT_TRUE(DecodeReportedPairs(full.data(), full.size(), &decoded));
  EXPECT_EQ(many, decoded);
}

// The list an earlier version wrote (version 1: no index, no progress) is
// read as it is, each record done, and written anew as the current version
// by the next record; the job's record is found through the index, a
// damaged one counts as none and is not carried over.
TEST(ReportedPairsTest, ListsOfEarlierVersionsAreReadAndTheIndexFindsTheJob) {
  const ReportedPair a = Pair("/j/A.CFG", "N.1", 7);
  const std::vector<uint8_t> v1 = {
      'T', 'V', 'R', 'P', 1, 0, 0, 0, 1, 0, 0, 0,
      8, 0, '/', 'j', '/', 'A', '.', 'C', 'F', 'G', 1, '2', 3, '2', '5', '0',
      7, 0, '/', 'n', 'l', '/', 'N', '.', '1', 7, 0, 0, 0, 0x34, 0x12, 0x90, 0x58,
      30, ';', 'A', ' ', 'F', 'i', 'd', 'o', 'N', 'e', 't', ' ', 'N', 'o', 'd', 'e', 'l', 'i',
      's', 't', ' ', 'f', 'o', 'r', ' ', 'M', 'o', 'n', 'd', 'a', 'y',
      16, 0, '/', 'n', 'l', '/', 'N', 'O', 'D', 'E', 'L', 'I', 'S', 'T', '.', '3', '5', '1',
      0x84, 3, 0, 0, 0x34, 0x12, 0x80, 0x58,
      30, ';', 'A', ' ', 'F', 'i', 'd', 'o', 'N', 'e', 't', ' ', 'N', 'o', 'd', 'e', 'l', 'i',
      's', 't', ' ', 'f', 'o', 'r', ' ', 'S', 'u', 'n', 'd', 'a', 'y'};
  std::vector<ReportedPair> decoded;
  ASSERT_TRUE(DecodeReportedPairs(v1.data(), v1.size(), &decoded));
  EXPECT_EQ(decoded, std::vector<ReportedPair>{a});
  ReportedPair found;
  ASSERT_TRUE(FindJobRecord(v1.data(), v1.size(), a, &found));
  EXPECT_EQ(found, a);
  EXPECT_EQ(found.progress, PairProgress::kDone);

  ReportedPair b = Pair("/j/B.CFG", "N.2", 8);
  b.progress = PairProgress::kBeingPosted;
  b.copyPending = true;
  b.keyIsMsgId = true;
  b.messageKey = "2:250/5.0 5a3c0412";
  b.highestBefore = 41;
  std::vector<uint8_t> v2 = PutJobRecord(v1.data(), v1.size(), b);
  ASSERT_TRUE(DecodeReportedPairs(v2.data(), v2.size(), &decoded));
  EXPECT_EQ(decoded, (std::vector<ReportedPair>{a, b}));
  EXPECT_EQ(v2, EncodeReportedPairs(decoded));
  ASSERT_TRUE(FindJobRecord(v2.data(), v2.size(), b, &found));
  EXPECT_EQ(found, b);
  // The job's record again: in place of the old one, as the newest.
  ReportedPair aLater = Pair("/j/A.CFG", "N.3", 9);
  v2 = PutJobRecord(v2.data(), v2.size(), aLater);
  ASSERT_TRUE(DecodeReportedPairs(v2.data(), v2.size(), &decoded));
  EXPECT_EQ(decoded, (std::vector<ReportedPair>{b, aLater}));
  EXPECT_FALSE(FindJobRecord(v2.data(), v2.size(), Pair("/j/C.CFG", "N.1", 7), &found));

  // A byte of b's record spoilt: b has no record, a still has, and still
  // has once its record is written again (the others are carried over as
  // they are, not decoded).
  std::vector<uint8_t> spoilt = v2;
  spoilt[12 + 2 * 16] ^= 0xFF;  // b's record starts after the index
  EXPECT_FALSE(FindJobRecord(spoilt.data(), spoilt.size(), b, &found));
  EXPECT_TRUE(FindJobRecord(spoilt.data(), spoilt.size(), aLater, &found));
  EXPECT_FALSE(DecodeReportedPairs(spoilt.data(), spoilt.size(), &decoded));
  const ReportedPair aAgain = Pair("/j/A.CFG", "N.4", 10);
  const std::vector<uint8_t> later = PutJobRecord(spoilt.data(), spoilt.size(), aAgain);
  ASSERT_TRUE(FindJobRecord(later.data(), later.size(), aAgain, &found));
  EXPECT_EQ(found, aAgain);
  EXPECT_FALSE(FindJobRecord(later.data(), later.size(), b, &found));
}

// Recording a pair writes its record alone, at the end of the list's log,
// whatever the list holds; a torn entry left by a cut is taken for none
// and cut away by the next record; a full log is folded into the index by
// writing the list whole. A list of version 2 is written whole too.
TEST_F(RunStateTest, ARecordIsAppendedAloneAndTheListWrittenWholeNowAndThen) {
  const StateFiles files = LocateStateFiles();
  const ReportedPair a = Pair("/job/A.CFG", "NODELIST.353", 1000);
  const ReportedPair b = Pair("/job/B.CFG", "NODELIST.353", 1000);
  const ReportedPair aLater = Pair("/job/A.CFG", "NODELIST.354", 1100);
  ASSERT_EQ(0, RecordReportedPair(files, a, &file));
  const std::vector<uint8_t> whole = ReadFileBytes(files.reportedFile);
  EXPECT_EQ(EncodeReportedPairs({a}), whole);

  // b twice: the second is the record b has, and writes nothing.
  for (const ReportedPair& p : {b, b, aLater}) ASSERT_EQ(0, RecordReportedPair(files, p, &file));
  std::vector<uint8_t> expected = whole;
  for (const ReportedPair& p : {b, aLater}) {
    const std::vector<uint8_t> entry = ReportedLogEntry(p);
    expected.insert(expected.end(), entry.begin(), entry.end());
  }
  EXPECT_EQ(expected, ReadFileBytes(files.reportedFile));
  ReportedPair found;
  bool present = false;
  ASSERT_EQ(0, FindReportedPair(files, a, &found, &present, &file));
  ASSERT_TRUE(present);
  EXPECT_EQ(aLater, found);

  // A torn append of c: no record of c; the next record cuts it away.
  const ReportedPair c = Pair("/job/C.CFG", "NODELIST.353", 1000);
  const std::vector<uint8_t> cEntry = ReportedLogEntry(c);
  std::vector<uint8_t> torn = expected;
  torn.insert(torn.end(), cEntry.begin(), cEntry.end() - 1);
  WriteFileBytes(files.reportedFile, torn);
  ASSERT_EQ(0, FindReportedPair(files, c, &found, &present, &file));
  EXPECT_FALSE(present);
  ASSERT_EQ(0, FindReportedPair(files, b, &found, &present, &file));
  EXPECT_TRUE(present);
  ASSERT_EQ(0, RecordReportedPair(files, c, &file));
  expected.insert(expected.end(), cEntry.begin(), cEntry.end());
  EXPECT_EQ(expected, ReadFileBytes(files.reportedFile));

  // The log fills up (3 entries so far); the record after a full log
  // writes the list whole, the log folded in.
  std::vector<ReportedPair> pairs;
  for (size_t i = 3; i < kMaxReportedLogEntries; ++i) {
    ASSERT_EQ(0, RecordReportedPair(files, Pair("/job/" + std::to_string(i), "N.1", 7), &file));
  }
  EXPECT_GT(ReadFileBytes(files.reportedFile).size(), expected.size());
  ASSERT_EQ(0, ReadReportedPairs(files, &pairs, &file));
  ASSERT_EQ(kMaxReportedLogEntries, pairs.size());  // a and aLater are one job
  const ReportedPair next = Pair("/job/next", "N.1", 7);
  ASSERT_EQ(0, RecordReportedPair(files, next, &file));
  RememberPair(&pairs, next);
  EXPECT_EQ(EncodeReportedPairs(pairs), ReadFileBytes(files.reportedFile));

  // Version 2 has the same layout without the log; it is read, and the
  // next record writes the list whole.
  std::vector<uint8_t> v2 = EncodeReportedPairs({a, b});
  v2[4] = 2;
  WriteFileBytes(files.reportedFile, v2);
  ASSERT_EQ(0, FindReportedPair(files, b, &found, &present, &file));
  EXPECT_TRUE(present);
  ASSERT_EQ(0, RecordReportedPair(files, c, &file));
  EXPECT_EQ(EncodeReportedPairs({a, b, c}), ReadFileBytes(files.reportedFile));
  // Bytes after version 2's records make it no list.
  v2.push_back(0);
  WriteFileBytes(files.reportedFile, v2);
  ASSERT_EQ(0, FindReportedPair(files, b, &found, &present, &file));
  EXPECT_FALSE(present);
}

TEST_F(RunStateTest, AJobsTurnIsHeldAgainstAnotherRunOnly) {
  const StateFiles files = LocateStateFiles();
  SetRetryCountForTesting(2);
  platform::SetDelayForTesting([](uint32_t) {});
  const uint32_t job = JobLockOffset("/job/A.CFG");
  EXPECT_NE(kStateFilesLock, job);
  {
    StateLock held;
    ASSERT_EQ(0, held.Acquire(files, job, 1));
    // The same job's turn is taken; another job's and the state files' are not.
    StateLock same, other, stateFiles;
    EXPECT_EQ(33, same.Acquire(files, job, 1));
    EXPECT_EQ(0, other.Acquire(files, JobLockOffset("/job/B.CFG"), 1));
    EXPECT_EQ(0, stateFiles.Acquire(files, kStateFilesLock, 1));
  }
  StateLock again;
  EXPECT_EQ(0, again.Acquire(files, job, 1));
  SetRetryCountForTesting(0);
  platform::SetDelayForTesting(nullptr);
}

}  // namespace
}  // namespace tarvo
