#include "msgarea/area_factory.h"

#include "msgarea/area_types.h"

namespace tarvo {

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
