#include "msgarea/area_types.h"

#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/squish/squish_area.h"

// Each area type adds its case here as it lands.

namespace tarvo {

std::unique_ptr<MessageArea> ConstructArea(char upperLetter) {
  switch (upperLetter) {
    case 'F':
      return std::make_unique<MsgDirArea>();
    case 'S':
      return SquishArea::Make();
    default:
      return nullptr;
  }
}

}  // namespace tarvo
