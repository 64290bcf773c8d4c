// A real peer reads what tarvo posts: crashmail (Debian's crashmail
// package) scans the *.MSG directory tarvo posted a netmail into, as its
// netmail area, and packs the message for its destination. The packet it
// writes is decoded here as FTS-0001 describes it.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "testing/platform_test_util.h"
#include "testing/posting_test_util.h"

namespace tarvo {
namespace posting_test {
namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::WriteFileBytes;
using testing_support::WriteFileText;

struct PackedMessage {
  uint16_t origNode = 0, destNode = 0, origNet = 0, destNet = 0, attribute = 0;
  std::string dateTime, to, from, subject, text;
};

struct Packet {
  uint16_t origNode = 0, destNode = 0, origNet = 0, destNet = 0, version = 0;
  std::vector<PackedMessage> messages;
};

// A NUL-terminated field of at most limit bytes (the NUL not counted);
// false when the packet ends first or the field is longer.
bool TakeString(const std::vector<uint8_t>& b, size_t* pos, size_t limit, std::string* out) {
  out->clear();
  while (*pos < b.size() && b[*pos] != 0) {
    if (out->size() == limit) return false;
    out->push_back(static_cast<char>(b[(*pos)++]));
  }
  if (*pos == b.size()) return false;
  ++*pos;
  return true;
}

// The 58-byte packet header, then packed messages (type 2) up to the
// closing zero word.
bool DecodePacket(const std::vector<uint8_t>& b, Packet* packet, std::string* why) {
  if (b.size() < 60) return *why = "shorter than a header and its end", false;
  packet->origNode = GetU16(&b[0]);
  packet->destNode = GetU16(&b[2]);
  packet->version = GetU16(&b[18]);
  packet->origNet = GetU16(&b[20]);
  packet->destNet = GetU16(&b[22]);
  size_t pos = 58;
  for (;;) {
    if (pos + 2 > b.size()) return *why = "no closing zero word", false;
    const uint16_t type = GetU16(&b[pos]);
    if (type == 0) return pos + 2 == b.size() || (*why = "bytes after the end", false);
    if (type != 2) return *why = "message type " + std::to_string(type), false;
    if (pos + 14 > b.size()) return *why = "message header cut", false;
    PackedMessage m;
    m.origNode = GetU16(&b[pos + 2]);
    m.destNode = GetU16(&b[pos + 4]);
    m.origNet = GetU16(&b[pos + 6]);
    m.destNet = GetU16(&b[pos + 8]);
    m.attribute = GetU16(&b[pos + 10]);
    pos += 14;
    if (!TakeString(b, &pos, 19, &m.dateTime) || !TakeString(b, &pos, 35, &m.to) ||
        !TakeString(b, &pos, 35, &m.from) || !TakeString(b, &pos, 71, &m.subject) ||
        !TakeString(b, &pos, b.size(), &m.text)) {
      return *why = "a message field is cut or too long", false;
    }
    packet->messages.push_back(m);
  }
}

// The lines of a message text, each without its CR.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', start)) {
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The value of the control line that starts with name, or "(none)".
std::string Kludge(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines) {
    if (line.rfind(kA + name, 0) == 0) return line.substr(kA.size() + name.size());
  }
  return "(none)";
}

class CrashmailPeerTest : public PostingRun {};

TEST_F(CrashmailPeerTest, CrashmailExportsTheFirstNetmailOfAnEmptyDirectoryAsPosted) {
  const std::string netmail = dir.File("netmail");
  const std::string outbound = dir.File("outbound");
  for (const char* sub : {"netmail", "outbound", "inbound", "temp", "bad"}) {
    ASSERT_TRUE(std::filesystem::create_directory(dir.File(sub)));
  }
  // The netmail directory is empty: crashmail keeps its high-water mark
  // in 1.msg and never exports that one, so the first post must be 2.msg.

  config.messageBase = netmail;
  config.messageType = 2;
  config.messageSubject = "Net 250 changes";
  config.messageTo = "Net Coordinator";
  config.originAddress = {2, 250, 1, 3};
  config.destinationAddress = {2, 250, 0, 7};
  config.outputFile = "NET.RPT";
  const RunResult posted = Run();
  ASSERT_EQ(posted.exitCode, 0) << posted.out << posted.err;
  ASSERT_EQ(ListDirectory(netmail), (std::vector<std::string>{"2.msg"})) << posted.out;
  const std::string stored = ReadFileText(netmail + "/2.msg");
  const size_t msgid = stored.find(kA + "MSGID: ");
  ASSERT_NE(msgid, std::string::npos);
  const std::string postedMsgid = stored.substr(msgid + 8, stored.find('\r', msgid) - msgid - 8);

  const std::string prefs = dir.File("crashmail.prefs");
  WriteFileText(prefs,
                "SYSOP \"Test Sysop\"\n"
                "LOGFILE \"" + dir.File("crashmail.log") + "\"\n"
                "LOGLEVEL 6\n"
                "DUPEFILE \"" + dir.File("dupes") + "\" 200\n"
                "DUPEMODE IGNORE\n"
                "INBOUND \"" + dir.File("inbound") + "\"\n"
                "OUTBOUND \"" + outbound + "\"\n"
                "TEMPDIR \"" + dir.File("temp") + "\"\n"
                "CREATEPKTDIR \"" + dir.File("temp") + "\"\n"
                "PACKETDIR \"" + outbound + "\"\n"
                "STATSFILE \"" + dir.File("crashmail.stats") + "\"\n"
                "AKA 2:250/1\n"
                "NODE 2:250/0 \"\" \"\"\n"
                "ROUTE \"*:*/*.*\" \"2:250/0\" 2:250/1\n"
                "NETMAIL \"NETMAIL\" 2:250/1 MSG \"" + netmail + "\"\n"
                "AREA \"BAD\" 2:250/1 MSG \"" + dir.File("bad") + "\"\n");
  const RunResult scan = RunProgram("crashmail", {"SETTINGS", prefs, "SCAN"}, dir.path());
  ASSERT_EQ(scan.exitCode, 0) << "crashmail (Debian package crashmail) did not run: " << scan.out
                              << scan.err;
  ASSERT_NE(scan.out.find("1 message exported"), std::string::npos) << scan.out;
  // It marked the stored message as sent, in the attribute word of the
  // header tarvo wrote.
  const std::vector<uint8_t> scanned = ReadFileBytes(netmail + "/2.msg");
  ASSERT_GE(scanned.size(), 190u);
  EXPECT_NE(GetU16(&scanned[186]) & 0x0008, 0);

  // Unpacked netmail for 2:250/0 goes to the Binkley-style outbound file
  // of net 250 (00fa) node 0.
  ASSERT_EQ(ListDirectory(outbound), std::vector<std::string>{"00fa0000.out"}) << scan.out;
  Packet packet;
  std::string why;
  ASSERT_TRUE(DecodePacket(ReadFileBytes(outbound + "/00fa0000.out"), &packet, &why)) << why;
  EXPECT_EQ(packet.version, 2);
  EXPECT_EQ(packet.origNet, 250);
  EXPECT_EQ(packet.origNode, 1);
  EXPECT_EQ(packet.destNet, 250);
  EXPECT_EQ(packet.destNode, 0);
  ASSERT_EQ(packet.messages.size(), 1u);

  const PackedMessage& m = packet.messages[0];
  EXPECT_EQ(m.from, "Tarvo Robot");
  EXPECT_EQ(m.to, "Net Coordinator");
  EXPECT_EQ(m.subject, "Net 250 changes");
  EXPECT_EQ(m.origNet, 250);
  EXPECT_EQ(m.origNode, 1);
  EXPECT_EQ(m.destNet, 250);
  EXPECT_EQ(m.destNode, 0);
  if (!CrossedMidnight()) {
    EXPECT_EQ(m.dateTime.substr(0, 11), DateBytes(after));
  }

  const std::vector<std::string> lines = Lines(m.text);
  EXPECT_EQ(Kludge(lines, "INTL "), "2:250/0 2:250/1");
  EXPECT_EQ(Kludge(lines, "FMPT "), "3");
  EXPECT_EQ(Kludge(lines, "TOPT "), "7");
  EXPECT_EQ(Kludge(lines, "MSGID: "), postedMsgid);
  EXPECT_EQ(postedMsgid.rfind("2:250/1.3 ", 0), 0u) << postedMsgid;
  EXPECT_EQ(Kludge(lines, "PID: "), "Tarvo 0.99");
  // The text without the control lines (crashmail adds a Via line of its
  // own) is the report and the closing lines, byte for byte.
  std::string text;
  for (const std::string& line : lines) {
    if (line.rfind(kA, 0) != 0) text += line + "\r";
  }
  EXPECT_EQ(text, ReportAsText() + ClosingLines("2:250/1.3"));
}

}  // namespace
}  // namespace posting_test
}  // namespace tarvo
