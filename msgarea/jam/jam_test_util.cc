#include "msgarea/jam/jam_test_util.h"

#include <gtest/gtest.h>

namespace jam_test {

Bytes& Bytes::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

Bytes& Bytes::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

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

Bytes& Bytes::Subfield(uint16_t id, const std::string& data) {
  return U16(id).U16(0).U32(static_cast<uint32_t>(data.size())).Text(data);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t offset) {
  if (offset + 4 > b.size()) return 0xDEADBEEFu;
  return static_cast<uint32_t>(b[offset]) | (static_cast<uint32_t>(b[offset + 1]) << 8) |
         (static_cast<uint32_t>(b[offset + 2]) << 16) | (static_cast<uint32_t>(b[offset + 3]) << 24);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t offset, size_t count) {
  if (offset >= b.size()) return {};
  count = std::min(count, b.size() - offset);
  return std::vector<uint8_t>(b.begin() + static_cast<long>(offset),
                              b.begin() + static_cast<long>(offset + count));
}

FixedClock::FixedClock() : clock_(1996, 12, 5, 9, 7, 3) {}

NoLockPause::NoLockPause() {
  platform::SetDelayForTesting([](uint32_t) {});
}
NoLockPause::~NoLockPause() { platform::SetDelayForTesting(nullptr); }

std::unique_ptr<tarvo::JamArea> OpenNewArea(const std::string& path) {
  auto area = tarvo::JamArea::New();
  area->AssignPath(path);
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
  area.RewindText();
  // A bound keeps a fault in the reader from hanging the test.
  for (int i = 0; i < 100000 && !area.TextExhausted(); ++i) lines.push_back(area.ReadTextLine(maxLen));
  return lines;
}

}  // namespace jam_test
