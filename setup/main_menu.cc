#include "setup/main_menu.h"

#include <string>
#include <vector>

#include "common/version.h"
#include "setup/choose_config.h"
#include "setup/edit_config.h"
#include "tui/attributes.h"
#include "tui/menu.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {
namespace {

constexpr uint8_t kDimmedForeground = 8;  // while a window over the menu has control

enum MainMenuItem { kCreateNew = 1, kEditExisting = 2, kAbout = 3 };

const std::vector<MenuItem>& MainMenuItems() {
  static const std::vector<MenuItem> items = {
      {"Create New Config File   ", "Create a new Configuration File and Save to a new filename"},
      {"Edit Existing Config File", "Edit an existing configuration file"},
      {"About Tarvo              ", "Show the version and copyright information of Tarvo"},
  };
  return items;
}

void StatusLine(platform::Console& console, const std::string& text) {
  console.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  SetColors(console, 14, 0);
  console.GotoXY(1, platform::kScreenRows);
  console.ClearToEndOfLine();
  console.Write(text);
}

}  // namespace

void RunMainMenu(platform::Console& console, platform::KeySource& keys, SessionState& session) {
  const WindowFrame menu{.left = 26, .top = 10, .right = 54, .bottom = 16,
                         .title = "Tarvo Main Menu"};
  WindowFrame dimmed = menu;
  dimmed.fg = kDimmedForeground;
  RegionBuffer menuBuffer;
  OpenWindow(console, menuBuffer, menu);
  MenuHooks hooks;
  hooks.action = [&](int item) {
    DimWindowFrame(console, dimmed);
    switch (item) {
      case kCreateNew:
        EditConfig(console, keys, session.video, "", &session.mouse);
        break;
      case kEditExisting:
        ChooseConfigFile(console, keys, session);
        break;
      case kAbout:
        ShowAbout(console, keys);
        break;
      default:
        break;
    }
    ActivateWindowFrame(console, menu);
  };
  VerticalMenu(console, keys, MainMenuItems(), menu.Interior(), hooks, &session.mouse);
  CloseWindow(console, menuBuffer);
}

void ShowAbout(platform::Console& console, platform::KeySource& keys) {
  StatusLine(console, "Press any key to continue...");
  RegionBuffer buffer;
  OpenWindow(console, buffer,
             {.left = 5, .top = 8, .right = 76, .bottom = 20, .title = "About Tarvo"});
  SetColors(console, 14, 0);
  console.GotoXY(2, 2);
  console.Write("             Tarvo - Nodelist Change Report Generator");
  console.GotoXY(2, 3);
  console.Write(std::string("                           Version ") + kVersion);
  console.GotoXY(2, 4);
  SetTextColor(console, 11);
  console.Write(std::string("          ") + kCopyrightNotice);
  // Any key closes the box; a paste is no key press.
  while (keys.NextKey().kind == platform::Key::Kind::kPaste) {
  }
  while (keys.KeyPressed()) keys.NextKey();
  CloseWindow(console, buffer);
  StatusLine(console, "");
}

}  // namespace tarvo
