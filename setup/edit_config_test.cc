#include "setup/edit_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "platform/clock.h"
#include "platform/fault.h"
#include "testing/platform_test_util.h"
#include "testing/setup_test_util.h"
#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileBytes;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

std::vector<uint8_t> Bytes(const ConfigRecord& record) {
  std::vector<uint8_t> bytes(kConfigRecordSize);
  EncodeConfigRecord(record, bytes.data());
  return bytes;
}

ConfigRecord Decoded(const std::vector<uint8_t>& bytes) {
  ConfigRecord record;
  DecodeConfigRecord(bytes.data(), &record);
  return record;
}

ConfigRecord NewRecord() { return Decoded(std::vector<uint8_t>(kConfigRecordSize, 0)); }

// Keys on "Edit Config" that set the zone to 2 and leave it.
const std::vector<std::string> kSetZone = {"Down", kEnter, "2", kEnter, kEsc};

class EditConfigTest : public testing::Test {
 protected:
  EditConfigTest() : cwd_(dir.path()) {
    current_ = this;
    platform::SetDelayForTesting(&Pause);
  }
  ~EditConfigTest() override {
    platform::SetDelayForTesting(nullptr);
    current_ = nullptr;
  }

  void Edit(const std::string& fileName, const std::vector<std::string>& k) {
    keys.Keys(k);
    EditConfig(console, keys, video, fileName);
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(keys.readsPastEnd(), 0);
  }
  // How many keys were read with text on row 13 (the dialogs' row).
  int TimesShown(const std::string& text) const {
    int n = 0;
    for (const platform::Screen& s : keys.atKey) {
      if (RowText(s, 13).find(text) != std::string::npos) ++n;
    }
    return n;
  }
  std::string Row13(size_t key) const { return RowText(keys.atKey.at(key), 13, 27, 54); }

  testing_support::TempDir dir;
  platform::Screen screen;
  platform::Console console{&screen};
  RecordingKeys keys{&screen};
  const VideoState video = InitVideo();
  // Row 13 of each message while it is shown, and its time.
  std::vector<std::string> messages;
  std::vector<uint32_t> pauses;

 private:
  static void Pause(uint32_t ms) {
    current_->messages.push_back(RowText(current_->screen, 13));
    current_->pauses.push_back(ms);
  }
  static EditConfigTest* current_;
  testing_support::ScopedCurrentDir cwd_;
};

EditConfigTest* EditConfigTest::current_ = nullptr;

const std::string kShade = "░";
std::string Shades(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kShade;
  return s;
}

