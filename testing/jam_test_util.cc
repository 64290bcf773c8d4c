/*
 * Gives the tests three kinds of help with message bases: building raw bytes, driving a JamArea to
 * post and read messages, and judging the files on disk. The checker parses the files itself and
 * computes its own checksum, so an error in the library is not hidden by the same error here. Its
 * findings gather in one BaseCheck, which Describe turns into text. BaseFiles holds a copy of a
 * base's files so that a test can return to it.
 */
#include "testing/jam_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace tarvo {
namespace jam {

// Puts the low byte first whatever the host's order: 0x1234 becomes 34 12. Like the other builders
// it returns the object, so calls can be chained.
Bytes& Bytes::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

Bytes& Bytes::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

// Adds the characters alone, without length or terminator; Subfield writes the length where one is
// needed.
Bytes& Bytes::Text(const std::string& s) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  return *this;
}

Bytes& Bytes::Zeros(size_t n) {
  bytes_.insert(bytes_.end(), n, 0);
  return *this;
}

Bytes& Bytes::Raw(const std::vector<uint8_t>& b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

// An 8-byte head and then the data: id 2 with "ab" gives 02 00 00 00 02 00 00 00 61 62. CheckBase
// steps through the same layout.
Bytes& Bytes::Subfield(uint16_t id, const std::string& data) {
  return U16(id).U16(0).U32(static_cast<uint32_t>(data.size())).Text(data);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t offset) {
  // A read past the end gives a conspicuous value instead of touching memory outside the vector.
  // Callers that must tell it from real data check the size first.
  if (offset + 4 > b.size()) return 0xDEADBEEFu;
  return static_cast<uint32_t>(b[offset]) | (static_cast<uint32_t>(b[offset + 1]) << 8) |
         (static_cast<uint32_t>(b[offset + 2]) << 16) | (static_cast<uint32_t>(b[offset + 3]) << 24);
}

// Clamps to what is there: 5 bytes from offset 8 of a 10-byte vector give 2. The first test also
// keeps the subtraction from wrapping.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t offset, size_t count) {
  if (offset >= b.size()) return {};
  count = std::min(count, b.size() - offset);
  return std::vector<uint8_t>(b.begin() + static_cast<long>(offset),
                              b.begin() + static_cast<long>(offset + count));
}

FixedClock::FixedClock() : clock_(1996, 12, 5, 9, 7, 3) {}

// Replaces the platform's delay with one that returns at once for as long as the object lives. The
// destructor sets null rather than an earlier hook, so two of these should not overlap.
NoLockPause::NoLockPause() {
  platform::SetDelayForTesting([](uint32_t) {});
}
NoLockPause::~NoLockPause() { platform::SetDelayForTesting(nullptr); }

std::unique_ptr<tarvo::JamArea> OpenNewArea(const std::string& path) {
  auto area = tarvo::JamArea::New();
  area->AssignPath(path);
  // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result.
  // After a failure the test goes on with the area as it is.
  EXPECT_EQ(area->CreateArea(200, 10), 0);
  EXPECT_EQ(area->OpenArea(), 0);
  return area;
}

std::unique_ptr<tarvo::JamArea> OpenExistingArea(const std::string& path) {
  auto area = tarvo::JamArea::New();
  area->AssignPath(path);
  EXPECT_EQ(area->OpenArea(), 0);
  return area;
}

uint16_t PostMessage(tarvo::JamArea& area, const Post& post) {
  area.BeginMessage();
  area.PutRecipient(post.to);
  area.PutSender(post.from);
  area.PutSubject(post.subject);
  for (const std::string& k : post.kludges) area.AppendControlLine(k);
  for (char c : post.text) area.AppendChar(c);
  return area.SaveMessage();
}

std::vector<std::string> ReadAllLines(tarvo::JamArea& area, uint16_t maxLen) {
  std::vector<std::string> lines;
  // Starts from the beginning of the text, whatever was read from the area before.
  area.RewindText();
  // A bound keeps a fault in the reader from hanging the test.
  for (int i = 0; i < 100000 && !area.TextExhausted(); ++i) lines.push_back(area.ReadTextLine(maxLen));
  return lines;
}

// An absent base, one that fails to open and one without messages all give an empty list.
std::vector<StoredMessage> ReadMessages(const std::string& base) {
  std::vector<StoredMessage> messages;
  auto area = tarvo::JamArea::New();
  area->AssignPath(base);
  if (!area->AreaExists() || area->OpenArea() != 0) return messages;
  for (area->GoToNumber(1); area->PositionValid(); area->GoToNext()) {
    StoredMessage m;
    area->LoadHeader();
    m.number = area->CurrentNumber();
    if (area->status() != 0) {
      // A message that fails to load still gets an entry, so the count and order match what the
      // walk found.
      m.subject = "(load failed)";
    } else {
      m.to = area->RecipientName();
      m.from = area->SenderName();
      m.subject = area->SubjectText();
      m.received = area->TestReceived();
      m.deleted = area->TestDeleted();
      area->RewindText();
      for (int i = 0; i < 1000000 && !area->TextExhausted(); ++i) m.text.push_back(area->ReadTextChar());
    }
    messages.push_back(m);
  }
  area->CloseArea();
  return messages;
}

