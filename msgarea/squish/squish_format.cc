#include "msgarea/squish/squish_format.h"

#include "common/encoding.h"

namespace tarvo {

uint32_t SquishNameHash(const std::string& s) {
  uint32_t h = 0;
  for (char ch : s) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    h = (h << 4) + c;
    uint32_t g = h & 0xF0000000u;
    if (g != 0) h = h | (g >> 24) | g;
  }
  return h & 0x7FFFFFFFu;
}

void PutSquishDate(uint8_t* field, uint32_t packed) {
  PutU16(field, static_cast<uint16_t>(packed >> 16));
  PutU16(field + 2, static_cast<uint16_t>(packed & 0xFFFFu));
}

uint32_t GetSquishDate(const uint8_t* field) {
  return (static_cast<uint32_t>(GetU16(field)) << 16) | GetU16(field + 2);
}

}  // namespace tarvo
