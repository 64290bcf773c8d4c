// A post into a base that another program holds locked: the built tarvo
// tries for as long as the lock retries go, then says the base is locked
// (not a bare "Permission denied"), and posts once the lock is free.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::BinDir;
using testing_support::CopyFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SetFileTime;
using testing_support::TempDir;
using testing_support::TestDataDir;

TEST(LockedBaseTest, APostIntoABaseAnotherProgramHoldsSaysItIsLocked) {
  for (uint8_t format : {uint8_t{1}, uint8_t{2}}) {
    const std::string letter = format == 1 ? "J" : "S";
    SCOPED_TRACE(letter);
    TempDir dir;
    for (const char* name : {"NODELIST.122", "NODELIST.351"}) {
      CopyFile(TestDataDir() + "/nodelists/fidonet/" + name, dir.File(name));
    }
    SetFileTime(dir.File("NODELIST.122"), 2014, 5, 2);
    SetFileTime(dir.File("NODELIST.351"), 2024, 12, 16);
    ConfigRecord config;
    config.zoneNumber = "2";
    config.netNumber = "250";
    config.nodelistPath = "NODELIST";
    config.sendMessage = 1;
    config.messageFormat = format;
    config.messageBase = "NET250";
    config.messageFrom = "Tarvo";
    config.messageTo = "All";
    std::vector<uint8_t> bytes(kConfigRecordSize);
    EncodeConfigRecord(config, bytes.data());
    testing_support::WriteFileBytes(dir.File("NET.CFG"), bytes);

    // This process is the other program: it holds the base's lock.
    std::unique_ptr<MessageArea> holder;
    ASSERT_TRUE(OpenOrCreateArea(holder, letter + dir.File("NET250")));
    ASSERT_EQ(holder->LockArea(), 0);
    const RunResult locked = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, dir.path());
    EXPECT_EQ(locked.exitCode, 74);
    EXPECT_EQ(locked.err,
              "tarvo: cannot save the message in NET250: locked by another program (waited 15 "
              "seconds)\n");
    EXPECT_NE(locked.out.find("Sending message (NET250) ... ERROR!"), std::string::npos)
        << locked.out;
    EXPECT_EQ(holder->ActiveCount(), 0);

    ASSERT_TRUE(holder->UnlockArea());
    const RunResult free = RunProgram(BinDir() + "/tarvo", {"NET.CFG"}, dir.path());
    EXPECT_EQ(free.exitCode, 0) << free.err;
    holder->CloseArea();
    ASSERT_EQ(holder->OpenArea(), 0);
    EXPECT_EQ(holder->ActiveCount(), 1);
  }
}

}  // namespace
}  // namespace tarvo
