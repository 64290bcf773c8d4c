// The nodelist CRC on processors with carry-less multiplication.
#ifndef TARVO_REPORT_NODELIST_CRC_CLMUL_H_
#define TARVO_REPORT_NODELIST_CRC_CLMUL_H_

#include <cstdint>
#include <string_view>

namespace tarvo {

// The same sum as the table code, tableSum, which it uses for short texts
// and the last bytes.
uint16_t UpdateNodelistCrcClmul(uint16_t crc, std::string_view bytes,
                                uint16_t (*tableSum)(uint16_t, std::string_view));

}  // namespace tarvo

#endif  // TARVO_REPORT_NODELIST_CRC_CLMUL_H_
