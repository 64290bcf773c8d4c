// The nodelist CRC over whole blocks by carry-less multiplication (PCLMULQDQ
// and SSSE3): four lanes of 16 bytes, each folded 64 bytes on per round.
// The bytes are taken in their order as the top of a polynomial, so each
// block is loaded with its bytes reversed; folding s one block on is
// s_high * (x^(n+64) mod P) + s_low * (x^n mod P), exact in 128 bits.
#include <immintrin.h>
#include <wmmintrin.h>

#include "report/editions/nodelist_crc_fold.h"

namespace tarvo {
namespace {

constexpr uint16_t kBlockHigh = XPowerModCrc(192);  // one block of 16 bytes on
constexpr uint16_t kBlockLow = XPowerModCrc(128);
constexpr uint16_t kRoundHigh = XPowerModCrc(576);  // one round of 64 bytes on
constexpr uint16_t kRoundLow = XPowerModCrc(512);

inline __m128i Fold(__m128i s, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(s, k, 0x11), _mm_clmulepi64_si128(s, k, 0x00));
}

}  // namespace

void FoldNodelistCrcBlocks(uint16_t crc, const char* p, size_t count, unsigned char folded[16]) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i block = _mm_set_epi64x(kBlockHigh, kBlockLow);
  const __m128i round = _mm_set_epi64x(kRoundHigh, kRoundLow);
  const auto load = [&](const char* q) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), reverse);
  };
  // The sum so far goes into the first two bytes.
  __m128i s0 = _mm_xor_si128(load(p), _mm_set_epi64x(static_cast<int64_t>(uint64_t{crc} << 48), 0));
  __m128i s1 = load(p + 16);
  __m128i s2 = load(p + 32);
  __m128i s3 = load(p + 48);
  for (size_t at = 64; at < count; at += 64) {
    s0 = _mm_xor_si128(Fold(s0, round), load(p + at));
    s1 = _mm_xor_si128(Fold(s1, round), load(p + at + 16));
    s2 = _mm_xor_si128(Fold(s2, round), load(p + at + 32));
    s3 = _mm_xor_si128(Fold(s3, round), load(p + at + 48));
  }
  __m128i s = _mm_xor_si128(Fold(s0, block), s1);
  s = _mm_xor_si128(Fold(s, block), s2);
  s = _mm_xor_si128(Fold(s, block), s3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(s, reverse));
}

}  // namespace tarvo
