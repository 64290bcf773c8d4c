// A small driver for JAM bases, used by the concurrency tests and the
// benchmark:
//   jam_tool post BASE COUNT TAG   post COUNT messages tagged TAG
//   jam_tool read BASE COUNT [locked]
//                                  read the base until it holds COUNT
//                                  messages, checking every one it loads;
//                                  with locked each pass holds the lock
//   jam_tool create BASE           create the base when it is missing
//   jam_tool fill BASE COUNT       fill an empty base with COUNT small
//                                  messages in one go
// Exit code 0 when all went well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/file_services.h"
#include "msgarea/area_factory.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_dates.h"
#include "msgarea/jam/name_crc.h"
#include "tools/jam_tool_text.h"

namespace {

using tarvo::JamArea;

// As the report program opens a base: created when it is missing.
std::unique_ptr<JamArea> Open(const std::string& base) {
  std::unique_ptr<tarvo::MessageArea> area;
  if (!tarvo::OpenOrCreateArea(area, "J" + base)) return nullptr;
  return std::unique_ptr<JamArea>(static_cast<JamArea*>(area.release()));
}

int Post(JamArea& area, const std::string& tag, int count) {
  for (int i = 0; i < count; ++i) {
    area.BeginMessage();
    area.SetMessageKind(1);
    area.MarkLocal(true);
    area.AppendControlLine("\x01MSGID: 2:280/5 " + tag + "-" + std::to_string(i));
    area.PutRecipient("User " + tag);
    area.PutSender("Poster " + tag);
    area.PutSubject(tarvo::jam::Subject(tag, i));
    area.PutDateText("12/05/96");
    area.PutTimeText("09:07:03");
    area.AppendText(tarvo::jam::Body(tag, i));
    uint16_t code = area.SaveMessage();
    if (code != 0) {
      std::fprintf(stderr, "save %s %d: error %u\n", tag.c_str(), i, code);
      return 1;
    }
  }
  return 0;
}

std::string WholeText(JamArea& area) {
  std::string text;
  area.RewindText();
  while (!area.TextExhausted()) text.push_back(area.ReadTextChar());
  return text;
}

// Checks every message that loads. Without the lock, one whose header is
// being written by another program may fail to load, or be marked deleted
// (a save between its index record and the header made live), never load
// wrong; under the lock every message loads, none is deleted, and the count
// is right.
int ReadUntil(JamArea& area, int count, bool locked) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (locked && area.LockArea() != 0) {
      std::fprintf(stderr, "lock not had\n");
      return 2;
    }
    bool full = area.HighestNumber() >= count;
    int seen = 0;
    for (area.GoToNumber(1); area.PositionValid(); area.GoToNext()) {
      area.LoadHeader();
      if (area.status() != 0) {
        if (!locked) continue;
        std::fprintf(stderr, "message %d: load failed under the lock\n", area.MessageNumber());
        return 2;
      }
      if (area.TestDeleted()) {
        if (!locked) continue;
        std::fprintf(stderr, "message %d: deleted under the lock\n", area.MessageNumber());
        return 2;
      }
      ++seen;
      std::string tag;
      int i = 0;
      if (!tarvo::jam::ParseSubject(area.SubjectText(), &tag, &i)) {
        std::fprintf(stderr, "message %d: subject '%s'\n", area.MessageNumber(),
                     area.SubjectText().c_str());
        return 2;
      }
      std::string text = WholeText(area);
      std::string want = "\x01MSGID: 2:280/5 " + tag + "-" + std::to_string(i) + "\r" +
                         tarvo::jam::Body(tag, i);
      if (text != want) {
        std::fprintf(stderr, "message %d: text differs\n", area.MessageNumber());
        return 2;
      }
    }
    if (locked) {
      if (area.ActiveCount() != seen) {
        std::fprintf(stderr, "%d messages, %d counted\n", seen, area.ActiveCount());
        return 2;
      }
      area.UnlockArea();
      // A pause, as a program that reads now and then would leave: the
      // posters get their turns at the lock.
      if (!full) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (full) return 0;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) return 3;
  }
}

