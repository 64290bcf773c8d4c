#include "msgarea/area_types.h"

#include "msgarea/jam/jam_area.h"
#include "msgarea/squish/squish_area.h"

// Each area type adds its case here as it lands.

namespace tarvo {

std::unique_ptr<MessageArea> ConstructArea(char upperLetter) {
  switch (upperLetter) {
    case 'J':
      return JamArea::New();
    case 'S':
      return SquishArea::Make();
    default:
      return nullptr;
  }
}

}  // namespace tarvo
