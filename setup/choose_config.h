// Main menu item 2: the configuration file to edit, chosen in the file
// picker.
#ifndef TARVO_SETUP_CHOOSE_CONFIG_H_
#define TARVO_SETUP_CHOOSE_CONFIG_H_

#include "platform/console.h"
#include "platform/key_source.h"
#include "setup/session_state.h"

namespace tarvo {

// The picker over the *.CFG files of the current directory, its window at
// row 9; a chosen file (its directory and name) is opened in the editor.
// Esc or an empty listing goes back to the menu.
void ChooseConfigFile(platform::Console& console, platform::KeySource& keys,
                      SessionState& session);

}  // namespace tarvo

#endif  // TARVO_SETUP_CHOOSE_CONFIG_H_
