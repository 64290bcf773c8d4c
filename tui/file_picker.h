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

namespace tarvo {

// Settings (module state; InitFilePicker gives the start values, callers
// change them before PickFile).
extern int pickerLeft;     // left column of the window; 0 = centred
extern int pickerTop;      // top row; 0 = row 5
extern int pickerRows;     // list rows; 0 or above 23 = 8
extern int pickerColumns;  // names a line in the compact view (1-5)
extern bool startDetailed;
extern bool allowEscape;      // Esc and the right button cancel
extern bool allowViewToggle;  // Space switches the view
extern bool restoreScreen;    // the saved screen is put back at the end

// Colours, chosen by InitFilePicker from colorAdapter.
extern uint8_t pickerFileAttr;
extern uint8_t pickerHighlightAttr;
extern uint8_t pickerNoFilesAttr;  // "No files found.... press any key"
extern uint8_t pickerReadingAttr;  // "Reading files" blinks, "No files ... " not

// At program start, after InitVideo and InitMouse: settings and colours,
// and the mouse's horizontal threshold of 3.
void InitFilePicker();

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
// failure). Keys come through GetKey, the mouse with them. The screen and
// the cursor are as they were afterwards.
void PickFile(platform::Console& console, platform::KeySource& keys, const std::string& pattern,
              std::string* result, uint16_t* status);

}  // namespace tarvo

#endif  // TARVO_TUI_FILE_PICKER_H_
