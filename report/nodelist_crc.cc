/*
 * Sums bytes into the 16-bit nodelist CRC, highest bit first, and reads the CRC that a first line
 * states after its last colon. Each sum starts from the CRC passed in and returns the new one, so
 * a text may be fed in consecutive pieces. Both ways to a sum rest on the same table loop, which
 * the carry-less path receives as a function.
 */
#include "report/nodelist_crc.h"

#include <array>

#include "platform/cpu.h"
#if defined(TARVO_CLMUL_CRC)
#include "report/nodelist_crc_clmul.h"
#endif

namespace tarvo {
namespace {

// kTables[k][b] is the sum of byte b followed by k zero bytes, so eight
// bytes are summed by eight lookups that do not wait on each other (the
// sum is linear: the sum of a message is the XOR of its bytes' parts).
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    tables[0][i] = static_cast<uint16_t>(crc);
  }
  for (size_t k = 1; k < tables.size(); ++k) {
    for (size_t i = 0; i < 256; ++i) {
      // One more zero byte is put after the entry before: kTables[0][1] is 1021h, so kTables[1][1]
      // is 2100h ^ kTables[0][10h] = 2100h ^ 1231h = 3331h.
      const uint16_t prev = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

uint16_t TableSum(uint16_t crc, std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  // The running sum is two bytes wide, so it enters only the first two of the eight: its high byte
  // joins p[0], which has seven bytes after it and so uses table 7, and its low byte joins p[1].
  for (; n >= 8; p += 8, n -= 8) {
    crc = static_cast<uint16_t>(
        kTables[7][Byte(p[0]) ^ (crc >> 8)] ^ kTables[6][Byte(p[1]) ^ (crc & 0xFF)] ^
        kTables[5][Byte(p[2])] ^ kTables[4][Byte(p[3])] ^ kTables[3][Byte(p[4])] ^
        kTables[2][Byte(p[5])] ^ kTables[1][Byte(p[6])] ^ kTables[0][Byte(p[7])]);
  }
  for (; n > 0; ++p, --n) {
    crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][Byte(*p) ^ (crc >> 8)]);
  }
  return crc;
}

}  // namespace

uint16_t UpdateNodelistCrc(uint16_t crc, std::string_view bytes) {
#if defined(TARVO_CLMUL_CRC)
  static const bool clmul = platform::HasPclmul();
  if (clmul) return UpdateNodelistCrcClmul(crc, bytes, TableSum);
#endif
  return TableSum(crc, bytes);
}

uint16_t UpdateNodelistCrcByTable(uint16_t crc, std::string_view bytes) {
  return TableSum(crc, bytes);
}

bool StatedNodelistCrc(std::string_view firstLine, uint16_t* crc) {
  const size_t colon = firstLine.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view rest = firstLine.substr(colon + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  // Five digits keep value at 99999 or less, so it cannot overflow; 65535 passes and 65536 is
  // refused below. On each refusal *crc stays untouched.
  if (rest.empty() || rest.size() > 5) return false;
  uint32_t value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return false;
  *crc = static_cast<uint16_t>(value);
  return true;
}

}  // namespace tarvo
