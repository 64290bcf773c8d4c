// A configuration from start to end: the record read from its file (or a
// new one of zero bytes), the screens, and the save after a change.
#ifndef TARVO_SETUP_EDIT_CONFIG_H_
#define TARVO_SETUP_EDIT_CONFIG_H_

#include <string>

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/mouse.h"
#include "tui/video.h"

namespace tarvo {

// fileName empty: a new configuration, saved under a name asked for, with
// ".CFG" appended. Otherwise the file is read first ("Error opening ..."
// or "Error reading ..." for three seconds when that fails, and nothing
// more) and a change is written back to it. The screens' rows take the
// clicks and wheel of mouse (nullptr: keys only).
void EditConfig(platform::Console& console, platform::KeySource& keys, const VideoState& video,
                const std::string& fileName, MouseState* mouse = nullptr);

// Whether a directory entry of any kind (hidden ones and directories
// included) has this name, compared without regard to case.
bool ConfigFileExists(const std::string& name);

// A message of ShowMessage: prefix and name, the name cut at its start
// (behind a triangle) when the whole would not fit on the screen.
std::string MessageWithName(const std::string& prefix, const std::string& name);

}  // namespace tarvo

#endif  // TARVO_SETUP_EDIT_CONFIG_H_
