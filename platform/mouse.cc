#include "platform/mouse.h"

namespace platform {

void MouseQueue::Move(int column, int row) {
  pointer_.column = column;
  pointer_.row = row;
  events_.push_back(pointer_);
}

void MouseQueue::Press(uint8_t button) {
  pointer_.held = static_cast<uint8_t>(pointer_.held | button);
  events_.push_back(pointer_);
}

void MouseQueue::Release(uint8_t button) {
  pointer_.held = static_cast<uint8_t>(pointer_.held & ~button);
  events_.push_back(pointer_);
}

void MouseQueue::Wheel(int8_t step) {
  MouseEvent event = pointer_;
  event.wheel = step;
  events_.push_back(event);
}

bool MouseQueue::ReadMouse(MouseEvent* event) {
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace platform
