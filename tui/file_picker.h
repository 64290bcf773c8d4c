// The file picker: one file chosen from a directory listing in a pop-up
// window, with the keys or the mouse. Two views, switched with Space: a
// detailed one (name, size, date, time, attributes, one file a line) and
// a compact one (names only, several a line).
#ifndef TARVO_TUI_FILE_PICKER_H_
#define TARVO_TUI_FILE_PICKER_H_

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/mouse.h"
#include "tui/screen_context.h"
#include "tui/video.h"

namespace tarvo {

// The picker's settings; the caller keeps them and may change them
// between picks.
struct PickerSettings {
  int pickerLeft = 0;     // left column of the window; 0 = centred
  int pickerTop = 0;      // top row; 0 = row 5
  int pickerRows = 0;     // list rows; 0 or above 23 = 8
  int pickerColumns = 5;  // names a line in the compact view (1-5)
  bool startDetailed = true;
  bool allowEscape = true;      // Esc and the right button cancel
  bool allowViewToggle = true;  // Space switches the view
  bool restoreScreen = true;    // the saved screen is put back at the end

  // Colours: a colour adapter's; InitFilePicker gives a monochrome one's
  // where the display has no colour.
  uint8_t pickerFileAttr = 0x07;
  uint8_t pickerHighlightAttr = 0x1F;
  uint8_t pickerNoFilesAttr = 0x13;  // "No files found.... press any key"
  uint8_t pickerReadingAttr = 0x07;  // "Reading files" blinks, "No files ... " not
};

// At program start, after InitVideo and InitMouse: the settings, with the
// colours for the adapter, and the mouse's horizontal threshold of 3.
PickerSettings InitFilePicker(const VideoState& video, MouseState& mouse);

enum PickStatus : uint16_t {
  kPickChosen = 0,
  kPickCancelled = 1,
  kPickNoMemory = 2,
  kPickNoFiles = 3,
  kPickNoDirectory = 99,
};

// pattern: a mask ("*.CFG"), optionally after a directory ("/fido/", "cfg/
// *.CFG"); without one, the current directory. *result is the chosen
// file's directory and whole name, or empty (cancelled, nothing found, any
// failure). Keys come through GetKey, mouse's reports with them; the video
// state gives the screen's rows. The screen and the cursor are as they
// were afterwards.
struct PickedFile {
  std::string name;
  uint16_t status = kPickChosen;  // a PickStatus
};
PickedFile PickFile(const ScreenContext& screen, MouseState& mouse, const PickerSettings& settings,
                    const std::string& pattern);

}  // namespace tarvo

#endif  // TARVO_TUI_FILE_PICKER_H_
