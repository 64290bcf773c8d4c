// Which configuration file tarvocfg works on, chosen in the file picker.
#ifndef TARVO_SETUP_CHOOSE_CONFIG_H_
#define TARVO_SETUP_CHOOSE_CONFIG_H_

#include <string>

#include "platform/console.h"
#include "platform/key_source.h"

namespace tarvo {

// The file being edited: empty for a new configuration, otherwise the
// directory and name the picker returned.
extern std::string configFileName;

// Main menu item 2: the picker over the *.CFG files of the current
// directory, its window at row 9. A chosen file's name is kept in
// configFileName; Esc or an empty listing leaves it as it was.
void ChooseConfigFile(platform::Console& console, platform::KeySource& keys);

}  // namespace tarvo

#endif  // TARVO_SETUP_CHOOSE_CONFIG_H_
