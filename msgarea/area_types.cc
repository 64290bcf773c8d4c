#include "msgarea/area_types.h"

// Each area type adds its case here as it lands.

namespace tarvo {

std::unique_ptr<MessageArea> ConstructArea(char upperLetter) {
  switch (upperLetter) {
    default:
      return nullptr;
  }
}

}  // namespace tarvo
