// Addresses as the message base screen shows and reads them.
#ifndef TARVO_SETUP_ADDRESS_FIELD_H_
#define TARVO_SETUP_ADDRESS_FIELD_H_

#include <string>

#include "common/text.h"

namespace tarvo {

// Empty when the zone is 0; otherwise zone:net/node, with ".point" when
// the point is not 0.
std::string AddressFieldText(const FidoAddress& address);

// Reads zone:net/node.point as typed: each part is cut to six characters,
// and one that is empty or not all digits counts 0. Without ":" the zone
// is the whole text; without "/" the node runs from the start; without "."
// the point is the whole text (so '2:250/1' has point 0). A part above
// 65535 makes the whole text unusable: false, and *address is left alone.
bool ParseAddressField(const std::string& text, FidoAddress* address);

}  // namespace tarvo

#endif  // TARVO_SETUP_ADDRESS_FIELD_H_
