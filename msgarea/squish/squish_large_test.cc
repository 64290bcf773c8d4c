// A base of 100,000 messages: posts go in behind them, and every message
// reads back. Labelled "large" (ctest -LE large leaves it out of a quick
// loop).
#include <gtest/gtest.h>

#include "testing/squish_test_util.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace {

using tarvo::squish::BuildBase;
using tarvo::squish::CheckBase;
using tarvo::squish::DecodeHeader;
using tarvo::squish::HandMessage;
using tarvo::squish::OpenBase;
using tarvo::squish::Post;
using tarvo::squish::ReadMessages;
using tarvo::squish::StoredMessage;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

constexpr int32_t kFilled = 100000;

std::string TextOf(int32_t n) { return "message " + std::to_string(n) + "\r"; }

TEST(SquishLargeTest, PostsIntoABaseOf100000MessagesAndReadsEveryOneBack) {
  TempDir dir;
  const std::string base = dir.File("big");
  std::vector<HandMessage> messages;
  messages.reserve(kFilled);
  for (int32_t n = 1; n <= kFilled; ++n) messages.push_back({n, "All", "", TextOf(n) + '\0'});
  BuildBase(base, messages);  // maximum 0: nothing is purged

  // As the report program posts: the base opened through the factory.
  constexpr int32_t kPosts = 3;
  for (int32_t k = 1; k <= kPosts; ++k) {
    auto area = OpenBase(base);
    ASSERT_TRUE(area);
    ASSERT_EQ(Post(*area, "Sysop", TextOf(kFilled + k)), 0) << k;
  }
  const int32_t total = kFilled + kPosts;
  EXPECT_EQ(DecodeHeader(ReadFileBytes(base + ".sqd")).messageCount, total);
  EXPECT_EQ(ReadFileBytes(base + ".sqi").size(), size_t{12} * total);
  EXPECT_EQ(CheckBase(base, true), "");

  std::vector<StoredMessage> read = ReadMessages(base);
  ASSERT_EQ(read.size(), static_cast<size_t>(total));
  for (int32_t n = 1; n <= total; ++n) {
    const StoredMessage& m = read[static_cast<size_t>(n - 1)];
    ASSERT_EQ(m.id, n);
    ASSERT_EQ(m.text, TextOf(n));
    ASSERT_EQ(m.to, n <= kFilled ? "All" : "Sysop");
  }
}

}  // namespace
}  // namespace tarvo
