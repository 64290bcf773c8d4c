// A FidoNet address: zone, net, node and point, each kept in 16 bits as the
// configuration record and the message headers store it. Its text forms and
// its parser are in common/text.h.
#ifndef TARVO_COMMON_FIDO_ADDRESS_H_
#define TARVO_COMMON_FIDO_ADDRESS_H_

#include <cstdint>

namespace tarvo {

struct FidoAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;
};
bool operator==(const FidoAddress& a, const FidoAddress& b);

}  // namespace tarvo

#endif  // TARVO_COMMON_FIDO_ADDRESS_H_