TEST_F(EditConfigTest, NewConfigurationLeftUnchangedAsksNothingAndWritesNothing) {
  Edit("", {"Down", kEnter, "0", kEnter, kEsc});  // a refused zone is no change
  EXPECT_EQ(TimesShown("Save Changes?"), 0);
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST_F(EditConfigTest, SaveChangesAnsweredNoWritesNothing) {
  std::vector<std::string> k = kSetZone;
  k.push_back("n");
  Edit("", k);
  EXPECT_EQ(TimesShown("Save Changes? "), 1);
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST_F(EditConfigTest, NewConfigurationIsSavedUnderTheTypedNameWithCfg) {
  std::vector<std::string> k = kSetZone;
  // Yes; an Esc in the name window brings it back; then the name.
  k.insert(k.end(), {kEnter, "x", kEsc, "net250", kEnter});
  Edit("", k);
  const size_t firstName = kSetZone.size() + 1;
  EXPECT_EQ(RowText(keys.atKey.at(firstName), 12, 27, 55), "╒" + [] {
    std::string e;
    for (int i = 0; i < 26; ++i) e += "═";
    return e;
  }() + "╕ ");
  EXPECT_EQ(Row13(firstName), "│ Filename  : " + Shades(8) + "     │");
  EXPECT_EQ(Row13(firstName + 2), "│ Filename  : " + Shades(8) + "     │");  // again, empty
  EXPECT_EQ(Row13(firstName + 5), "│ Filename  : NET" + Shades(5) + "     │");
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET250.CFG"});
  ConfigRecord expected = NewRecord();
  expected.zoneNumber = "2";
  EXPECT_EQ(ReadFileBytes(dir.File("NET250.CFG")), Bytes(expected));
}

// The name asked about is the name written, found whatever its case.
TEST_F(EditConfigTest, AnExistingFileIsOverwrittenOnlyWhenConfirmed) {
  struct Case {
    const char* name;
    const char* existing;
    std::vector<std::string> keys;  // after Yes to "Save Changes?"
    int asked;
    std::vector<std::string> listing;
    const char* written;  // the file holding the new record
  };
  const Case cases[] = {
      {"No brings the name window back empty", "net250.cfg",
       {"net250", kEnter, "n", "other", kEnter}, 1, {"OTHER.CFG", "net250.cfg"}, "OTHER.CFG"},
      {"Yes writes the file under its own name", "net250.cfg", {"net250", kEnter, "y"}, 1,
       {"net250.cfg"}, "net250.cfg"},
      {"a name with a space", "NET 1.CFG", {"net 1", kEnter, kEnter}, 1, {"NET 1.CFG"},
       "NET 1.CFG"},
      {"a pattern is no name", "NETX.CFG", {"net*", kEnter}, 0, {"NET*.CFG", "NETX.CFG"},
       "NET*.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir here;
    testing_support::ScopedCurrentDir in(here.path());
    const std::vector<uint8_t> old(kConfigRecordSize, 7);
    testing_support::WriteFileBytes(here.File(c.existing), old);
    RecordingKeys k(&screen);
    k.Keys(kSetZone);
    k.Push(kEnter);
    k.Keys(c.keys);
    EditConfig(console, k, video, "");
    EXPECT_EQ(k.pending(), 0u);
    EXPECT_EQ(k.readsPastEnd(), 0);
    int asked = 0;
    for (size_t i = 0; i < k.atKey.size(); ++i) {
      if (RowText(k.atKey[i], 13).find("File exists.  Overwrite? Yes") != std::string::npos) {
        ++asked;
        // No: the name window is back with an empty field.
        if (c.keys.size() > 3 && i + 1 < k.atKey.size()) {
          EXPECT_EQ(RowText(k.atKey[i + 1], 13, 27, 54), "│ Filename  : " + Shades(8) + "     │");
        }
      }
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ListDirectory(here.path()), c.listing);
    ConfigRecord expected = NewRecord();
    expected.zoneNumber = "2";
    EXPECT_EQ(ReadFileBytes(here.File(c.written)), Bytes(expected));
    if (std::string(c.written) != c.existing) {
      EXPECT_EQ(ReadFileBytes(here.File(c.existing)), old);
    }
  }
}

TEST_F(EditConfigTest, AChangedFileIsWrittenBackWholeAndOnlyRecordLong) {
  ConfigRecord start = NewRecord();
  start.description = "LONG OLD DESCRIPTION";
  start.zoneNumber = "2";
  std::vector<uint8_t> bytes = Bytes(start);
  bytes[0] = 3;  // "LON", the rest stays in the file behind the length
  testing_support::WriteFileBytes(dir.File("NET250.CFG"), bytes);
  ASSERT_EQ(chmod(dir.File("NET250.CFG").c_str(), 0640), 0);

  Edit("net250.cfg", {"Down", "Down", kEnter, "250", kEnter, kEsc, kEnter});
  EXPECT_EQ(RowText(keys.atKey.at(0), 9, 10, 39), "╒═╡ Edit Config (net250.cfg) ╞");
  EXPECT_EQ(TimesShown("Filename"), 0);
  ConfigRecord expected = Decoded(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1076));
  expected.netNumber = "250";
  EXPECT_EQ(ReadFileBytes(dir.File("NET250.CFG")), Bytes(expected));
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET250.CFG"});
  struct stat st;
  ASSERT_EQ(stat(dir.File("NET250.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(EditConfigTest, AFileThatCannotBeReadWholeIsNotEdited) {
  struct Case {
    const char* name;
    std::vector<uint8_t> content;  // empty: no file
    bool directory;
    bool failRead;
    const char* message;
  };
  const Case cases[] = {
      {"100 bytes", std::vector<uint8_t>(100, 1), false, false, "Not a configuration file: "},
      {"one byte short", std::vector<uint8_t>(kConfigRecordSize - 1, 1), false, false,
       "Not a configuration file: "},
      {"a nodelist", std::vector<uint8_t>(35270, ';'), false, false,
       "Not a configuration file: "},
      {"a failed read", std::vector<uint8_t>(kConfigRecordSize, 1), false, true,
       "Error reading "},
      {"missing", {}, false, false, "Error opening "},
      {"a directory", {}, true, false, "Error opening "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir here;
    const std::string path = here.File("BAD.CFG");
    if (c.directory) {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    if (!c.content.empty()) testing_support::WriteFileBytes(path, c.content);
    messages.clear();
    pauses.clear();
    RecordingKeys k(&screen);
    k.Push("\r\r\r");  // nothing may take these
    {
      platform::fault::Plan plan;
      plan.at = c.failRead ? 1 : 0;
      plan.action = platform::fault::Action::kFail;
      plan.error = 5;
      plan.ops = platform::fault::Bit(platform::fault::Op::kRead);
      platform::fault::ScopedPlan fail(plan);
      EditConfig(console, k, video, path);
    }
    EXPECT_EQ(k.pending(), 3u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.message + path), std::string::npos) << messages[0];
    EXPECT_EQ(pauses, std::vector<uint32_t>{3000});
    if (!c.directory) {
      EXPECT_EQ(ReadFileBytes(path), c.content);
    }
    EXPECT_EQ(ListDirectory(here.path()), c.content.empty() && !c.directory
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{"BAD.CFG"});
  }
}

// Every write fails: the message, the old file as it was, the question
// again, and for a new configuration the name window again.
TEST_F(EditConfigTest, AFailedSaveSaysSoAndAsksAgain) {
  const std::vector<uint8_t> old = Bytes(NewRecord());
  testing_support::WriteFileBytes(dir.File("NET250.CFG"), old);
  platform::fault::Plan plan;
  plan.at = 1;
  plan.action = platform::fault::Action::kFail;
  plan.error = 101;
  plan.ops = platform::fault::Bit(platform::fault::Op::kWrite);
  plan.failAfter = true;

  {
    platform::fault::ScopedPlan fail(plan);
    std::vector<std::string> k = kSetZone;
    k.insert(k.end(), {kEnter, kEnter, "n"});  // Yes, Yes again, then No
    Edit(dir.File("NET250.CFG"), k);
  }
  EXPECT_EQ(TimesShown("Save Changes? "), 3);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("Error saving " + dir.File("NET250.CFG")), std::string::npos)
      << messages[0];
  EXPECT_EQ(ReadFileBytes(dir.File("NET250.CFG")), old);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET250.CFG"});

  messages.clear();
  RecordingKeys again(&screen);
  {
    platform::fault::ScopedPlan fail(plan);
    again.Keys(kSetZone);
    again.Keys({kEnter, "new", kEnter, kEnter, "new", kEnter, "n"});
    EditConfig(console, again, video, "");
  }
  EXPECT_EQ(again.pending(), 0u);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("Error saving NEW.CFG"), std::string::npos) << messages[1];
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET250.CFG"});
}

// The directory's flush after the rename fails: the new file is in place,
// and the message says so instead of "Error saving"; nothing more is asked.
TEST_F(EditConfigTest, AFailedFlushAfterTheRenameSaysTheFileIsSaved) {
  testing_support::WriteFileBytes(dir.File("NET250.CFG"), Bytes(NewRecord()));
  platform::fault::Plan plan;
  plan.at = 2;  // the new file's flush, then the directory's
  plan.action = platform::fault::Action::kFail;
  plan.ops = platform::fault::Bit(platform::fault::Op::kFlush);
  {
    platform::fault::ScopedPlan fail(plan);
    std::vector<std::string> k = kSetZone;
    k.push_back(kEnter);
    Edit(dir.File("NET250.CFG"), k);
  }
  EXPECT_EQ(TimesShown("Save Changes? "), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Saved, may not survive a power loss: "), std::string::npos)
      << messages[0];
  ConfigRecord expected = NewRecord();
  expected.zoneNumber = "2";
  EXPECT_EQ(ReadFileBytes(dir.File("NET250.CFG")), Bytes(expected));
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET250.CFG"});
}

// A file with a second link is written in place; a write cut short there
// leaves neither record whole, and the message says so, not that the old
// file is as it was. The question comes again: Yes writes it whole.
TEST_F(EditConfigTest, AnInPlaceSaveCutShortSaysTheFileMayBeIncomplete) {
  testing_support::WriteFileBytes(dir.File("NET250.CFG"), Bytes(NewRecord()));
  ASSERT_EQ(link(dir.File("NET250.CFG").c_str(), dir.File("LINK.CFG").c_str()), 0);
  platform::fault::Plan plan;
  plan.at = 2;  // the record into memory, then from there into the file
  plan.action = platform::fault::Action::kFail;
  plan.error = 101;
  plan.ops = platform::fault::Bit(platform::fault::Op::kWrite);
  {
    platform::fault::ScopedPlan fail(plan);
    std::vector<std::string> k = kSetZone;
    k.insert(k.end(), {kEnter, kEnter});  // Yes, and Yes again
    Edit(dir.File("NET250.CFG"), k);
  }
  EXPECT_EQ(TimesShown("Save Changes? "), 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Error saving, may be incomplete: "), std::string::npos)
      << messages[0];
  ConfigRecord expected = NewRecord();
  expected.zoneNumber = "2";
  EXPECT_EQ(ReadFileBytes(dir.File("NET250.CFG")), Bytes(expected));
  EXPECT_EQ(ReadFileBytes(dir.File("LINK.CFG")), Bytes(expected));
}

TEST_F(EditConfigTest, ADirectoryOfTheNameIsReportedAndTheQuestionAsked) {
  ASSERT_EQ(mkdir(dir.File("NET250.CFG").c_str(), 0755), 0);
  std::vector<std::string> k = kSetZone;
  k.insert(k.end(), {kEnter, "net250", kEnter, "y", "n"});
  Edit("", k);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Error saving NET250.CFG"), std::string::npos) << messages[0];
  EXPECT_EQ(TimesShown("Save Changes? "), 2);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"NET250.CFG"});
}

TEST(MessageWithNameTest, ALongNameKeepsItsEndAndTheMessageFitsTheScreen) {
  EXPECT_EQ(MessageWithName("Error saving ", "NET250.CFG"), "Error saving NET250.CFG");
  const std::string name = "/" + std::string(70, 'd') + "/NET250.CFG";
  const std::string m = MessageWithName("Error opening ", name);
  EXPECT_EQ(m.size(), 73u);
  EXPECT_EQ(m.substr(0, 15), "Error opening \x11");
  EXPECT_EQ(m.substr(m.size() - 11), "/NET250.CFG");
}

}  // namespace
}  // namespace tarvo
