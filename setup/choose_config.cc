#include "setup/choose_config.h"

#include <string>

#include "setup/edit_config.h"
#include "tui/file_picker.h"

namespace tarvo {

void ChooseConfigFile(platform::Console& console, platform::KeySource& keys,
                      SessionState& session) {
  session.picker.pickerTop = 9;
  // The name says all the menu needs; the status is not looked at.
  const std::string name =
      PickFile({console, keys, session.video}, session.mouse, session.picker, "*.CFG").name;
  if (!name.empty()) EditConfig(console, keys, session.video, name, &session.mouse);
}

}  // namespace tarvo
