#include "report/line_search.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Bytes drawn from those the searches look for, more or fewer of them by
// the seed, so that hits come close together or far apart, at vector
// edges and in the slack past the end.
std::vector<char> RandomText(uint32_t seed, size_t size) {
  const char pool[] = {'\r', '\n', kCtrlZ, 'H', 'Z', '\t', 0x0F, 'o', ',', ';', 'a', 'a', 'a', 'a'};
  std::vector<char> text(1 + size + kSearchSlack);
  uint32_t r = seed;
  for (char& c : text) {
    r = r * 1103515245u + 12345u;
    const uint32_t pick = (r >> 16) % (16u << (seed % 5));
    c = pick < sizeof pool ? pool[pick] : 'a';
  }
  return text;
}

size_t PlainLineEnd(const char* text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == kCtrlZ) return i;
  }
  return to;
}

size_t PlainLineStart(const char* text, size_t from, size_t to, char a, char b) {
  for (size_t i = from; i < to; ++i) {
    const uint8_t before = static_cast<uint8_t>((text + i)[-1]);
    if (text[i] == kCtrlZ || ((text[i] == a || text[i] == b) && before >= 0x08 && before <= 0x0F)) {
      return i;
    }
  }
  return to;
}

// The first commas of a line, and whether a semicolon is anywhere in it.
bool PlainFieldCommas(const char* text, size_t length, std::vector<size_t>* at) {
  bool semicolon = false;
  at->clear();
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == ';') semicolon = true;
    if (text[i] == ',' && at->size() < kFieldCommas) at->push_back(i);
  }
  return semicolon;
}

// Every kind of search answers as the plain loops do, from and to at every
// place of a vector's width and across the unrolled turns.
TEST(LineSearchTest, EveryKindFindsWhatAPlainLoopFinds) {
  const std::vector<LineSearchKind> kinds = LineSearchKinds();
  ASSERT_GE(kinds.size(), 1u);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const size_t size = 1 + seed * 13;
    const std::vector<char> buffer = RandomText(seed, size);
    const char* text = buffer.data() + 1;
    for (size_t from = 0; from <= size; ++from) {
      for (size_t to = from; to <= size && to <= from + 100; ++to) {
        const size_t end = PlainLineEnd(text, from, to);
        const size_t start = PlainLineStart(text, from, to, 'H', 'Z');
        const size_t zoneOnly = PlainLineStart(text, from, to, 'Z', 'Z');
        for (const LineSearchKind& kind : kinds) {
          ASSERT_EQ(kind.lineEnd(text, from, to), end) << kind.name << " " << seed << " " << from << " " << to;
          ASSERT_EQ(kind.lineStart(text, from, to, 'H', 'Z'), start)
              << kind.name << " " << seed << " " << from << " " << to;
          ASSERT_EQ(kind.lineStart(text, from, to, 'Z', 'Z'), zoneOnly)
              << kind.name << " " << seed << " " << from << " " << to;
        }
      }
    }
  }
}

// The field split over lines of every length from every place, each line a
// copy of its own size, so that a read past its end is caught (the
// sanitizer build).
TEST(LineSearchTest, EveryKindFindsTheFieldCommasAPlainLoopFinds) {
  const std::vector<LineSearchKind> kinds = LineSearchKinds();
  std::vector<size_t> plain;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const size_t size = 1 + seed * 17;
    const std::vector<char> buffer = RandomText(seed, size);
    for (size_t from = 0; from <= size; ++from) {
      for (size_t to = from; to <= size; ++to) {
        const std::vector<char> line(buffer.begin() + static_cast<std::ptrdiff_t>(from),
                                     buffer.begin() + static_cast<std::ptrdiff_t>(to));
        const bool semicolon = PlainFieldCommas(line.data(), line.size(), &plain);
        for (const LineSearchKind& kind : kinds) {
          size_t at[kFieldCommas];
          size_t count = 0;
          ASSERT_EQ(semicolon, kind.fieldCommas(line.data(), line.size(), at, &count))
              << kind.name << " " << seed << " " << from << " " << to;
          ASSERT_EQ(plain, std::vector<size_t>(at, at + count))
              << kind.name << " " << seed << " " << from << " " << to;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvo
