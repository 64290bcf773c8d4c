// Keyboard and mouse merged into one stream. The terminal says where the
// pointer is, so a click names a cell: ReadInput gives the menus keys,
// clicks and wheel steps; GetKey folds the same into the single-byte codes
// of the file picker (extended keys at 80h and above, the left and right
// buttons as choose and cancel, the wheel as Up and Down). Pointer motion
// alone gives nothing.
#ifndef TARVO_TUI_MOUSE_H_
#define TARVO_TUI_MOUSE_H_

#include <cstdint>

#include "platform/key_source.h"
#include "platform/mouse.h"

namespace tarvo {

// Codes of GetKey beside the ordinary characters.
enum KeyCode : uint8_t {
  kCodeRightButton = 0x84,
  kCodeLeftButton = 0x85,
  kCodeF1 = 0xBB,
  kCodeHome = 0xC7,
  kCodeUp = 0xC8,
  kCodePgUp = 0xC9,
  kCodeLeft = 0xCB,
  kCodeRight = 0xCD,
  kCodeEnd = 0xCF,
  kCodeDown = 0xD0,
  kCodePgDn = 0xD1,
  kCodeCtrlEnd = 0xF5,
  kCodeCtrlHome = 0xF7,
};

// The pointer as the reports taken so far leave it.
struct MousePointer {
  bool known = false;  // no report yet
  long column = 0;
  long row = 0;
  uint8_t held = 0;  // the buttons down
};

// Where the last code of GetKey was clicked; valid only when that code
// came from a button (a typed character can have a button's code).
struct MouseClick {
  bool valid = false;
  int column = 0;  // the cell, on the screen from 1
  int row = 0;
};

// The mouse found at program start and where its reports have left the
// pointer; the caller keeps it for every read of the program.
struct MouseState {
  bool mousePresent = false;  // a mouse reports
  // The thresholds of a mouse read as a joystick. A terminal reports the
  // pointer's cell instead, so nothing measures with them; start-up still
  // sets them as before.
  uint16_t verticalThreshold = 1;
  uint16_t horizontalThreshold = 1;
  platform::MouseSource* source = nullptr;  // the terminal's reports
  MousePointer pointer;
  MouseClick click;  // of the last GetKey
};

// At program start: mouse is the terminal (nullptr: none). With a mouse
// both thresholds are 1.
MouseState InitMouse(platform::MouseSource* mouse);

// The extended key with this scan code as a GetKey code; false for one
// that has none.
bool ExtendedKeyCode(uint8_t scanCode, uint8_t* code);

// Reports that came while nobody read the mouse are old news: they move
// the pointer and act on nothing. The file picker drops them when it opens.
void DiscardMouseReports(MouseState& mouse);

// One thing the user did.
struct UserInput {
  enum class Kind : uint8_t {
    kKey,         // key: a character, an extended key or a paste
    kClick,       // the left button went down at column, row
    kRightClick,  // the right button went down at column, row
    kWheelUp,
    kWheelDown,
  };
  Kind kind = Kind::kKey;
  platform::Key key;
  int column = 0;  // the cell of a click, on the screen from 1
  int row = 0;
};

// The next key or mouse action; waits for one. mouse may be nullptr (keys
// only). A button counts when it goes down alone: holding it, pressing both
// and letting go give nothing.
UserInput ReadInput(platform::KeySource& keys, MouseState* mouse);

// The next code; waits for one. A click gives one code however long the
// button is held, and sets mouse.click.
uint8_t GetKey(platform::KeySource& keys, MouseState& mouse);

}  // namespace tarvo

#endif  // TARVO_TUI_MOUSE_H_
