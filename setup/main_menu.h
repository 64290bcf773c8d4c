// tarvocfg's main menu and its About box.
#ifndef TARVO_SETUP_MAIN_MENU_H_
#define TARVO_SETUP_MAIN_MENU_H_

#include "platform/console.h"
#include "platform/key_source.h"
#include "setup/session_state.h"

namespace tarvo {

// The menu in its window over the title screen; returns, the window
// closed, when Esc is pressed.
void RunMainMenu(platform::Console& console, platform::KeySource& keys, SessionState& session);
// The About box; any key closes it, and keys typed ahead go with it.
void ShowAbout(platform::Console& console, platform::KeySource& keys);

}  // namespace tarvo

#endif  // TARVO_SETUP_MAIN_MENU_H_
