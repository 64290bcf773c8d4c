// The searches of line_search.h for processors with AVX2: this file alone
// is compiled for them, and line_search.cc calls it only where the
// processor has it.
#include <immintrin.h>

#include "report/line_search_kernel.h"

namespace tarvo {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr size_t kWidth = 32;
  static V Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static V Splat(char c) { return _mm256_set1_epi8(c); }
  static V Eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static uint32_t Mask(V v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
};

}  // namespace

size_t FindLineEndAvx2(const char* text, size_t from, size_t to) {
  return LineEndIn<Avx2>(text, from, to);
}

size_t FindLineStartAvx2(const char* text, size_t from, size_t to, char firstA, char firstB) {
  return LineStartIn<Avx2>(text, from, to, firstA, firstB);
}

}  // namespace tarvo
