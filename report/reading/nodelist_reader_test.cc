#include "report/reading/nodelist_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/screen.h"
#include "testing/platform_test_util.h"
#include "testing/plain_reading_test_util.h"
#include "report/report_run.h"

namespace tarvo {
namespace {

using plain_reading::EntriesText;
using plain_reading::KeptLines;
using plain_reading::MemorySource;
using plain_reading::PlainRead;
using plain_reading::TableEntries;

TEST(ParseNodelistLineTest, SplitsFieldsAndCutsThemToTheirWidths) {
  ReaderState state;
  state.inZone = true;
  state.inNet = true;
  NodeEntry e;
  EXPECT_FALSE(ParseNodelistLine(
      "Hold,123456,A_Very_Long_BBS_Name_That_Goes_On_And_On_Forever,Some_Town_With_A_Long_Name,"
      "Jane_Doe,1-555-123-45678,115200,CM,XA,INA:bbs.example.org,IBN:24554,ITN,IFC,U,ENC",
      "2", "250", &state, &e));
  EXPECT_EQ(e.keyword.view(), "Hold");
  EXPECT_EQ(e.node.view(), "12345");
  EXPECT_EQ(e.bbsName.view(), "A Very Long BBS Name That Goes On And On");
  EXPECT_EQ(e.location.view(), "Some Town With A Lon");
  EXPECT_EQ(e.sysopName.view(), "Jane Doe");
  EXPECT_EQ(e.phone.view(), "1-555-123-4567");
  EXPECT_EQ(e.speed.view(), "11520");
  EXPECT_EQ(e.flags.view(), "CM,XA,INA:bbs.example.org,IBN:24554,ITN,");

  EXPECT_FALSE(ParseNodelistLine(",7,Short", "2", "250", &state, &e));
  EXPECT_EQ(e.node.view(), "7");
  EXPECT_EQ(e.sysopName.view(), "");
  EXPECT_EQ(e.flags.view(), "");
}

TEST(ParseNodelistLineTest, ZoneAndHostLinesMoveTheState) {
  struct Step {
    const char* line;
    bool skip;
    bool inZone, inNet, netDone;
    const char* node;
  } steps[] = {
      {"Host,250,Wrong_Zone,X,Y,-,300", false, false, false, false, ""},
      {"Zone,2,Europe,X,Y,-,300", false, true, false, false, ""},
      {"Host,2500,Other,X,Y,-,300", false, true, false, false, ""},
      {"Host,250;x,Comment,X,Y,-,300", true, true, false, false, ""},
      {"Host,250,British,X,Y,-,300", false, true, true, false, "0"},
      {"host,251,Lower_Case_Keyword,X,Y,-,300", false, true, true, false, "251"},
      {"Zone,02,Same_Zone_Other_Text,X,Y,-,300", false, false, true, true, ""},
  };
  ReaderState state;
  for (const Step& s : steps) {
    NodeEntry e;
    EXPECT_EQ(ParseNodelistLine(s.line, "2", "250", &state, &e), s.skip) << s.line;
    EXPECT_EQ(state.inZone, s.inZone) << s.line;
    EXPECT_EQ(state.inNet, s.inNet) << s.line;
    EXPECT_EQ(state.netDone, s.netDone) << s.line;
    EXPECT_EQ(e.node.view(), s.node) << s.line;
  }
  // Any Host line inside the net ends it, the configured one included.
  ReaderState again{true, true, false};
  NodeEntry e;
  ParseNodelistLine("Host,250,British,X,Y,-,300", "2", "250", &again, &e);
  EXPECT_TRUE(again.inNet);
  ParseNodelistLine("Host,280,Dutch,X,Y,-,300", "2", "250", &again, &e);
  EXPECT_TRUE(again.netDone);
  // So does a Region line: the region's independent nodes after it belong
  // to no net. Before the net it changes nothing.
  ReaderState region{true, false, false};
  ParseNodelistLine("Region,28,Benelux,X,Y,-,300", "2", "250", &region, &e);
  EXPECT_FALSE(region.netDone);
  region.inNet = true;
  ParseNodelistLine("Region,28,Benelux,X,Y,-,300", "2", "250", &region, &e);
  EXPECT_TRUE(region.netDone);
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// --- Whole editions: the reader against a plain reading of every line ---

std::string Entry(const std::string& keyword, const std::string& number, const std::string& name) {
  return keyword + "," + number + "," + name + ",Some_City,John_Doe,-Unpublished-,300,CM,XA";
}

// The nets of each generated zone: numbers that begin one another, so a
// Host line is told from the net's by more than its first digits.
const char* const kNets[] = {"10", "100", "1000", "1001", "101", "11", "110", "1100", "111"};
constexpr int kNetCount = 9;

// A net: its Host line, entries of every kind, and lines a search for Host
// and Zone lines could take for one (other case, a blank before, a longer
// keyword, a Host or Zone behind a tab or another control byte inside a
// line, a semicolon); a line of 300 characters. A bare Host line ends
// after the net's number. The newer edition adds, drops and changes
// entries.
void AppendNet(std::vector<std::string>* lines, const std::string& net, bool bare, bool newer) {
  lines->push_back(bare ? "Host," + net : Entry("Host", net, "Net_" + net));
  lines->push_back(Entry("Hub", "1", "Hub_One"));
  lines->push_back(Entry("", "2", newer ? "Changed_Name" : "Node_Two"));
  lines->push_back(Entry("Hold", "3", "Hold_Three"));
  if (!newer) lines->push_back(Entry("Pvt", "4", "Dropped"));
  lines->push_back(Entry(newer ? "Down" : "", "5", "Node_Five"));
  lines->push_back(Entry("host", "6", "Lower_Case"));
  lines->push_back(Entry(" Host", "7", "Leading_Blank"));
  lines->push_back(Entry("HOST", "8", "Upper_Case"));
  lines->push_back(Entry("Hostel", "9", "Longer_Keyword"));
  lines->push_back(Entry("Zones", "1", "Longer_Zone"));
  lines->push_back(Entry("", "11", "Tab\tHost,10,x"));
  lines->push_back(Entry("", "12", "Vt\x0bZone,1,x\x0cHost,100"));
  lines->push_back(";Host," + net + ",A_Comment");
  lines->push_back("Host," + net + ";x,Semicolon_Keeps_It_Out");
  lines->push_back(Entry("", "13", std::string(300, 'L')));
  if (newer) lines->push_back(Entry("", "14", "Added"));
}

struct Layout {
  int zones = 5;
  int measuredZone = 1;
  int measuredNet = 0;       // index into kNets
  bool regionAfter = false;  // a Region line (and an independent node) follows the net
  std::string lineEnd = "\r\n";
  std::string tail;          // after the last line: "", a Ctrl-Z, or one and more lines
};

std::string GeneratedEdition(const Layout& l, bool newer) {
  std::vector<std::string> lines = {";A Generated nodelist -- Day number 100", ";"};
  for (int zone = 1; zone <= l.zones; ++zone) {
    const std::string z = std::to_string(zone);
    lines.push_back(Entry("Zone", z, "Zone_" + z));
    lines.push_back(Entry("", "1", "Zone_Coordinator"));
    for (int i = 0; i < kNetCount; ++i) {
      if (i % 4 == 1) {
        lines.push_back(Entry("Region", z + std::to_string(i), "Region_" + z));
        lines.push_back(Entry("", "3", "Independent"));
      }
      const bool measured = zone == l.measuredZone && i == l.measuredNet;
      AppendNet(&lines, kNets[i], i % 3 == 2, newer && measured);
      if (measured && l.regionAfter) {
        lines.push_back(Entry("Region", z + "9", "After_The_Net"));
        lines.push_back(Entry("", "7", "Independent"));
      }
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + l.lineEnd;
  return text + l.tail;
}

struct NetRead {
  std::vector<NodeEntry> newEntries, oldEntries;
};

// LoadNodelist's reading of the two editions through a reader of the given
// block size, the text handed out chunk bytes at a time.
NetRead ReadBoth(const std::string& zone, const std::string& net, const std::string& newer,
                 const std::string& older, size_t block, uint32_t chunk) {
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  ctx.zoneText = zone;
  ctx.netText = net;
  ctx.maxNodes = ComputeMaxNodes(1000000);
  NetRead read;
  for (const Edition which : {Edition::kNew, Edition::kOld}) {
    TextFileReader reader(block);
    reader.Open(std::make_unique<MemorySource>(which == Edition::kNew ? newer : older, chunk));
    EXPECT_TRUE(ReadNetEntries(ctx, reader, "NODELIST", which).goOn());
  }
  read.newEntries = TableEntries(ctx.newTable);
  read.oldEntries = TableEntries(ctx.oldTable);
  return read;
}

NetRead PlainBoth(const std::string& zone, const std::string& net, const std::string& newer,
                  const std::string& older) {
  platform::Screen screen;
  platform::Console console(&screen);
  RunContext ctx(&console);
  ctx.zoneText = zone;
  ctx.netText = net;
  ReaderState state;
  NetRead read;
  read.newEntries = PlainRead(KeptLines(newer), ctx, &state, true);
  read.oldEntries = PlainRead(KeptLines(older), ctx, &state, false);
  return read;
}

void ExpectSameRead(const NetRead& read, const NetRead& plain, const std::string& what) {
  EXPECT_EQ(EntriesText(read.newEntries), EntriesText(plain.newEntries)) << what;
  EXPECT_EQ(EntriesText(read.oldEntries), EntriesText(plain.oldEntries)) << what;
}

// The net at the start, in the middle and at the end of the first, a middle
// and the last zone, a Region line after it or not, each line end, the
// text ending plainly, at a Ctrl-Z or at one with lines after it; read in
// blocks from one byte (every line cut) to the real 64 KB, handed out in
// small pieces too. Every table must be the plain reading's.
TEST(LoadNodelistTest, GeneratedEditionsReadAsEveryLineThroughTheParser) {
  const int zones[] = {1, 3, 5};
  const int nets[] = {0, kNetCount / 2, kNetCount - 1};
  const char* const lineEnds[] = {"\r\n", "\n", "\r"};
  const char* const tails[] = {"", "\x1A", "\x1AZone,1,After_The_End\r\nHost,10,x\r\n"};
  const size_t blocks[] = {1, 2, 3, 7, 64, TextFileReader::kBlockSize};
  for (int zone : zones) {
    for (int net : nets) {
      for (const char* lineEnd : lineEnds) {
        for (const char* tail : tails) {
          Layout l;
          l.measuredZone = zone;
          l.measuredNet = net;
          l.regionAfter = net == kNetCount / 2;
          l.lineEnd = lineEnd;
          l.tail = tail;
          const std::string newer = GeneratedEdition(l, true);
          const std::string older = GeneratedEdition(l, false);
          const std::string z = std::to_string(zone);
          const NetRead plain = PlainBoth(z, kNets[net], newer, older);
          ASSERT_FALSE(plain.newEntries.empty());
          for (size_t block : blocks) {
            const std::string what = "zone " + z + " net " + kNets[net] + " line end " +
                                     std::to_string(l.lineEnd.size()) + " tail " +
                                     std::to_string(l.tail.size()) + " block " +
                                     std::to_string(block);
            ExpectSameRead(ReadBoth(z, kNets[net], newer, older, block, UINT32_MAX), plain, what);
            if (block == 64) {
              ExpectSameRead(ReadBoth(z, kNets[net], newer, older, block, 5), plain,
                             what + " in pieces");
            }
          }
        }
      }
    }
  }
}

// Texts that end inside a line, or at a Ctrl-Z where a line end or the
// net's number would be, and keywords at the very start of the text.
TEST(LoadNodelistTest, TextsEndingInsideALine) {
  const std::string texts[] = {
      "Zone,1\r\nHost,10",          "Zone,1\r\nHost,10\x1A,x\r\n,1,y",
      "Zone,1\nHost,1\x1A" "0\n,1,y", "Zone,1\rHost,10\r,1,y\x1A",
      "Zone,1\r\n\x1AHost,10\r\n", "\x1AZone,1\r\nHost,10\r\n",
      "Host,10\r\nZone,1\r\nHost,10,x\r\n,1,y", "Zone,1,Z\r\nHost,10,N\r\nHost,10,M\r\n,2,z",
      "Zone,1\r\nHost,10;x\r\n,1,a\r\nHost,10\r\n,2,b\r", "Zone,1\r\nHost\r\nHost,\r\n,1,a",
  };
  for (const std::string& text : texts) {
    for (const char* net : {"10", "1", ""}) {
      const NetRead plain = PlainBoth("1", net, text, text);
      for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, TextFileReader::kBlockSize}) {
        ExpectSameRead(ReadBoth("1", net, text, text, block, UINT32_MAX), plain,
                       "net '" + std::string(net) + "' block " + std::to_string(block) + ": " + text);
      }
    }
  }
}

// A small edition whose reading is written out by hand, field by field,
// for the net 2:250: the Host line as node 0, underscores as blanks, each
// field cut to its width, a short line's missing fields empty, a comment
// inside the net skipped, a keyword in other case an ordinary entry, and
// the next Host line the end. Read in blocks that cut every line too.
TEST(LoadNodelistTest, AHandMadeEditionReadsAsWrittenOut) {
  const std::string text =
      ";A hand-made list\r\n"
      "Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300,CM\r\n"
      "Host,25,Other_Net,Paris,Pierre,-Unpublished-,300\r\n"
      ",1,Not_Ours,Paris,Pierre,-Unpublished-,300\r\n"
      "Host,250,British_Net,London,Jane_Host,44-20-555-0100,9600,CM,XA\r\n"
      "Hub,100,Hub_Of_London,London,Hub_Sysop,-Unpublished-,300,CM,IBN\r\n"
      ",101,Plain_Node,Leeds_And_Beyond_The_Hills,Joe_Node,44-113-555-01234,33600,"
      "CM,INA:a.example.org,IBN,ITN,IFC,U,ENC,PING\r\n"
      "Pvt,102,Private,York,Pat_Private,-Unpublished-,300\r\n"
      ";S a comment inside the net\r\n"
      "Down,103,Down_Node,Hull,Dan_Down,-Unpublished-,300,CM\r\n"
      "host,104,Lower_Case_Host,Bath,Lo_Case,-Unpublished-,300\r\n"
      ",105,Short\r\n"
      "Host,251,Next_Net,Bristol,Other,-Unpublished-,300\r\n"
      ",1,Not_Ours_Either,Bristol,Other,-Unpublished-,300\r\n";
  const std::string want =
      "Host|0|British Net|London|Jane Host|44-20-555-0100|9600|CM,XA|\n"
      "Hub|100|Hub Of London|London|Hub Sysop|-Unpublished-|300|CM,IBN|\n"
      "|101|Plain Node|Leeds And Beyond The|Joe Node|44-113-555-012|33600|"
      "CM,INA:a.example.org,IBN,ITN,IFC,U,ENC,P|\n"
      "Pvt|102|Private|York|Pat Private|-Unpublished-|300||\n"
      "Down|103|Down Node|Hull|Dan Down|-Unpublished-|300|CM|\n"
      "host|104|Lower Case Host|Bath|Lo Case|-Unpublished-|300||\n"
      "|105|Short||||||\n";
  for (size_t block : {size_t{1}, size_t{7}, TextFileReader::kBlockSize}) {
    const NetRead read = ReadBoth("2", "250", text, text, block, UINT32_MAX);
    EXPECT_EQ(EntriesText(read.newEntries), want) << "block " << block;
    EXPECT_EQ(EntriesText(read.oldEntries), want) << "block " << block;
  }
}

// The zones and nets an edition names in its Zone and Host lines.
std::vector<std::pair<std::string, std::string>> NetsOf(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> nets;
  std::string zone;
  for (std::string_view line : KeptLines(text)) {
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    const std::string_view keyword = line.substr(0, comma);
    const std::string number(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
    if (keyword == "Zone") zone = number;
    if (keyword == "Host") nets.emplace_back(zone, number);
  }
  return nets;
}

// Every net of the real editions in the test data, read as a run reads the
// newer and the older edition of a pair (a net missing from one, a zone
// the net is not in, and an empty net number too), in the reader's blocks
// and in blocks of 7 bytes: the plain reading's tables.
TEST(LoadNodelistTest, EveryNetOfTheRealEditionsReadsAsEveryLineThroughTheParser) {
  const std::pair<const char*, const char*> pairs[] = {
      {"fidonet/NODELIST.351", "fidonet/NODELIST.122"}, {"fidonet/NODELIST.353", "fidonet/NODELIST.351"},
      {"fsxnet/FSXNET.107", "fsxnet/FSXNET.100"},       {"fsxnet/FSXNET.135", "fsxnet/FSXNET.128"},
      {"tqwnet/tqwnet.023", "tqwnet/tqwnet.002"},       {"tqwnet/tqwnet.030", "tqwnet/tqwnet.023"},
      {"odd/net5020.ndl", "odd/net5020.ndl"},           {"odd/wwivftn.178", "odd/wwivftn.178"},
  };
  size_t nets = 0;
  for (const auto& [newName, oldName] : pairs) {
    const std::string dir = testing_support::TestDataDir() + "/nodelists/";
    const std::string newer = testing_support::ReadFileText(dir + newName);
    const std::string older = testing_support::ReadFileText(dir + oldName);
    ASSERT_FALSE(newer.empty()) << newName;
    std::vector<std::pair<std::string, std::string>> all = NetsOf(newer);
    for (const auto& net : NetsOf(older)) all.push_back(net);
    all.emplace_back("2", "5020");  // a segment without its Zone line
    all.emplace_back("2", "9999");
    all.emplace_back("2", "");
    if (!all.empty()) all.emplace_back("99", all.front().second);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (const auto& [zone, net] : all) {
      const NetRead plain = PlainBoth(zone, net, newer, older);
      for (size_t block : {size_t{7}, TextFileReader::kBlockSize}) {
        ExpectSameRead(ReadBoth(zone, net, newer, older, block, UINT32_MAX), plain,
                       std::string(newName) + " " + zone + ":" + net + " block " + std::to_string(block));
      }
      ++nets;
    }
  }
  EXPECT_GT(nets, 400u);
}

}  // namespace
}  // namespace tarvo
