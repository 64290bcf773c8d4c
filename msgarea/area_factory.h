// Turns an area specifier (type letter + path) into an area object.
// J: JAM base, S: Squish base, F: directory of *.MSG files; case ignored.
#ifndef TARVO_MSGAREA_AREA_FACTORY_H_
#define TARVO_MSGAREA_AREA_FACTORY_H_

#include <memory>
#include <string>

#include "msgarea/message_area.h"

namespace tarvo {

constexpr size_t kMaxAreaPath = 128;

bool MakeArea(std::unique_ptr<MessageArea>& area, const std::string& areaSpecifier);
// Why the specifier's path names no area of its type (a JAM or Squish
// path that names no base, an empty *.MSG directory); empty when it does.
std::string AreaSpecifierProblem(const std::string& areaSpecifier);
// Creates a missing area (200 messages, 10 days) and opens it; on a failed
// creation or open the object is destroyed and area is left empty. A
// specifier whose path names no area is refused before anything is made,
// with the reason in *problem (when given).
bool OpenOrCreateArea(std::unique_ptr<MessageArea>& area, const std::string& areaSpecifier,
                      std::string* problem = nullptr);
void DisposeArea(std::unique_ptr<MessageArea>& area);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_AREA_FACTORY_H_
