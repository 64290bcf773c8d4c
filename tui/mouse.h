// Keyboard and mouse merged into one stream of single-byte codes for the
// file picker: extended keys folded to 80h and above, the mouse read as a
// joystick whose movements are arrows and whose left and right buttons
// choose and cancel.
#ifndef TARVO_TUI_MOUSE_H_
#define TARVO_TUI_MOUSE_H_

#include <cstdint>

#include "platform/key_source.h"
#include "platform/mouse.h"

namespace tarvo {

// Codes of GetKey beside the ordinary characters.
enum KeyCode : uint8_t {
  kCodeMouseUp = 0x80,
  kCodeMouseDown = 0x81,
  kCodeMouseLeft = 0x82,
  kCodeMouseRight = 0x83,
  kCodeRightButton = 0x84,
  kCodeLeftButton = 0x85,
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

// The mouse found at program start and where its reports have left the
// pointer; the caller keeps it for every GetKey of the program, so that a
// call measures from where the last one left off.
struct MouseState {
  bool mousePresent = false;  // a mouse reports
  // How far the pointer must move beyond the centre (rows, columns) to
  // count as a movement.
  uint16_t verticalThreshold = 1;
  uint16_t horizontalThreshold = 1;
  platform::MouseSource* source = nullptr;  // the terminal's reports
  MousePointer pointer;
};

// At program start: mouse is the terminal (nullptr: none). With a mouse
// both thresholds are 1.
MouseState InitMouse(platform::MouseSource* mouse);

// The extended key with this scan code as a GetKey code; false for one
// that has none.
bool ExtendedKeyCode(uint8_t scanCode, uint8_t* code);

// Reports that came while nobody read the mouse (a menu, a dialog) are
// old news: they move the pointer and give no code. The file picker drops
// them when it opens.
void DiscardMouseReports(MouseState& mouse);

// The next code; waits for one. A click gives one code however long the
// button is held; holding the mouse still gives nothing.
uint8_t GetKey(platform::KeySource& keys, MouseState& mouse);

}  // namespace tarvo

#endif  // TARVO_TUI_MOUSE_H_
