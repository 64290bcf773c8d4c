#include "tui/mouse.h"

namespace tarvo {

namespace {

bool InRange(uint8_t v, uint8_t low, uint8_t high) { return v >= low && v <= high; }

// Follows the pointer; answers the buttons that went down.
uint8_t Track(MousePointer& pointer, const platform::MouseEvent& event) {
  const uint8_t pressed = static_cast<uint8_t>(event.held & ~pointer.held);
  pointer.held = event.held;
  pointer.column = event.column;
  pointer.row = event.row;
  pointer.known = true;
  return pressed;
}

// The code one report gives, measured from the centre; false for none.
bool MouseCode(MouseState& mouse, const platform::MouseEvent& event, MousePointer* centre,
               uint8_t* code) {
  const MousePointer& pointer = mouse.pointer;
  const uint8_t pressed = Track(mouse.pointer, event);
  // Before the first report nobody knows where the pointer is: the first
  // one only places the centre.
  if (!centre->known) *centre = pointer;

  // A button counts when it goes down, alone; holding it gives no more.
  // Pressing both gives nothing.
  if (pressed != 0) {
    if (event.held == platform::kMouseLeft) {
      *code = kCodeLeftButton;
      return true;
    }
    if (event.held == platform::kMouseRight) {
      *code = kCodeRightButton;
      return true;
    }
  }
  // The pointer parked at the screen's centre (40, 13) read back as cell
  // (39, 12) counted from 0, and the reading was compared with 40 and 13:
  // down and right take one cell more than up and left, as users of the
  // picker know it.
  const long row = 12 + (pointer.row - centre->row);
  const long column = 39 + (pointer.column - centre->column);
  if (row - 13 > mouse.verticalThreshold) {
    *code = kCodeMouseDown;
  } else if (13 - row > mouse.verticalThreshold) {
    *code = kCodeMouseUp;
  } else if (column - 40 > mouse.horizontalThreshold) {
    *code = kCodeMouseRight;
  } else if (40 - column > mouse.horizontalThreshold) {
    *code = kCodeMouseLeft;
  } else {
    return false;
  }
  return true;
}

}  // namespace

MouseState InitMouse(platform::MouseSource* mouse) {
  MouseState state;
  state.source = mouse;
  state.mousePresent = mouse != nullptr && mouse->MouseReports();
  if (state.mousePresent) {
    state.verticalThreshold = 1;
    state.horizontalThreshold = 1;
  }
  return state;
}

bool ExtendedKeyCode(uint8_t scanCode, uint8_t* code) {
  const uint8_t s = scanCode;
  if (s == 0x0F || InRange(s, 0x10, 0x19) || InRange(s, 0x1E, 0x26) || InRange(s, 0x2C, 0x32) ||
      InRange(s, 0x3B, 0x44) || InRange(s, 0x47, 0x49) || s == 0x4B || s == 0x4D ||
      InRange(s, 0x4F, 0x7F)) {
    *code = static_cast<uint8_t>(s + 0x80);
    return true;
  }
  if (InRange(s, 0x80, 0x8C)) {
    *code = static_cast<uint8_t>(s + 6);
    return true;
  }
  return false;
}

void DiscardMouseReports(MouseState& mouse) {
  if (!mouse.mousePresent) return;
  platform::MouseEvent event;
  while (mouse.source->ReadMouse(&event)) Track(mouse.pointer, event);
}

uint8_t GetKey(platform::KeySource& keys, MouseState& mouse) {
  // Each call measures from where the pointer is when it begins, so one
  // movement gives one arrow and a mouse held still gives nothing.
  MousePointer centre = mouse.pointer;
  for (;;) {
    if (mouse.mousePresent) {
      platform::MouseEvent event;
      uint8_t code = 0;
      while (mouse.source->ReadMouse(&event)) {
        if (MouseCode(mouse, event, &centre, &code)) return code;
      }
      if (!keys.KeyPressed() && mouse.source->WaitForInput()) continue;
    }
    const uint8_t ch = keys.ReadKey();
    if (ch != 0) return ch;
    uint8_t code = 0;
    if (ExtendedKeyCode(keys.ReadKey(), &code)) return code;
    // An extended key without a code is dropped.
  }
}

}  // namespace tarvo
