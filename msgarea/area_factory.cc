#include "msgarea/area_factory.h"

#include "msgarea/jam/jam_area.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

namespace {

// An unopened object for type letter 'J', 'S' or 'F'; nullptr otherwise.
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

}  // namespace

bool MakeArea(std::unique_ptr<MessageArea>& area, const std::string& areaSpecifier) {
  area.reset();
  if (areaSpecifier.empty()) return false;
  char letter = areaSpecifier[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  area = ConstructArea(letter);
  if (!area) return false;
  area->AssignPath(areaSpecifier.substr(1, kMaxAreaPath));
  return true;
}

bool OpenOrCreateArea(std::unique_ptr<MessageArea>& area, const std::string& areaSpecifier) {
  if (!MakeArea(area, areaSpecifier)) return false;
  // A failed creation shows up as a failed open.
  if (!area->AreaExists()) area->CreateArea(200, 10);
  if (area->OpenArea() != 0) {
    DisposeArea(area);
    return false;
  }
  return true;
}

void DisposeArea(std::unique_ptr<MessageArea>& area) { area.reset(); }

}  // namespace tarvo
