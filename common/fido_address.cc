/*
 * Two addresses are equal only when all four parts match.
 */
#include "common/fido_address.h"

namespace tarvo {

bool operator==(const FidoAddress& a, const FidoAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

}  // namespace tarvo
