#include "msgarea/area_types.h"

#include "msgarea/jam/jam_area.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

std::unique_ptr<MessageArea> ConstructArea(char upperLetter) {
  switch (upperLetter) {
    case 'J':
      return JamArea::New();
    case 'S':
      return SquishArea::New();
    case 'F':
      return MsgDirArea::New();
    default:
      return nullptr;
  }
}

}  // namespace tarvo
