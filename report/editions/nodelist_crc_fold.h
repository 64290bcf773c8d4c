// What the two ways of summing the nodelist CRC share: arithmetic modulo its
// polynomial (x^16 + x^12 + x^5 + 1), and the folding of whole 64-byte
// blocks with carry-less multiplication (nodelist_crc_clmul.cc, built for
// the processors that have it and chosen at run time).
#ifndef TARVO_REPORT_EDITIONS_NODELIST_CRC_FOLD_H_
#define TARVO_REPORT_EDITIONS_NODELIST_CRC_FOLD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvo {

// a times b modulo the polynomial, both of degree below 16.
constexpr uint16_t MultiplyModCrc(uint16_t a, uint16_t b) {
  uint32_t product = 0;
  for (int bit = 15; bit >= 0; --bit) {
    product <<= 1;
    if ((product & 0x10000) != 0) product ^= 0x11021;
    if (((b >> bit) & 1) != 0) product ^= a;
  }
  return static_cast<uint16_t>(product);
}

// x to the power bits modulo the polynomial: what a sum is multiplied by
// when that many zero bits follow it.
constexpr uint16_t XPowerModCrc(uint32_t bits) {
  uint16_t factor = 1;
  for (uint32_t bit = 0; bit < bits; ++bit) factor = MultiplyModCrc(factor, 2);
  return factor;
}

// Folds the first count bytes of p (a multiple of 64, at least 64), summed
// onto crc, into 16 bytes whose sum from 0 is that sum. Only where
// platform::HasCarrylessMultiply() says the processor has the instructions.
void FoldNodelistCrcBlocks(uint16_t crc, const char* p, size_t count, unsigned char folded[16]);

// The lookup tables alone, for the tests that hold both ways to one sum.
uint16_t UpdateNodelistCrcByTables(uint16_t crc, std::string_view bytes);

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_NODELIST_CRC_FOLD_H_
