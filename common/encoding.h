// Little-endian fields of on-disk records. Records are always encoded and
// decoded field by field through these, never by copying a struct.
#ifndef TARVO_COMMON_ENCODING_H_
#define TARVO_COMMON_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo {

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
inline int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline int32_t GetS32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutS16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutS32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

// A length-prefixed string field of capacity n: n + 1 bytes, length first.
// The value is cut to the smaller of n and the length byte.
std::string GetLengthPrefixed(const uint8_t* field, size_t n);
// Assignment cuts to n and writes only the length byte and the characters;
// the bytes behind them keep what they held.
void PutLengthPrefixed(uint8_t* field, size_t n, const std::string& value);

// NUL-terminated fixed fields of n bytes (see FixedToText / TextToFixed).
std::string GetFixed(const uint8_t* field, size_t n);
void PutFixed(uint8_t* field, size_t n, const std::string& value);

}  // namespace tarvo

#endif  // TARVO_COMMON_ENCODING_H_
