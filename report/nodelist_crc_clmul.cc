// The nodelist CRC by carry-less multiplication: 16 bytes at a step, for
// processors with PCLMULQDQ (chosen at run time). The sum of a message is
// linear in its bits, so a 128-bit remainder is carried along and "folded"
// over each next 16 bytes: R * x^128 is the same, modulo the polynomial, as
// hi(R) * (x^192 mod P) + lo(R) * (x^128 mod P), two products of 64 x 16
// bits. The last remainder is summed by the table code.
#include "report/nodelist_crc_clmul.h"

#include <immintrin.h>

namespace tarvo {
namespace {

// x^n mod P for P = x^16 + x^12 + x^5 + 1, as the low 16 bits.
constexpr uint64_t PowerModP(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if ((r & 0x10000) != 0) r ^= 0x11021;
  }
  return r;
}

constexpr uint64_t kFold192 = PowerModP(192);
constexpr uint64_t kFold128 = PowerModP(128);

__attribute__((target("pclmul,ssse3"))) __m128i Reversed(__m128i v) {
  const __m128i order = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(v, order);
}

}  // namespace

__attribute__((target("pclmul,ssse3"))) uint16_t UpdateNodelistCrcClmul(
    uint16_t crc, std::string_view bytes, uint16_t (*tableSum)(uint16_t, std::string_view)) {
  if (bytes.size() < 32) return tableSum(crc, bytes);
  const char* p = bytes.data();
  size_t n = bytes.size();
  // The running sum enters as the first two bytes of the message.
  __m128i r = Reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  r = _mm_xor_si128(r, _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
  p += 16;
  n -= 16;
  const __m128i k = _mm_set_epi64x(static_cast<long long>(kFold192),
                                   static_cast<long long>(kFold128));
  for (; n >= 16; p += 16, n -= 16) {
    const __m128i next = Reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m128i high = _mm_clmulepi64_si128(r, k, 0x11);  // hi(r) * x^192 mod P
    const __m128i low = _mm_clmulepi64_si128(r, k, 0x00);   // lo(r) * x^128 mod P
    r = _mm_xor_si128(_mm_xor_si128(high, low), next);
  }
  alignas(16) char remainder[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(remainder), Reversed(r));
  const uint16_t sum = tableSum(0, std::string_view(remainder, sizeof remainder));
  return tableSum(sum, std::string_view(p, n));
}

}  // namespace tarvo
