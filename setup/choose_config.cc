#include "setup/choose_config.h"

#include "tui/file_picker.h"

namespace tarvo {

std::string configFileName;

void ChooseConfigFile(platform::Console& console, platform::KeySource& keys) {
  pickerTop = 9;
  std::string name;
  uint16_t status = 0;  // the name says all the menu needs
  PickFile(console, keys, "*.CFG", &name, &status);
  if (name.empty()) return;
  configFileName = name;
}

}  // namespace tarvo
