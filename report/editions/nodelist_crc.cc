#include "report/editions/nodelist_crc.h"

#include <array>

#include "platform/cpu.h"
#include "report/editions/nodelist_crc_fold.h"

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
      const uint16_t prev = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// The sum after eight more bytes at p.
inline uint16_t Step8(uint16_t crc, const char* p) {
  return static_cast<uint16_t>(
      kTables[7][Byte(p[0]) ^ (crc >> 8)] ^ kTables[6][Byte(p[1]) ^ (crc & 0xFF)] ^
      kTables[5][Byte(p[2])] ^ kTables[4][Byte(p[3])] ^ kTables[3][Byte(p[4])] ^
      kTables[2][Byte(p[5])] ^ kTables[1][Byte(p[6])] ^ kTables[0][Byte(p[7])]);
}

// Long runs are summed in four lanes at once, each lane on its own quarter
// of a chunk (the lookups of one lane wait on its last sum; four lanes keep
// the processor busy), and the four sums joined: the sum of A then B is the
// sum of A shifted past B's bytes, plus B's own.
constexpr size_t kLane = 1024;
constexpr uint16_t kLaneShift = XPowerModCrc(8 * kLane);

#if defined(TARVO_CLMUL_CRC)
// Asked once: the processor does not change while the program runs.
bool HasCarrylessMultiply() {
  static const bool has = platform::HasCarrylessMultiply();
  return has;
}

// Shorter runs are not worth the folding's start and end.
constexpr size_t kFoldFrom = 256;
#endif

}  // namespace

uint16_t UpdateNodelistCrc(uint16_t crc, std::string_view bytes) {
#if defined(TARVO_CLMUL_CRC)
  if (bytes.size() >= kFoldFrom && HasCarrylessMultiply()) {
    const size_t whole = bytes.size() / 64 * 64;
    unsigned char folded[16];
    FoldNodelistCrcBlocks(crc, bytes.data(), whole, folded);
    crc = UpdateNodelistCrcByTables(0, std::string_view(reinterpret_cast<char*>(folded), 16));
    return UpdateNodelistCrcByTables(crc, bytes.substr(whole));
  }
#endif
  return UpdateNodelistCrcByTables(crc, bytes);
}

uint16_t UpdateNodelistCrcByTables(uint16_t crc, std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 4 * kLane; p += 4 * kLane, n -= 4 * kLane) {
    uint16_t a = crc, b = 0, c = 0, d = 0;
    for (size_t i = 0; i < kLane; i += 8) {
      a = Step8(a, p + i);
      b = Step8(b, p + kLane + i);
      c = Step8(c, p + 2 * kLane + i);
      d = Step8(d, p + 3 * kLane + i);
    }
    crc = MultiplyModCrc(a, kLaneShift) ^ b;
    crc = MultiplyModCrc(crc, kLaneShift) ^ c;
    crc = MultiplyModCrc(crc, kLaneShift) ^ d;
  }
  for (; n >= 8; p += 8, n -= 8) crc = Step8(crc, p);
  for (; n > 0; ++p, --n) {
    crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][Byte(*p) ^ (crc >> 8)]);
  }
  return crc;
}

bool StatedNodelistCrc(std::string_view firstLine, uint16_t* crc) {
  const size_t colon = firstLine.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view rest = firstLine.substr(colon + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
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

bool EditionCrcOf(std::string_view firstLine, uint16_t* crc) {
  constexpr std::string_view kMark = "Day number ";
  const size_t at = firstLine.find(kMark);
  if (at == std::string_view::npos) return false;
  std::string_view rest = firstLine.substr(at + kMark.size());
  const auto skipBlanks = [&rest] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  const auto digits = [&rest](size_t count, uint32_t* value) {
    *value = 0;
    if (rest.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      *value = *value * 10 + static_cast<uint32_t>(rest[i] - '0');
    }
    rest.remove_prefix(count);
    return rest.empty() || rest.front() < '0' || rest.front() > '9';
  };
  uint32_t value = 0;
  skipBlanks();
  if (!digits(3, &value)) return false;
  skipBlanks();
  if (rest.empty() || rest.front() != ':') return false;
  rest.remove_prefix(1);
  skipBlanks();
  if (!digits(5, &value) || value > 0xFFFF) return false;
  skipBlanks();
  if (!rest.empty()) return false;
  *crc = static_cast<uint16_t>(value);
  return true;
}

}  // namespace tarvo
