/*
 * Runs ReadConfigFile on real files in a temporary directory: first one good record, then a table
 * of refusals, then two opens that fail. The refusals must set notConfig with error 0, the failed
 * opens an error without notConfig, so the two outcomes cannot be confused.
 */
#include "config/config_reader.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using testing_support::TempDir;

// Whatever is refused is refused before it is read, and the file stays as
// it was; only one record of a regular file is taken.
TEST(ConfigReaderTest, ReadsOnlyARegularFileOfOneRecord) {
  TempDir dir;
  std::vector<uint8_t> record(kConfigRecordSize, 0);
  record[79] = 1;  // zoneNumber "2"
  record[80] = '2';
  testing_support::WriteFileBytes(dir.File("NET.CFG"), record);
  // Starts with the same valid record, so nothing but its size can get it refused.
  std::vector<uint8_t> longer = record;
  longer.resize(35270, 'x');
  testing_support::WriteFileBytes(dir.File("NODELIST.351"), longer);
  testing_support::WriteFileBytes(dir.File("SHORT.CFG"), std::vector<uint8_t>(1075, 0));
  testing_support::WriteFileBytes(dir.File("EMPTY.CFG"), {});
  // Nothing opens the writing end, so an open or read that waited for a writer would hang the test
  // here.
  ASSERT_EQ(mkfifo(dir.File("FIFO").c_str(), 0600), 0);

  ConfigRecord read;
  ConfigRead outcome = ReadConfigFile(dir.File("NET.CFG"), &read);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(read.zoneNumber, "2");

  struct Case {
    std::string path;
    std::string reason;
  } refused[] = {
      {dir.File("NODELIST.351"), "not a configuration file (35270 bytes; a configuration is 1076)"},
      {dir.File("SHORT.CFG"), "not a configuration file (1075 bytes; a configuration is 1076)"},
      {dir.File("EMPTY.CFG"), "not a configuration file (0 bytes; a configuration is 1076)"},
      {"/dev/zero", "not a configuration file (a character device; a configuration is 1076)"},
      {dir.File("FIFO"), "not a configuration file (a FIFO; a configuration is 1076)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    // The preset value would be lost if a refused file were decoded after all.
    ConfigRecord untouched;
    untouched.zoneNumber = "kept";
    outcome = ReadConfigFile(c.path, &untouched);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.notConfig);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(untouched.zoneNumber, "kept");
  }
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("NODELIST.351")), longer);

  // Error 2 is DOS "file not found".
  outcome = ReadConfigFile(dir.File("NONE.CFG"), &read);
  EXPECT_EQ(outcome.error, 2);
  EXPECT_FALSE(outcome.opened);
  EXPECT_FALSE(outcome.notConfig);
  // Error 5 is DOS "access denied": the directory fails at the open, so it is not reported as a
  // refusal by kind.
  outcome = ReadConfigFile(dir.path(), &read);  // a directory cannot be opened as a file
  EXPECT_EQ(outcome.error, 5);
  EXPECT_FALSE(outcome.notConfig);
}

}  // namespace
}  // namespace tarvo
