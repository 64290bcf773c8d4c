// The concrete area types the factory can build.
#ifndef TARVO_MSGAREA_AREA_TYPES_H_
#define TARVO_MSGAREA_AREA_TYPES_H_

#include <memory>

#include "msgarea/message_area.h"

namespace tarvo {

// An unopened object for type letter 'J', 'S' or 'F'; nullptr otherwise.
std::unique_ptr<MessageArea> ConstructArea(char upperLetter);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_AREA_TYPES_H_