void AppendSubfield(std::vector<uint8_t>& jhr, uint16_t id, const std::string& data) {
  uint8_t head[tarvo::kJamSubfieldHeadSize];
  tarvo::EncodeSubfieldHead({id, 0, static_cast<uint32_t>(data.size())}, head);
  jhr.insert(jhr.end(), head, head + sizeof head);
  jhr.insert(jhr.end(), data.begin(), data.end());
}

// Fills an empty base with COUNT small messages laid out as a save lays
// them out, but written in one go: saving them one by one, each flushed to
// disk, would take minutes for the benchmark's 100,000.
int Fill(const std::string& base, int count) {
  std::vector<uint8_t> jhr(tarvo::kJamBaseHeaderSize);
  if (tarvo::ReadFileBlock(base + ".JHR", jhr.data(), tarvo::kJamBaseHeaderSize) != 0) return 1;
  tarvo::JamBaseHeader baseHeader;
  tarvo::DecodeBaseHeader(jhr.data(), &baseHeader);
  if (tarvo::FileSizeByName(base + ".JDX") != 0) return 1;  // only an empty base
  std::vector<uint8_t> jdt;
  std::vector<uint8_t> jdx;
  const std::string text = "A message of the filled base.\rIts second line.\r";
  const uint32_t now = static_cast<uint32_t>(tarvo::PackedToSeconds(tarvo::PackedNow()));
  for (int i = 0; i < count; ++i) {
    tarvo::JamMsgHeader h;
    std::copy(tarvo::kJamSignature, tarvo::kJamSignature + 4, h.signature.begin());
    h.revision = 1;
    h.msgIdCrc = h.replyCrc = h.passwordCrc = tarvo::kJamNoCrc;
    h.dateWritten = h.dateProcessed = now;
    h.msgNum = static_cast<uint32_t>(i + 1);
    h.textOffset = static_cast<uint32_t>(jdt.size());
    h.textLen = static_cast<uint32_t>(text.size());
    const size_t at = jhr.size();
    jhr.resize(at + tarvo::kJamMsgHeaderSize);
    AppendSubfield(jhr, tarvo::kJamReceiverName, "All");
    AppendSubfield(jhr, tarvo::kJamSenderName, "Filler");
    AppendSubfield(jhr, tarvo::kJamSubject, "Message " + std::to_string(i));
    h.subfieldLen = static_cast<uint32_t>(jhr.size() - at - tarvo::kJamMsgHeaderSize);
    tarvo::EncodeMsgHeader(h, jhr.data() + at);
    jdt.insert(jdt.end(), text.begin(), text.end());
    uint8_t rec[tarvo::kJamIndexRecordSize];
    tarvo::EncodeIndexRecord({tarvo::NameCrc("All"), static_cast<uint32_t>(at)}, rec);
    jdx.insert(jdx.end(), rec, rec + sizeof rec);
  }
  baseHeader.activeMsgs = static_cast<uint32_t>(count);
  baseHeader.modCounter = static_cast<uint32_t>(count);
  tarvo::EncodeBaseHeader(baseHeader, jhr.data());
  uint16_t code = tarvo::WriteFileBlock(base + ".JDT", jdt.data(), static_cast<uint32_t>(jdt.size()));
  if (code == 0) code = tarvo::WriteFileBlock(base + ".JDX", jdx.data(), static_cast<uint32_t>(jdx.size()));
  if (code == 0) code = tarvo::WriteFileBlock(base + ".JHR", jhr.data(), static_cast<uint32_t>(jhr.size()));
  return code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: jam_tool post|read|create|fill BASE [COUNT [TAG]]\n");
    return 64;
  }
  std::string mode = argv[1];
  // Many writers on a loaded machine can keep one waiting for the lock
  // longer than a real run's retries allow; the tests that start them check
  // what the base holds, not the retry limit.
  tarvo::SetRetryCountForTesting(3000);
  auto area = Open(argv[2]);
  if (!area) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  int count = argc > 3 ? std::atoi(argv[3]) : 0;
  if (mode == "post" && argc > 4) return Post(*area, argv[4], count);
  if (mode == "read") return ReadUntil(*area, count, argc > 4 && std::string(argv[4]) == "locked");
  if (mode == "create") return 0;
  if (mode == "fill") {
    area.reset();
    return Fill(argv[2], count);
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 64;
}
