// One run of tarvocfg on the grid: the title screen over what was there,
// the main menu, and the screen and cursor put back at the end.
#ifndef TARVO_SETUP_SETUP_SESSION_H_
#define TARVO_SETUP_SETUP_SESSION_H_

#include "platform/console.h"
#include "platform/key_source.h"
#include "platform/mouse.h"

namespace tarvo {

#include <string>

// mouse: the terminal's mouse reports, or nullptr for none. fileName, when
// not empty, is opened in "Edit Config" in place of the main menu, and
// leaving it ends the session.
void RunSetupSession(platform::Console& console, platform::KeySource& keys,
                     platform::MouseSource* mouse = nullptr, const std::string& fileName = "");

// The full-screen program on the terminal: the exit code (0, or 1 with a
// line on standard error when there is no terminal of at least 80 x 25 of
// a type it can draw on, or when fileName cannot be read as a
// configuration).
int RunSetup(const std::string& fileName = "");

}  // namespace tarvo

#endif  // TARVO_SETUP_SETUP_SESSION_H_
