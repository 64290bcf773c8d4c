#include "report/line_search.h"

#include "platform/cpu.h"
#include "report/line_search_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvo {
namespace {

// One byte at a time, where there are no vectors we know.
struct Bytewise {
  using V = uint8_t;
  static constexpr size_t kWidth = 1;
  static V Load(const char* p) { return static_cast<uint8_t>(*p); }
  static V Splat(char c) { return static_cast<uint8_t>(c); }
  static V Eq(V a, V b) { return a == b ? 0xFF : 0; }
  static V And(V a, V b) { return static_cast<uint8_t>(a & b); }
  static V Or(V a, V b) { return static_cast<uint8_t>(a | b); }
  static uint32_t Mask(V v) { return v != 0 ? 1 : 0; }
};

#if defined(__SSE2__)
struct Sse2 {
  using V = __m128i;
  static constexpr size_t kWidth = 16;
  static V Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V Splat(char c) { return _mm_set1_epi8(c); }
  static V Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static uint32_t Mask(V v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
};
using Native = Sse2;
#else
using Native = Bytewise;
#endif

#if defined(TARVO_AVX2_SEARCH)
// Asked once: the processor does not change while the program runs.
bool HasAvx2() {
  static const bool has = platform::HasAvx2();
  return has;
}
#endif

}  // namespace

size_t FindLineEnd(const char* text, size_t from, size_t to) {
#if defined(TARVO_AVX2_SEARCH)
  if (HasAvx2()) return FindLineEndAvx2(text, from, to);
#endif
  return LineEndIn<Native>(text, from, to);
}

size_t FindLineStart(const char* text, size_t from, size_t to, char firstA, char firstB) {
#if defined(TARVO_AVX2_SEARCH)
  if (HasAvx2()) return FindLineStartAvx2(text, from, to, firstA, firstB);
#endif
  return LineStartIn<Native>(text, from, to, firstA, firstB);
}

// A line of the net is some 100 bytes: SSE2 does it in two turns, and
// AVX2 would save less than the choice between them costs.
bool FindFieldCommas(const char* text, size_t length, size_t* at, size_t* count) {
  return FieldCommasIn<Native>(text, length, at, count);
}

std::vector<LineSearchKind> LineSearchKinds() {
  std::vector<LineSearchKind> kinds = {
      {"bytewise", LineEndIn<Bytewise>, LineStartIn<Bytewise>, FieldCommasIn<Bytewise>},
#if defined(__SSE2__)
      {"SSE2", LineEndIn<Sse2>, LineStartIn<Sse2>, FieldCommasIn<Sse2>},
#endif
  };
#if defined(TARVO_AVX2_SEARCH)
  // The field split has no AVX2 copy: the SSE2 one stands in for it here.
  if (HasAvx2()) kinds.push_back({"AVX2", FindLineEndAvx2, FindLineStartAvx2, FieldCommasIn<Native>});
#endif
  return kinds;
}

}  // namespace tarvo
