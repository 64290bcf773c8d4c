#include "msgarea/area_types.h"

#include "msgarea/msgdir/msgdir_area.h"

// Each area type adds its case here as it lands.

namespace tarvo {

std::unique_ptr<MessageArea> ConstructArea(char upperLetter) {
  switch (upperLetter) {
    case 'F':
      return std::make_unique<MsgDirArea>();
    default:
      return nullptr;
  }
}

}  // namespace tarvo