namespace {

// The name checksum, computed bit by bit here rather than by the library.
uint32_t CheckCrc(const std::string& name) {
  // The reflected CRC-32 without the usual final inversion, so an empty name gives 0xFFFFFFFF.
  // Only A to Z are lowered, so "Bob" and "BOB" agree while other bytes count as they are.
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : name) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

// Has no range check, unlike U32At: the caller must know that offset + 1 is inside.
uint16_t U16At(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

}  // namespace

// Collects problems instead of stopping at the first, and returns early only where the rest could
// not be interpreted. The stored and found active counts are both reported but not compared here.
BaseCheck CheckBase(const std::string& base) {
  BaseCheck c;
  const std::vector<uint8_t> jhr = testing_support::ReadFileBytes(base + ".jhr");
  const std::vector<uint8_t> jdt = testing_support::ReadFileBytes(base + ".jdt");
  const std::vector<uint8_t> jdx = testing_support::ReadFileBytes(base + ".jdx");
  auto problem = [&c](const std::string& p) { c.problems.push_back(p); };
  c.exists = testing_support::FileExistsExactly(base + ".jhr");
  if (!c.exists) {
    if (!jdt.empty() || !jdx.empty()) problem("companion files hold data without a .jhr");
    return c;
  }
  // The length is given because the signature includes its zero byte, at which a plain literal
  // would end.
  if (jhr.size() < 1024 || std::string(jhr.begin(), jhr.begin() + 4) != std::string("JAM\0", 4)) {
    problem("base header missing or without signature");
    return c;
  }
  c.activeStored = U32At(jhr, 12);
  const uint32_t baseNumber = U32At(jhr, 20);
  if (jdx.size() % 8 != 0) problem("index ends in a partial record");
  // A partial record is reported above and then ignored: 20 bytes count as 2 records.
  c.records = static_cast<uint32_t>(jdx.size() / 8);
  std::map<uint64_t, std::pair<uint64_t, uint32_t>> headers;  // offset -> end, record
  std::map<uint64_t, std::pair<uint64_t, uint32_t>> texts;
  for (uint32_t k = 0; k < c.records; ++k) {
    const uint32_t userCrc = U32At(jdx, k * 8);
    const uint32_t at = U32At(jdx, k * 8 + 4);
    const std::string where = "record " + std::to_string(k) + ": ";
    if (at == 0xFFFFFFFFu) {
      if (userCrc != 0xFFFFFFFFu) problem(where + "gone with a checksum");
      continue;
    }
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap and pass. Offsets
    // below 1024 would fall inside the base header.
    if (at < 1024 || static_cast<uint64_t>(at) + 76 > jhr.size()) {
      problem(where + "header offset " + std::to_string(at) + " outside .jhr");
      continue;
    }
    if (std::string(jhr.begin() + at, jhr.begin() + at + 4) != std::string("JAM\0", 4)) {
      problem(where + "no header signature");
      continue;
    }
    // A record's position fixes its message number: with a base number of 1, record 4 must lead to
    // message 5.
    if (U32At(jhr, at + 48) != baseNumber + k) {
      problem(where + "header of message " + std::to_string(U32At(jhr, at + 48)));
    }
    const uint64_t subLen = U32At(jhr, at + 8);
    const uint64_t end = static_cast<uint64_t>(at) + 76 + subLen;
    if (end > jhr.size()) {
      problem(where + "subfields past .jhr");
      continue;
    }
    std::string receiver;
    bool hasReceiver = false;
    uint64_t p = static_cast<uint64_t>(at) + 76;
    // Each step moves at least the 8 bytes of a subfield head, so the loop ends even on zero
    // lengths. A head at 1100 with 3 bytes of data leads to 1111.
    while (p < end) {
      if (p + 8 > end) {
        problem(where + "subfield head cut");
        break;
      }
      const uint16_t id = U16At(jhr, p);
      const uint64_t len = U32At(jhr, p + 4);
      if (p + 8 + len > end) {
        problem(where + "subfield data cut");
        break;
      }
      if (id == 3) {
        hasReceiver = true;
        receiver.assign(jhr.begin() + static_cast<long>(p + 8), jhr.begin() + static_cast<long>(p + 8 + len));
      }
      p += 8 + len;
    }
    // Without a recipient subfield the index must hold all ones, the same value an empty name
    // gives.
    if (userCrc != (hasReceiver ? CheckCrc(receiver) : 0xFFFFFFFFu)) problem(where + "recipient checksum");
    const uint64_t textAt = U32At(jhr, at + 60);
    const uint64_t textEnd = textAt + U32At(jhr, at + 64);
    if (textEnd > jdt.size()) problem(where + "text past .jdt");
    // A second record on the same header is reported and then skipped, so that message is counted
    // as active once.
    if (!headers.emplace(at, std::make_pair(end, k)).second) {
      problem(where + "shares its header with record " + std::to_string(headers[at].second));
      continue;
    }
    // Empty texts are left out, since they occupy no bytes and may share an offset without
    // conflict.
    if (textEnd > textAt && !texts.emplace(textAt, std::make_pair(textEnd, k)).second) {
      problem(where + "shares its text with record " + std::to_string(texts[textAt].second));
    }
    if ((U32At(jhr, at + 52) & 0x80000000u) == 0) ++c.activeFound;
  }
  // Every whole header in .jhr is named by a record or marked deleted: a
  // live one that no record names is a message that a tool rebuilding the
  // index from the headers would bring back.
  for (uint64_t p = 1024; p + 76 <= jhr.size();) {
    const auto named = headers.find(p);
    if (named != headers.end()) {
      p = named->second.first;
      continue;
    }
    if (std::string(jhr.begin() + static_cast<long>(p), jhr.begin() + static_cast<long>(p + 4)) !=
            std::string("JAM\0", 4) ||
        U16At(jhr, p + 4) != 1) {
      // Between known headers there may be arbitrary bytes, so the scan moves one byte at a time
      // until both the signature and the 1 after it match.
      ++p;
      continue;
    }
    const uint64_t end = p + 76 + U32At(jhr, p + 8);
    if (end > jhr.size()) break;  // cut short: free bytes, not a header
    if ((U32At(jhr, p + 52) & 0x80000000u) == 0) {
      problem("live header at " + std::to_string(p) + " that no record names");
    }
    // Left by a save that did not finish (or a later header took its
    // number): as an old copy of a header, it names no text. Only a deleted
    // message, whose record is gone, keeps its text.
    const uint64_t k = static_cast<uint64_t>(U32At(jhr, p + 48)) - baseNumber;
    // A message number below the base number wraps k to a huge value, which the first test rejects
    // before the index is read.
    const bool deletedMessage =
        k < c.records && U32At(jdx, static_cast<uint32_t>(k * 8 + 4)) == 0xFFFFFFFFu;
    if (!deletedMessage && U32At(jhr, p + 64) != 0) {
      problem("header at " + std::to_string(p) + " that no record names keeps a text length of " +
              std::to_string(U32At(jhr, p + 64)));
    }
    p = end;
  }
  // Headers are only ever appended whole, so from the base header on each
  // one's subfield length leads to the next and the last ends .jhr: a
  // header whose length was written wrong hides the ones behind it from a
  // tool that walks the file.
  uint64_t chain = 1024;
  while (chain + 76 <= jhr.size() &&
         std::string(jhr.begin() + static_cast<long>(chain), jhr.begin() + static_cast<long>(chain + 4)) ==
             std::string("JAM\0", 4)) {
    chain += 76 + static_cast<uint64_t>(U32At(jhr, chain + 8));
  }
  // A .jhr holding just the 1024-byte base header passes, as the walk then stops where it starts.
  if (chain != jhr.size()) {
    problem("the headers do not chain to the end of .jhr: the walk stops at " + std::to_string(chain));
  }
  for (const auto* ranges : {&headers, &texts}) {
    uint64_t lastEnd = 0;
    uint32_t lastRecord = 0;
    for (const auto& [from, r] : *ranges) {
      if (from < lastEnd) {
        problem("record " + std::to_string(r.second) + " overlaps record " + std::to_string(lastRecord));
      }
      // Keeps the furthest end so far, not the previous one. With ranges 0-100, 10-20 and 50-60,
      // the third is still caught against the first. Ranges that merely touch do not count as
      // overlapping.
      if (r.first > lastEnd) {
        lastEnd = r.first;
        lastRecord = r.second;
      }
    }
  }
  return c;
}

std::string Describe(const BaseCheck& check) {
  std::string text = check.exists ? "" : "(no base) ";
  text += "records " + std::to_string(check.records) + ", active stored " +
          std::to_string(check.activeStored) + ", found " + std::to_string(check.activeFound);
  for (const std::string& p : check.problems) text += "; " + p;
  return text;
}

BaseFiles::BaseFiles(const std::string& base) : base_(base) {
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    // Presence is stored beside the bytes because empty content cannot tell an empty file from a
    // missing one.
    present_.push_back(testing_support::FileExistsExactly(base + ext));
    files_.emplace_back(ext, testing_support::ReadFileBytes(base + ext));
  }
}

void BaseFiles::Restore() const {
  for (size_t i = 0; i < files_.size(); ++i) {
    const std::string name = base_ + files_[i].first;
    if (present_[i]) {
      testing_support::WriteFileBytes(name, files_[i].second);
    } else {
      // A file that did not exist when the copy was taken is removed, so nothing a test created
      // under these names stays behind.
      std::remove(name.c_str());
    }
  }
}

}  // namespace jam
}  // namespace tarvo
