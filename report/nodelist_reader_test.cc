#include "report/nodelist_reader.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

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
