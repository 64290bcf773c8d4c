// Runs of the built tarvo started together in one directory, as cron jobs
// of the same minute are: each report and each posted message must be the
// run's own, and no two messages may share a MSGID.
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::CopyFile;
using testing_support::FileExistsExactly;
using testing_support::ListDirectory;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::TempDir;
using testing_support::TestDataDir;
using testing_support::WriteFileBytes;

constexpr int kRounds = 25;

struct Job {
  std::string config;  // NETnnn.CFG
  std::string report;  // NETnnn.RPT
  std::string area;    // its *.MSG directory
};

// The text of a stored message after its 190-byte header, and its MSGID
// value taken out of it, so two postings of one report compare equal.
struct Body {
  std::string text;
  std::string msgId;
};

Body BodyOf(const std::string& file) {
  Body body;
  body.text = ReadFileText(file).substr(190);
  const std::string head = "\x01MSGID: 2:250/5.0 ";
  if (body.text.compare(0, head.size(), head) == 0) {
    body.msgId = body.text.substr(head.size(), 8);
    body.text.erase(head.size(), 8);
  }
  return body;
}

TEST(ConcurrentRunsTest, PairsStartedTogetherInOneDirectoryKeepTheirOwnReports) {
  TempDir dir;
  for (const char* name : {"NODELIST.122", "NODELIST.351"}) {
    CopyFile(TestDataDir() + "/nodelists/fidonet/" + name, dir.File(name));
  }
  SetFileTime(dir.File("NODELIST.122"), 2014, 5, 2);
  SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
  // Two nets of the same editions, posted as echomail from one address.
  const Job jobs[] = {{"NET250.CFG", "NET250.RPT", "MAIL250"},
                      {"NET469.CFG", "NET469.RPT", "MAIL469"}};
  for (const Job& job : jobs) {
    ConfigRecord config;
    config.zoneNumber = "2";
    config.netNumber = job.config.substr(3, 3);
    config.nodelistPath = "NODELIST";
    config.outputFile = job.report;
    config.sendMessage = 1;
    config.messageFormat = 0;
    config.messageType = 1;
    config.messageBase = job.area;
    config.messageFrom = "Tarvo";
    config.messageTo = "All";
    config.originLine = "Test";
    config.originAddress = {2, 250, 5, 0};
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(dir.File(job.config), bytes);
  }

  // Each job alone first: its report and message are what every later run
  // of it must give.
  std::string report[2];
  Body body[2];
  for (int j = 0; j < 2; ++j) {
    const RunResult r = RunProgram(BinDir() + "/tarvo", {jobs[j].config}, dir.path());
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    report[j] = ReadFileText(dir.File(jobs[j].report));
    body[j] = BodyOf(dir.File(jobs[j].area + "/2.msg"));
    ASSERT_FALSE(body[j].msgId.empty());
  }
  ASSERT_NE(report[0], report[1]);

  std::set<std::string> msgIds = {body[0].msgId, body[1].msgId};
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    RunResult results[2];
    std::thread first([&] {
      results[0] = RunProgram(BinDir() + "/tarvo", {jobs[0].config}, dir.path());
    });
    results[1] = RunProgram(BinDir() + "/tarvo", {jobs[1].config}, dir.path());
    first.join();
    for (int j = 0; j < 2; ++j) {
      ASSERT_EQ(0, results[j].exitCode) << results[j].out << results[j].err;
      EXPECT_EQ("", results[j].err);
      EXPECT_NE(std::string::npos, results[j].out.find(") ... Finished!\n\n")) << results[j].out;
      EXPECT_EQ(report[j], ReadFileText(dir.File(jobs[j].report)));
    }
  }
  for (int j = 0; j < 2; ++j) {
    const std::vector<std::string> files = ListDirectory(dir.File(jobs[j].area));
    ASSERT_EQ(static_cast<size_t>(kRounds + 1), files.size());
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const Body posted = BodyOf(dir.File(jobs[j].area + "/" + file));
      EXPECT_EQ(body[j].text, posted.text);
      msgIds.insert(posted.msgId);
    }
  }
  EXPECT_EQ(static_cast<size_t>(2 * (kRounds + 1)), msgIds.size());
  EXPECT_FALSE(FileExistsExactly(dir.File("TARVO.TMP")));
}

TEST(ConcurrentRunsTest, JobsInSixDirectoriesStartedTogetherGetDistinctMsgIds) {
  // One job per directory, as a sysop keeps them, all posting echomail
  // from one address: the serial is the user's, not the directory's.
  constexpr int kJobs = 6;
  constexpr int kRuns = 3;
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (int j = 0; j < kJobs; ++j) {
    dirs.push_back(std::make_unique<TempDir>());
    TempDir& dir = *dirs.back();
    for (const char* name : {"NODELIST.351", "NODELIST.353"}) {
      CopyFile(TestDataDir() + "/nodelists/fidonet/" + name, dir.File(name));
    }
    SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
    SetFileTime(dir.File("NODELIST.353"), 2024, 12, 18);
    ConfigRecord config;
    config.zoneNumber = "2";
    config.netNumber = "250";
    config.nodelistPath = "NODELIST";
    config.sendMessage = 1;
    config.messageType = 1;
    config.messageBase = "MAIL";
    config.originAddress = {2, 250, 5, 0};
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    WriteFileBytes(dir.File("NET.CFG"), bytes);
  }
  for (int round = 0; round < kRuns; ++round) {
    const std::vector<int> codes = testing_support::RunInChildren(kJobs, [&](int j) {
      return RunProgram(BinDir() + "/tarvo", {"-q", "NET.CFG"}, dirs[j]->path()).exitCode;
    });
    EXPECT_EQ(std::vector<int>(kJobs, 0), codes);
  }
  std::set<std::string> msgIds;
  for (int j = 0; j < kJobs; ++j) {
    const std::vector<std::string> files = ListDirectory(dirs[j]->File("MAIL"));
    ASSERT_EQ(static_cast<size_t>(kRuns), files.size());
    for (const std::string& file : files) {
      const Body posted = BodyOf(dirs[j]->File("MAIL/" + file));
      ASSERT_FALSE(posted.msgId.empty()) << file;
      msgIds.insert(posted.msgId);
    }
    // The serial lives with the user, not in the job's directory.
    EXPECT_FALSE(FileExistsExactly(dirs[j]->File("TARVO.SER")));
  }
  EXPECT_EQ(static_cast<size_t>(kJobs * kRuns), msgIds.size());
}

}  // namespace
}  // namespace tarvo
