// The checksum JAM keeps of recipient names, MSGID and REPLY values: CRC-32
// over the lower-cased characters, started at 0xFFFFFFFF and not complemented.
#ifndef TARVO_MSGAREA_JAM_NAME_CRC_H_
#define TARVO_MSGAREA_JAM_NAME_CRC_H_

#include <cstdint>
#include <string>

namespace tarvo {

uint32_t CrcUpdate(uint8_t c, uint32_t crc);
uint32_t NameCrc(const std::string& s);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_NAME_CRC_H_
