// The CRC-16 that a nodelist edition's first line carries of everything
// after that line (each line with CR LF, without the Ctrl-Z at the end):
// polynomial 1021h, starting from 0, bits taken from the top.
#ifndef TARVO_REPORT_EDITIONS_NODELIST_CRC_H_
#define TARVO_REPORT_EDITIONS_NODELIST_CRC_H_

#include <cstdint>
#include <string_view>

namespace tarvo {

uint16_t UpdateNodelistCrc(uint16_t crc, std::string_view bytes);

// The sum a first line states after its last colon (";A ... Day number 030
// : 49967"); false when it states none.
bool StatedNodelistCrc(std::string_view firstLine, uint16_t* crc);

// The CRC an edition's first line names: the five digits after "Day number
// NNN :" (";A ... -- Day number 030 : 49967"); false when it names none.
bool EditionCrcOf(std::string_view firstLine, uint16_t* crc);

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_NODELIST_CRC_H_
