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

// Module state: whether a mouse reports, and how far the pointer must move
// beyond the centre (rows, columns) to count as a movement.
extern bool mousePresent;
extern uint16_t verticalThreshold;
extern uint16_t horizontalThreshold;

// At program start: mouse is the terminal (nullptr: none). Answers
// mousePresent; with a mouse both thresholds are 1.
bool InitMouse(platform::MouseSource* mouse);

// The extended key with this scan code as a GetKey code; false for one
// that has none.
bool ExtendedKeyCode(uint8_t scanCode, uint8_t* code);

// Reports that came while nobody read the mouse (a menu, a dialog) are
// old news: they move the pointer and give no code. The file picker drops
// them when it opens.
void DiscardMouseReports();

// The next code; waits for one. A click gives one code however long the
// button is held; holding the mouse still gives nothing.
uint8_t GetKey(platform::KeySource& keys);

}  // namespace tarvo

#endif  // TARVO_TUI_MOUSE_H_
