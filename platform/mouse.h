// The mouse as the terminal reports it: the pointer's cell, the state of
// the left and right buttons after each report, and the steps of the
// wheel. A terminal without mouse reports simply never has one.
#ifndef TARVO_PLATFORM_MOUSE_H_
#define TARVO_PLATFORM_MOUSE_H_

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

constexpr uint8_t kMouseLeft = 0x01;
constexpr uint8_t kMouseRight = 0x02;

struct MouseEvent {
  int column = 0;       // the pointer's cell, from 1 (may lie beyond the grid)
  int row = 0;
  uint8_t held = 0;  // kMouseLeft and kMouseRight, as the report leaves them
  int8_t wheel = 0;  // a step of the wheel: -1 up (away from the user), 1 down
};

class MouseSource {
 public:
  virtual ~MouseSource() = default;
  // True when the terminal sends mouse reports at all.
  virtual bool MouseReports() = 0;
  // The oldest report not taken yet; false when there is none (never waits).
  virtual bool ReadMouse(MouseEvent* event) = 0;
  // Waits until a key or a mouse report is there. False when none ever
  // will be (a queue that has run out, a terminal given back).
  virtual bool WaitForInput() = 0;
};

// Reports given in advance, for driving the toolkit in-process. Move,
// Press and Release keep the pointer and buttons, as a real mouse would.
class MouseQueue : public MouseSource {
 public:
  explicit MouseQueue(bool reports = true) : reports_(reports) {}

  void Push(const MouseEvent& event) { events_.push_back(event); }
  void Move(int column, int row);
  void Press(uint8_t button);
  void Release(uint8_t button);
  // A step of the wheel where the pointer is (-1 up, 1 down).
  void Wheel(int8_t step);

  bool MouseReports() override { return reports_; }
  bool ReadMouse(MouseEvent* event) override;
  // Nothing more arrives once the queue is empty.
  bool WaitForInput() override { return !events_.empty(); }

  size_t pending() const { return events_.size(); }

 private:
  bool reports_;
  std::deque<MouseEvent> events_;
  MouseEvent pointer_;  // where the last pushed report left the mouse
};

}  // namespace platform

#endif  // TARVO_PLATFORM_MOUSE_H_
