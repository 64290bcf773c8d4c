#include "setup/setup_session.h"

#include <string>

#include "common/version.h"
#include "platform/fullscreen.h"
#include "platform/terminal_output.h"
#include "setup/config_file.h"
#include "setup/edit_config.h"
#include "setup/main_menu.h"
#include "setup/session_state.h"
#include "tui/attributes.h"
#include "tui/bevel_box.h"
#include "tui/file_picker.h"
#include "tui/mouse.h"
#include "tui/video.h"

namespace tarvo {
namespace {

constexpr char kLightShade = '\xB0';

void DrawTitleScreen(platform::Console& console) {
  SetColors(console, 7, 0);
  console.ClearScreen();
  // Rows 1-24 in the shade pattern; the line end of the last one leaves
  // row 25 blank without scrolling.
  const std::string shade(79, kLightShade);
  for (int row = 1; row <= 24; ++row) console.WriteLine(shade);
  DrawBanner(console, 4,
             std::string("Tarvocfg ") + kVersion + " - Tarvo Nodelist Change Report Generator Setup",
             kCopyrightNotice);
}

}  // namespace

void RunSetupSession(platform::Console& console, platform::KeySource& keys,
                     platform::MouseSource* mouse, const std::string& fileName) {
  SessionState session;
  session.video = InitVideo();
  session.mouse = InitMouse(mouse);
  session.picker = InitFilePicker(session.video, session.mouse);
  ShowCursor(console, false);
  const int startRow = console.CursorRow();
  RegionBuffer startScreen;
  SaveRegion(console, startScreen, {1, 1, platform::kScreenColumns, platform::kScreenRows});

  DrawTitleScreen(console);
  if (fileName.empty()) {
    RunMainMenu(console, keys, session);
  } else {
    EditConfig(console, keys, session.video, fileName);
  }

  RestoreRegion(console, startScreen);
  SetCursorPos(console, 1, startRow);
  SetColors(console, 7, 0);
  ShowCursor(console, true);
}

int RunSetup(const std::string& fileName) {
  // A file that cannot be read is said before the screen is taken over.
  if (!fileName.empty()) {
    ConfigRecord record;
    const ConfigRead read = ReadConfigFile(fileName, &record);
    if (!read.ok()) {
      platform::WriteStandardError("tarvocfg: " + ConfigReadError(fileName, read));
      return 1;
    }
  }
  platform::Screen screen;
  platform::Console console(&screen);
  std::string problem;
  std::unique_ptr<platform::FullScreenTerminal> terminal =
      platform::FullScreenTerminal::Open(&console, &problem);
  if (terminal == nullptr) {
    platform::WriteStandardError("tarvocfg: " + problem);
    return 1;
  }
  RunSetupSession(console, *terminal, terminal.get(), fileName);
  terminal->Close();
  return 0;
}

}  // namespace tarvo
