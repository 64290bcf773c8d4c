#include "msgarea/jam/name_crc.h"

#include <array>

#include "common/text.h"

namespace tarvo {
namespace {

// The standard CRC-32 table (reflected polynomial 0xEDB88320), made by the
// compiler so that it is a constant of the program.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u && kCrcTable[255] == 0x2D02EF8Du);

}  // namespace

uint32_t CrcUpdate(uint8_t c, uint32_t crc) {
  return (crc >> 8) ^ kCrcTable[(crc ^ c) & 0xFFu];
}

uint32_t NameCrc(const std::string& s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : s) crc = CrcUpdate(static_cast<uint8_t>(LowerChar(c)), crc);
  return crc;
}

}  // namespace tarvo
