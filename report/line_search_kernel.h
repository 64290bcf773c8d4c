// The searches of line_search.h over vectors of any width. Ops gives the
// vector: V, kWidth bytes, Load (unaligned), Splat, Eq (all ones where
// equal), And, Or, and Mask (bit i for byte i). Each file that includes this
// header builds its own copy for the instructions it is compiled for, so
// everything here has internal linkage.
#ifndef TARVO_REPORT_LINE_SEARCH_KERNEL_H_
#define TARVO_REPORT_LINE_SEARCH_KERNEL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "report/line_search.h"

namespace tarvo {
namespace {

template <class Ops>
size_t LineEndIn(const char* text, size_t from, size_t to) {
  using V = typename Ops::V;
  const V cr = Ops::Splat('\r');
  const V lf = Ops::Splat('\n');
  const V ctrlZ = Ops::Splat(kCtrlZ);
  for (size_t i = from; i < to; i += Ops::kWidth) {
    const V v = Ops::Load(text + i);
    const uint32_t hits = Ops::Mask(Ops::Or(Ops::Or(Ops::Eq(v, cr), Ops::Eq(v, lf)), Ops::Eq(v, ctrlZ)));
    if (hits != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(hits));
      return at < to ? at : to;
    }
  }
  return to;
}

template <class Ops>
size_t LineStartIn(const char* text, size_t from, size_t to, char firstA, char firstB) {
  using V = typename Ops::V;
  constexpr size_t kWidth = Ops::kWidth;
  // CR (0Dh) and LF (0Ah) are the bytes that become 0Fh with their low
  // three bits set: one compare for both, which lets 08h-0Fh through too.
  const V lowBits = Ops::Splat(0x07);
  const V lineEnd = Ops::Splat(0x0F);
  const V ctrlZ = Ops::Splat(kCtrlZ);
  const V keyA = Ops::Splat(firstA);
  const V keyB = Ops::Splat(firstB);
  auto hitsAt = [&](size_t i) {
    const V before = Ops::Load(text + i - 1);
    const V at = Ops::Load(text + i);
    const V starts = Ops::Eq(Ops::Or(before, lowBits), lineEnd);
    const V key = Ops::Or(Ops::Eq(at, keyA), Ops::Eq(at, keyB));
    return static_cast<uint64_t>(Ops::Mask(Ops::Or(Ops::And(starts, key), Ops::Eq(at, ctrlZ))));
  };
  // Whether a keyword's first byte or a Ctrl-Z stands anywhere in the two
  // vectors from i: the first look, which most turns end with, as those
  // bytes are rare where no line starts with them; the line starts are
  // looked at only where one does.
  auto anyAt = [&](size_t i) {
    const V at = Ops::Load(text + i);
    const V next = Ops::Load(text + i + kWidth);
    const V found = Ops::Or(Ops::Or(Ops::Eq(at, keyA), Ops::Eq(at, keyB)),
                            Ops::Or(Ops::Or(Ops::Eq(next, keyA), Ops::Eq(next, keyB)),
                                    Ops::Or(Ops::Eq(at, ctrlZ), Ops::Eq(next, ctrlZ))));
    return Ops::Mask(found) != 0;
  };
  // Two vectors a turn: the hits are rare, the test of them is not.
  for (size_t i = from; i < to; i += 2 * kWidth) {
    if (!anyAt(i)) continue;
    const uint64_t hits = hitsAt(i) | hitsAt(i + kWidth) << kWidth;
    if (hits != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctzll(hits));
      return at < to ? at : to;
    }
  }
  return to;
}

// A vector at a time; the last bytes of a line that does not end on a
// vector's width are the end of a vector that reaches back into the ones
// looked at (its first bits are dropped), so nothing past the line is
// read. Only a line shorter than a vector is copied.
template <class Ops>
bool FieldCommasIn(const char* text, size_t length, size_t* at, size_t* count) {
  using V = typename Ops::V;
  constexpr size_t kWidth = Ops::kWidth;
  const V comma = Ops::Splat(',');
  const V semicolon = Ops::Splat(';');
  size_t found = 0;
  uint32_t semicolons = 0;
  const auto look = [&](V v, size_t base, unsigned drop) {
    semicolons |= Ops::Mask(Ops::Eq(v, semicolon)) >> drop;
    for (uint32_t commas = Ops::Mask(Ops::Eq(v, comma)) >> drop;
         commas != 0 && found < kFieldCommas; commas &= commas - 1) {
      at[found++] = base + static_cast<size_t>(__builtin_ctz(commas));
    }
  };
  size_t i = 0;
  for (; i + kWidth <= length; i += kWidth) look(Ops::Load(text + i), i, 0);
  if (i < length) {
    const size_t rest = length - i;
    if (length >= kWidth) {
      look(Ops::Load(text + length - kWidth), i, static_cast<unsigned>(kWidth - rest));
    } else {
      char tail[kWidth] = {};
      std::memcpy(tail, text + i, rest);
      look(Ops::Load(tail), i, 0);
    }
  }
  *count = found;
  return semicolons != 0;
}

}  // namespace

// Built for processors with AVX2 (line_search_avx2.cc), where CMake adds it.
size_t FindLineEndAvx2(const char* text, size_t from, size_t to);
size_t FindLineStartAvx2(const char* text, size_t from, size_t to, char firstA, char firstB);

}  // namespace tarvo

#endif  // TARVO_REPORT_LINE_SEARCH_KERNEL_H_
