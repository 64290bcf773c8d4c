#include "msgarea/squish/squish_format.h"

#include "common/encoding.h"

namespace tarvo {

void EncodeFrameHeader(const SquishFrameHeader& h, uint8_t* out) {
  PutU32(out + 0, h.id);
  PutU32(out + 4, h.nextFrame);
  PutU32(out + 8, h.prevFrame);
  PutU32(out + 12, h.frameLength);
  PutU32(out + 16, h.messageLength);
  PutU32(out + 20, h.controlLength);
  PutU16(out + 24, h.frameType);
  PutU16(out + 26, h.reserved);
}

SquishFrameHeader DecodeFrameHeader(const uint8_t* in) {
  SquishFrameHeader h;
  h.id = GetU32(in + 0);
  h.nextFrame = GetU32(in + 4);
  h.prevFrame = GetU32(in + 8);
  h.frameLength = GetU32(in + 12);
  h.messageLength = GetU32(in + 16);
  h.controlLength = GetU32(in + 20);
  h.frameType = GetU16(in + 24);
  h.reserved = GetU16(in + 26);
  return h;
}

void EncodeIndexEntry(const SquishIndexEntry& e, uint8_t* out) {
  PutU32(out + 0, e.frameOffset);
  PutS32(out + 4, e.umsgid);
  PutU32(out + 8, e.hash);
}

SquishIndexEntry DecodeIndexEntry(const uint8_t* in) {
  SquishIndexEntry e;
  e.frameOffset = GetU32(in + 0);
  e.umsgid = GetS32(in + 4);
  e.hash = GetU32(in + 8);
  return e;
}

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
