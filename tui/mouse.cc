/*
 * Merges mouse reports and keys into one stream of input. ReadInput drains the reports through
 * MouseAction until one of them acts, and turns to the keys when none does; GetKey loops over
 * ReadInput until the result has a single-byte code. Every report taken passes through Track, even
 * one that gives nothing, because a press is recognised by comparing its buttons with those the
 * previous report left in MouseState.
 */
#include "tui/mouse.h"

namespace tarvo {

namespace {

bool InRange(uint8_t v, uint8_t low, uint8_t high) { return v >= low && v <= high; }

// Follows the pointer; answers the buttons that went down.
uint8_t Track(MousePointer& pointer, const platform::MouseEvent& event) {
  // Must come before held is overwritten: going from 01b to 11b gives 10b, the new button alone.
  const uint8_t pressed = static_cast<uint8_t>(event.held & ~pointer.held);
  pointer.held = event.held;
  pointer.column = event.column;
  pointer.row = event.row;
  pointer.known = true;
  return pressed;
}

// What one report does; false for nothing (motion, a release, both
// buttons at once).
bool MouseAction(MouseState& mouse, const platform::MouseEvent& event, UserInput* input) {
  const uint8_t pressed = Track(mouse.pointer, event);
  input->column = event.column;
  input->row = event.row;
  // The wheel wins over buttons in the same report. Track has already stored those buttons, so
  // they give no click later.
  if (event.wheel != 0) {
    input->kind = event.wheel < 0 ? UserInput::Kind::kWheelUp : UserInput::Kind::kWheelDown;
    return true;
  }
  if (pressed == 0) return false;
  // Compares all held buttons, not the new ones: a second button joining the first matches neither
  // test.
  if (event.held == platform::kMouseLeft) {
    input->kind = UserInput::Kind::kClick;
    return true;
  }
  if (event.held == platform::kMouseRight) {
    input->kind = UserInput::Kind::kRightClick;
    return true;
  }
  return false;
}

}  // namespace

MouseState InitMouse(platform::MouseSource* mouse) {
  MouseState state;
  state.source = mouse;
  // mousePresent implies a non-null source; ReadInput and DiscardMouseReports dereference it on
  // that strength.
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
  // These codes overlap the first group: 8Ah and 10h both give 90h. On false, code is left
  // untouched.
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

UserInput ReadInput(platform::KeySource& keys, MouseState* mouse) {
  UserInput input;
  for (;;) {
    if (mouse != nullptr && mouse->mousePresent) {
      platform::MouseEvent event;
      while (mouse->source->ReadMouse(&event)) {
        if (MouseAction(*mouse, event, &input)) return input;
      }
      // A waiting key skips the wait; a true answer goes back to the reports first.
      if (!keys.KeyPressed() && mouse->source->WaitForInput()) continue;
    }
    input.key = keys.NextKey();
    return input;
  }
}

uint8_t GetKey(platform::KeySource& keys, MouseState& mouse) {
  for (;;) {
    const UserInput input = ReadInput(keys, &mouse);
    // Cleared on each round, so a key or wheel code never carries an older click.
    mouse.click = MouseClick{};
    switch (input.kind) {
      case UserInput::Kind::kKey: {
        if (input.key.kind == platform::Key::Kind::kChar) return input.key.ch;
        // A paste is an extended key here (FFh has no code): nothing in the
        // picker types text.
        uint8_t code = 0;
        if (ExtendedKeyCode(input.key.scanCode, &code)) return code;
        break;  // an extended key without a code is dropped
      }
      case UserInput::Kind::kClick:
      case UserInput::Kind::kRightClick:
        mouse.click = {true, input.column, input.row};
        return input.kind == UserInput::Kind::kClick ? kCodeLeftButton : kCodeRightButton;
      case UserInput::Kind::kWheelUp:
        return kCodeUp;
      case UserInput::Kind::kWheelDown:
        return kCodeDown;
    }
  }
}

}  // namespace tarvo
