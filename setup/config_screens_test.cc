#include "setup/config_screens.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "setup/config_fields.h"
#include "testing/setup_test_util.h"
#include "testing/tui_test_util.h"

namespace tarvo {
namespace {

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kBackspace = "\x08";
const std::string kCtrlP = "\x10";

std::vector<std::string> Times(int n, const std::string& key) {
  return std::vector<std::string>(static_cast<size_t>(n), key);
}

std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Enter on item n of a screen.
std::vector<std::string> Item(int n) { return Cat({Times(n - 1, "Down"), {kEnter}}); }
// From the top of Edit Config into Edit Message Base (posting on) or Edit
// Filenames, Enter on item n there, then keys, then back to Edit Config.
std::vector<std::string> InMessageBase(int n, const std::vector<std::string>& keys) {
  return Cat({Item(6), Item(n), keys, {kEsc}});
}
std::vector<std::string> InFilenames(int n, const std::vector<std::string>& keys) {
  return Cat({Item(7), Item(n), keys, {kEsc}});
}
// Empties a field whose text has n characters.
std::vector<std::string> Clear(int n) { return Cat({{"End"}, Times(n, kBackspace)}); }

ConfigRecord NewRecord() {
  ConfigRecord record;
  DecodeConfigRecord(std::array<uint8_t, kConfigRecordSize>{}.data(), &record);
  return record;
}

std::array<uint8_t, kConfigRecordSize> Bytes(const ConfigRecord& record) {
  std::array<uint8_t, kConfigRecordSize> bytes{};
  EncodeConfigRecord(record, bytes.data());
  return bytes;
}

struct ScreenRun {
  platform::Screen screen;
  platform::Console console{&screen};
  RecordingKeys keys{&screen};
  const VideoState video = InitVideo();
  bool changed = false;

