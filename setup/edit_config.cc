#include "setup/edit_config.h"

#include <array>
#include <cstdint>

#include "common/text.h"
#include "config/config_reader.h"
#include "config/config_record.h"
#include "platform/dir.h"
#include "setup/config_file.h"
#include "setup/config_screens.h"
#include "tui/attributes.h"
#include "tui/dialogs.h"
#include "tui/field_editor.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {
namespace {

constexpr uint32_t kMessageMs = 3000;
constexpr uint8_t kFileNameMax = 8;
constexpr char kTriangle = '\x11';
// ShowMessage's window spans columns 37 - n/2 to n/2 + 43 for a text of n
// characters: at most 73 keep it on the screen.
constexpr size_t kMessageMax = 73;

// The name typed in the file-name window, with ".CFG"; asked again until
// one is given and, when that file exists, overwriting it is confirmed.
std::string AskNewFileName(platform::Console& console, platform::KeySource& keys,
                           const VideoState& video) {
  EditorOptions options;
  options.editForeground = 15;
  options.editBackground = 1;
  options.normalForeground = 3;
  options.normalBackground = 0;
  options.upperCase = true;
  options.showColorCodes = true;
  for (;;) {
    RegionBuffer buffer;
    OpenWindow(console, buffer, {.left = 27, .top = 12, .right = 54, .bottom = 14});
    console.GotoXY(2, 1);
    SetColors(console, 7, 0);
    console.Write("Filename  : ");
    std::string text;
    EditField({console, keys, video}, options, text, kFileNameMax);
    CloseWindow(console, buffer);
    if (text.empty()) continue;
    const std::string name = text + ".CFG";
    if (ConfigFileExists(name) && !AskYesNo(console, keys, "File exists.  Overwrite? ")) continue;
    return name;
  }
}

// Asks whether to save and saves. A save that fails says so, leaves the
// old file as it was and asks again, so the edits go only on a No. A file
// written in place (one with other links, or an owner we cannot give a new
// file) whose write was cut short holds neither record whole: the message
// says so, and the question comes again. A save whose last flush failed
// has put the new file in place: it says that it may not survive a power
// loss, and asks nothing more.
void SaveChanges(platform::Console& console, platform::KeySource& keys, const VideoState& video,
                 const ConfigRecord& record, const std::string& fileName) {
  for (;;) {
    if (!AskYesNo(console, keys, "Save Changes? ")) return;
    const std::string target = fileName.empty() ? AskNewFileName(console, keys, video) : fileName;
    const ReplaceOutcome saved = SaveConfigFile(target, record);
    if (saved.error == 0) return;
    if (saved.written) {
      ShowMessage(console, keys, MessageWithName("Saved, may not survive a power loss: ", target),
                  kMessageMs);
      return;
    }
    const char* failed = saved.partial ? "Error saving, may be incomplete: " : "Error saving ";
    ShowMessage(console, keys, MessageWithName(failed, target), kMessageMs);
  }
}

}  // namespace

std::string MessageWithName(const std::string& prefix, const std::string& name) {
  if (prefix.size() + name.size() <= kMessageMax) return prefix + name;
  const size_t keep = kMessageMax - prefix.size() - 1;
  return prefix + kTriangle + name.substr(name.size() - keep);
}

bool ConfigFileExists(const std::string& name) {
  // The search takes the name as a pattern; only the name itself counts.
  const std::string wanted = UpperText(FileNamePart(name));
  platform::DirSearch search;
  platform::DirEntry entry;
  for (uint16_t error = search.First(name, platform::kAttrAll, &entry); error == 0;
       error = search.Next(&entry)) {
    if (UpperText(entry.name) == wanted) return true;
  }
  return false;
}

void EditConfig(platform::Console& console, platform::KeySource& keys, const VideoState& video,
                const std::string& fileName, MouseState* mouse) {
  ConfigRecord record;
  if (fileName.empty()) {
    DecodeConfigRecord(std::array<uint8_t, kConfigRecordSize>{}.data(), &record);
  } else {
    const ConfigRead read = ReadConfigFile(fileName, &record);
    if (!read.ok()) {
      // A file that is no configuration, or not read whole, is never
      // edited (nor saved over).
      const char* what = read.notConfig ? "Not a configuration file: "
                         : read.opened  ? "Error reading "
                                        : "Error opening ";
      ShowMessage(console, keys, MessageWithName(what, fileName), kMessageMs);
      return;
    }
  }
  if (RunEditConfigScreen(console, keys, video, record, fileName, mouse)) {
    SaveChanges(console, keys, video, record, fileName);
  }
}

}  // namespace tarvo
