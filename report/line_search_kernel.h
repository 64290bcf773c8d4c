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

// 64 bytes a turn, as one 64-bit mask of commas; the last bytes of the line
// from a copy padded with zeros, as a line may end where its memory does.
template <class Ops>
bool FieldCommasIn(const char* text, size_t length, size_t* at, size_t* count) {
  using V = typename Ops::V;
  constexpr size_t kWidth = Ops::kWidth;
  constexpr size_t kTurn = 64;
  const V comma = Ops::Splat(',');
  const V semicolon = Ops::Splat(';');
  size_t found = 0;
  uint64_t semicolons = 0;
  char tail[kTurn];
  for (size_t base = 0; base < length; base += kTurn) {
    const char* p = text + base;
    if (length - base < kTurn) {
      std::memset(tail, 0, kTurn);
      std::memcpy(tail, p, length - base);
      p = tail;
    }
    uint64_t commas = 0;
    for (size_t k = 0; k < kTurn; k += kWidth) {
      const V v = Ops::Load(p + k);
      commas |= static_cast<uint64_t>(Ops::Mask(Ops::Eq(v, comma))) << k;
      semicolons |= static_cast<uint64_t>(Ops::Mask(Ops::Eq(v, semicolon))) << k;
    }
    for (; commas != 0 && found < kFieldCommas; commas &= commas - 1) {
      at[found++] = base + static_cast<size_t>(__builtin_ctzll(commas));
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