  void EditConfig(ConfigRecord& record, const std::vector<std::string>& k,
                  const std::string& fileName = "") {
    keys.Keys(k);
    keys.Push(kEsc);  // leaves Edit Config
    changed = RunEditConfigScreen(console, keys, video, record, fileName);
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_EQ(keys.readsPastEnd(), 0);
  }
  std::string Help(size_t read) const { return RowText(keys.atKey.at(read), 25); }
};

std::string Padded(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

TEST(ConfigScreensTest, EditConfigShowsLabelsValuesAndTheDimmedRow) {
  ConfigRecord record = NewRecord();
  record.description = "British %140%Net";
  record.zoneNumber = "2";
  record.netNumber = "250";
  record.nodelistPath = "NODELIST\r";  // a stored control byte shows as its glyph
  ScreenRun run;
  run.EditConfig(record, {}, "NET250.CFG");
  EXPECT_FALSE(run.changed);
  const platform::Screen& s = run.keys.atKey.at(0);
  EXPECT_EQ(RowText(s, 9, 10, 70), "╒═╡ Edit Config (NET250.CFG) ╞" + [] {
    std::string e;
    for (int i = 0; i < 30; ++i) e += "═";
    return e;
  }() + "╕");
  EXPECT_EQ(RowText(s, 11, 10, 70),
            "│ Network Description : " + Padded("British %140%Net", 35) + " │");
  EXPECT_EQ(RowText(s, 12, 12, 60), Padded("Zone Number         : 2", 49));
  EXPECT_EQ(RowText(s, 13, 12, 60), Padded("Network Number      : 250", 49));
  EXPECT_EQ(RowText(s, 14, 34, 43), "NODELIST♪ ");
  EXPECT_EQ(RowText(s, 15, 12, 60), Padded("Send Message?       : No ", 49));
  EXPECT_EQ(RowText(s, 16, 12, 60), Padded("Message Base Setup", 49));
  EXPECT_EQ(RowText(s, 17, 12, 60), Padded("File Definitions", 49));
  EXPECT_EQ(RowText(s, 25), Padded("Esc=Exit Description of this network placed on first line of file", 80));
  const std::map<uint8_t, char> legend = {{0x07, 'g'}, {0x08, 'd'}, {0x03, 'c'}, {0x1F, 'h'}};
  EXPECT_EQ(RowAttrs(s, 11, 12, 34, legend), std::string(21, 'h') + "cc");
  EXPECT_EQ(RowAttrs(s, 15, 12, 36, legend), std::string(21, 'g') + "cccc");
  EXPECT_EQ(RowAttrs(s, 16, 12, 32, legend), std::string(21, 'd'));
  EXPECT_EQ(RowAttrs(s, 17, 12, 32, legend), std::string(21, 'g'));
}

TEST(ConfigScreensTest, MessageBaseSetupIsSkippedWhilePostingIsOff) {
  ConfigRecord record = NewRecord();
  ScreenRun run;
  // Reads: 0 Description; Down x4 to Send Message; Down skips to File
  // Definitions; Up back; Enter turns posting on; Down now lands on it.
  run.EditConfig(record, Cat({Times(4, "Down"), {"Down", "Up", kEnter, "Down", "Up", kEnter,
                                                 "Down"}}));
  std::vector<std::string> helps;
  for (size_t i = 0; i < run.keys.atKey.size(); ++i) helps.push_back(run.Help(i).substr(9, 20));
  const std::vector<std::string> expected = {
      "Description of this ", "Zone number this net", "Network number for t",
      "path/name of your no", "Should Tarvo post th", "Define the path/name",
      "Should Tarvo post th", "Should Tarvo post th", "Message base definit",
      "Should Tarvo post th", "Should Tarvo post th", "Define the path/name"};
  EXPECT_EQ(helps, expected);
  const std::map<uint8_t, char> legend = {{0x07, 'g'}, {0x08, 'd'}, {0x1F, 'h'}};
  // After the first toggle: "Yes", the row undimmed; after the second: dimmed.
  EXPECT_EQ(RowText(run.keys.atKey[7], 15, 34, 36), "Yes");
  EXPECT_EQ(RowAttrs(run.keys.atKey[7], 16, 12, 32, legend), std::string(21, 'g'));
  EXPECT_EQ(RowText(run.keys.atKey[10], 15, 34, 36), "No ");
  EXPECT_EQ(RowAttrs(run.keys.atKey[10], 16, 12, 32, legend), std::string(21, 'd'));
  EXPECT_EQ(record.sendMessage, 0);
  EXPECT_TRUE(run.changed);  // toggled twice: back where it was, but changed
}

TEST(ConfigScreensTest, SubScreenOpensOverTheDimmedEditConfig) {
  ConfigRecord record = NewRecord();
  record.sendMessage = 1;
  record.messageFormat = 7;  // only a hand-made file has this
  record.messageType = 1;
  record.originAddress = {2, 250, 0, 0};
  ScreenRun run;
  run.EditConfig(record, Cat({Item(6), {kEsc}}));
  EXPECT_FALSE(run.changed);
  const platform::Screen& in = run.keys.atKey.at(6);  // the first read in Edit Message Base
  EXPECT_EQ(in.Attr(10, 9), 0x08);
  EXPECT_EQ(in.Attr(14, 9), 0x07);  // the dimmed title
  EXPECT_EQ(RowText(in, 11, 12, 72), "╒═╡ Edit Message Base ╞" + [] {
    std::string e;
    for (int i = 0; i < 37; ++i) e += "═";
    return e;
  }() + "╕");
  EXPECT_EQ(RowText(in, 13, 14, 44), "Message Format      : ERROR!   ");
  EXPECT_EQ(RowText(in, 15, 14, 44), "Message Base Type   : Echomail ");
  EXPECT_EQ(RowText(in, 20, 14, 56), "Origin Address      : 2:250/0              ");
  EXPECT_EQ(RowText(in, 21, 14, 56), "Destination Address :                      ");
  EXPECT_EQ(RowText(in, 25), Padded("Esc=Exit JAM, Squish, or *.MSG", 80));
  const platform::Screen& back = run.keys.atKey.back();
  EXPECT_EQ(back.Attr(10, 9), 0x03);
  EXPECT_EQ(back.Attr(14, 9), 0x1E);
  EXPECT_EQ(RowText(back, 16, 12, 32), "Message Base Setup   ");
  EXPECT_EQ(back.Attr(12, 16), 0x1F);  // still selected
}

// Each case starts from one record and runs Edit Config with the keys;
// the record afterwards is the start with `expect` applied, byte for byte.
TEST(ConfigScreensTest, RowActions) {
  struct Case {
    const char* name;
    std::function<void(ConfigRecord&)> start;
    std::vector<std::string> keys;
    std::function<void(ConfigRecord&)> expect;
    bool changed;
  };
  auto base = [](ConfigRecord& r) {
    r.zoneNumber = "2";
    r.netNumber = "250";
    r.description = "ABC";
    r.sendMessage = 1;
    r.originAddress = {2, 250, 0, 0};
    r.destinationAddress = {2, 250, 1, 0};
  };
  auto with = [&](std::function<void(ConfigRecord&)> more) {
    return [base, more](ConfigRecord& r) {
      base(r);
      more(r);
    };
  };
  auto none = [](ConfigRecord&) {};
  const Case cases[] = {
      {"zone 0 is refused", base, Cat({Item(2), Clear(1), {"0", kEnter}}), none, false},
      {"empty zone is refused", base, Cat({Item(2), Clear(1), {kEnter}}), none, false},
      {"zone 40000 is refused", base, Cat({Item(2), Clear(1), {"40000", kEnter}}), none, false},
      {"zone 32767 is taken", base, Cat({Item(2), Clear(1), {"32767", kEnter}}),
       [](ConfigRecord& r) { r.zoneNumber = "32767"; }, true},
      {"a letter cannot be typed into the net", base, Cat({Item(3), {"x1", kEnter}}),
       [](ConfigRecord& r) { r.netNumber = "1250"; }, true},
      {"Enter without typing is no change", base, Cat({Item(1), {kEnter}}), none, false},
      {"Esc puts the text back", base, Cat({Item(1), {"xyz", kEsc}}), none, false},
      {"a nodelist path keeps its case", base, Cat({Item(4), {"/home/Fido/nodelist", kEnter}}),
       [](ConfigRecord& r) { r.nodelistPath = "/home/Fido/nodelist"; }, true},
      {"three cycles of the format: as it was, but changed", base,
       InMessageBase(1, {kEnter, kEnter}), none, true},
      {"the format cycles 2 to 0", with([](ConfigRecord& r) { r.messageFormat = 2; }),
       InMessageBase(1, {}), [](ConfigRecord& r) { r.messageFormat = 0; }, true},
      {"a format no cycle gives goes up by one",
       with([](ConfigRecord& r) { r.messageFormat = 7; }), InMessageBase(1, {}),
       [](ConfigRecord& r) { r.messageFormat = 8; }, true},
      {"the type cycles", base, InMessageBase(3, {kEnter}),
       [](ConfigRecord& r) { r.messageType = 2; }, true},
      {"a *.MSG base gets the separator it is written with", base,
       InMessageBase(2, {"c:\\mail", kEnter}), [](ConfigRecord& r) { r.messageBase = "c:\\mail\\"; },
       true},
      {"a *.MSG base written with / gets /", base, InMessageBase(2, {"mail/in", kEnter}),
       [](ConfigRecord& r) { r.messageBase = "mail/in/"; }, true},
      {"a JAM base is kept as typed", with([](ConfigRecord& r) { r.messageFormat = 1; }),
       InMessageBase(2, {"c:\\mail", kEnter}), [](ConfigRecord& r) { r.messageBase = "c:\\mail"; },
       true},
      {"names keep their case", base, InMessageBase(4, {"Tarvo Report", kEnter}),
       [](ConfigRecord& r) { r.messageFrom = "Tarvo Report"; }, true},
      {"origin '250/1' keeps the previous address", base,
       InMessageBase(8, Cat({Clear(7), {"250/1", kEnter}})), none, true},
      {"origin cleared is 0:0/0.0", base, InMessageBase(8, Cat({Clear(7), {kEnter}})),
       [](ConfigRecord& r) { r.originAddress = {}; }, true},
      {"Esc in an address marks the screen changed", base, InMessageBase(8, {"9", kEsc}), none,
       true},
      {"origin 2:250/1.5", base, InMessageBase(8, Cat({Clear(7), {"2:250/1.5", kEnter}})),
       [](ConfigRecord& r) { r.originAddress = {2, 250, 1, 5}; }, true},
      {"a six-digit part keeps the previous address", base,
       InMessageBase(8, Cat({Clear(7), {"2:250/123456", kEnter}})), none, true},
      {"only address characters are typed", base,
       InMessageBase(9, Cat({Clear(9), {"3a:b4/5 x", kEnter}})),
       [](ConfigRecord& r) { r.destinationAddress = {3, 4, 5, 0}; }, true},
      {"file names keep their case", base, InFilenames(7, {"Net250.rpt", kEnter}),
       [](ConfigRecord& r) { r.outputFile = "Net250.rpt"; }, true},
      {"a sub-screen left without a change", base, InFilenames(3, {kEsc}), none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord record = NewRecord();
    c.start(record);
    ConfigRecord expected = record;
    c.expect(expected);
    ScreenRun run;
    run.EditConfig(record, c.keys);
    EXPECT_EQ(Bytes(record), Bytes(expected));
    EXPECT_EQ(run.changed, c.changed);
  }
}

// A field's rules end with its edit. In one run: a ranged number field,
// then a text field that takes letters and a value outside the range; a
// path that gets its separator, then a name that gets none; an address, then a text with letters and a comma.
TEST(ConfigScreensTest, AFieldsRulesDoNotReachTheNextField) {
  ConfigRecord record = NewRecord();
  record.zoneNumber = "2";
  record.sendMessage = 1;
  ScreenRun run;
  run.EditConfig(record, Cat({Item(2), Clear(1), {"250", kEnter},  // the zone
                              {"Up", kEnter, "Net 0", kEnter},     // the description
                              Item(6),                             // Edit Message Base
                              Item(2), {"mail", kEnter},           // a *.MSG path
                              {"Down", "Down", kEnter, "Tarvo", kEnter},  // Message From
                              Cat({Times(4, "Down"), {kEnter}}),    // Origin Address
                              Clear(7), {"2:250/1", kEnter},
                              {"Up", kEnter, "Hi, all", kEnter},   // Origin Line
                              {kEsc}}));
  EXPECT_EQ(record.zoneNumber, "250");
  EXPECT_EQ(record.description, "Net 0");
  EXPECT_EQ(record.messageBase, "mail/");
  EXPECT_EQ(record.messageFrom, "Tarvo");
  EXPECT_EQ(record.originAddress, (FidoAddress{2, 250, 1, 0}));
  EXPECT_EQ(record.originLine, "Hi, all");
}

// Ctrl+P makes a text five characters longer than it may be typed; what
// is stored is cut to what the record holds.
TEST(ConfigScreensTest, EveryTextIsStoredCutToItsField) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const std::vector<std::string>&)> reach;
    int typed;
    std::string ConfigRecord::*field;
    size_t kept;
  };
  auto config = [](int n) {
    return [n](const std::vector<std::string>& k) { return Cat({Item(n), k}); };
  };
  auto base = [](int n) {
    return [n](const std::vector<std::string>& k) { return InMessageBase(n, k); };
  };
  auto files = [](int n) {
    return [n](const std::vector<std::string>& k) { return InFilenames(n, k); };
  };
  const Case cases[] = {
      {"description", config(1), 78, &ConfigRecord::description, 78},
      {"nodelistPath", config(4), 78, &ConfigRecord::nodelistPath, 79},
      {"messageBase", base(2), 79, &ConfigRecord::messageBase, 79},
      {"messageFrom", base(4), 36, &ConfigRecord::messageFrom, 36},
      {"messageTo", base(5), 36, &ConfigRecord::messageTo, 36},
      {"messageSubject", base(6), 70, &ConfigRecord::messageSubject, 70},
      {"originLine", base(7), 50, &ConfigRecord::originLine, 50},
      {"topFile", files(1), 79, &ConfigRecord::topFile, 79},
      {"newNodesFile", files(2), 79, &ConfigRecord::newNodesFile, 79},
      {"deletedNodesFile", files(3), 79, &ConfigRecord::deletedNodesFile, 79},
      {"downNodesFile", files(4), 79, &ConfigRecord::downNodesFile, 79},
      {"changedNodesFile", files(5), 79, &ConfigRecord::changedNodesFile, 79},
      {"bottomFile", files(6), 79, &ConfigRecord::bottomFile, 79},
      {"outputFile", files(7), 79, &ConfigRecord::outputFile, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord record = NewRecord();
    record.messageFormat = 1;  // no separator for the message base
    record.sendMessage = 1;
    // One more than fits, then a colour code at the start.
    std::vector<std::string> typing = Times(c.typed + 1, "x");
    typing = Cat({typing, {"Home", kCtrlP, kEnter, kEnter}});
    ScreenRun run;
    run.EditConfig(record, c.reach(typing));
    const std::string typed(static_cast<size_t>(c.typed), 'x');
    EXPECT_EQ(record.*c.field, ("%070%" + typed).substr(0, c.kept));
    EXPECT_TRUE(run.changed);
  }
}

TEST(ConfigScreensTest, AddressRowsShowWhatIsKept) {
  ConfigRecord record = NewRecord();
  record.sendMessage = 1;
  record.originAddress = {2, 250, 0, 0};
  record.destinationAddress = {1, 2, 3, 4};
  ScreenRun run;
  run.EditConfig(record, Cat({Item(6), Item(8), Clear(7), {"250/1", kEnter}, {"Down", kEnter},
                              Clear(7), {kEnter}, {kEsc}}));
  // The read after each edit: the refused text gives way to the address
  // kept; a cleared one shows empty.
  const size_t refused = 6 + 8 + 8 + 5 + 1;  // keys to the read after the first edit
  const platform::Screen& afterRefused = run.keys.atKey.at(refused);
  EXPECT_EQ(RowText(afterRefused, 20, 36, 56), Padded("2:250/0", 21));
  const platform::Screen& afterCleared = run.keys.atKey.at(refused + 2 + 8 + 1);
  EXPECT_EQ(RowText(afterCleared, 21, 36, 56), std::string(21, ' '));
  EXPECT_EQ(record.originAddress, (FidoAddress{2, 250, 0, 0}));
  EXPECT_EQ(record.destinationAddress, FidoAddress{});
}

// Only a whole address with a zone is stored; anything else puts the
// previous one back and says why on the help line until the next key.
TEST(ConfigScreensTest, AnAddressIsStoredOnlyWhenWhole) {
  const FidoAddress previous{1, 2, 3, 4};  // shown as 1:2/3.4
  struct Case {
    std::string typed;
    FidoAddress stored;
  } cases[] = {
      {"2:250", previous},
      {"2:250/1.51337:3/999", previous},
      {"250/1", previous},
      {"0:250/1", previous},  // no zone
      {"2:65536/1", previous},
      {"2:250/1.", previous},
      {"2:250/1", {2, 250, 1, 0}},
      {"2:65535/1.5", {2, -1, 1, 5}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ConfigRecord record = NewRecord();
    record.sendMessage = 1;
    record.originAddress = previous;
    std::vector<std::string> typing = Cat({Item(6), Item(8), Clear(7)});
    for (char ch : c.typed) typing.push_back(std::string(1, ch));
    typing.push_back(kEnter);
    const size_t afterEdit = typing.size();
    typing.push_back("Down");
    typing.push_back(kEsc);
    ScreenRun run;
    run.EditConfig(record, typing);
    EXPECT_EQ(record.originAddress, c.stored);
    const bool refused = c.stored == previous;
    EXPECT_EQ(run.Help(afterEdit),
              Padded(refused ? "Esc=Exit Not an address: " + c.typed + " (zone:net/node[.point])"
                             : "Esc=Exit Origin Address that this message is from (Echomail, Netmail)",
                     80));
    EXPECT_EQ(run.Help(afterEdit + 1),
              Padded("Esc=Exit Destination Address that this message is to (Netmail)", 80));
  }
}

// One table serves --show and the screens: every field it names is on a
// screen, and each screen's rows run from 1 with neither gap nor double.
TEST(ConfigScreensTest, EveryFieldOfTheTextFormHasItsOwnRowOnAScreen) {
  size_t onScreens = 0;
  for (ConfigScreen screen :
       {ConfigScreen::kEditConfig, ConfigScreen::kMessageBase, ConfigScreen::kFilenames}) {
    const std::vector<const ConfigField*> fields = ScreenFields(screen);
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i]->row, static_cast<int>(i) + 1) << fields[i]->name;
      EXPECT_NE(std::string(fields[i]->label), "") << fields[i]->name;
    }
    onScreens += fields.size();
  }
  EXPECT_EQ(onScreens, ConfigFields().size());
}

}  // namespace
}  // namespace tarvo
