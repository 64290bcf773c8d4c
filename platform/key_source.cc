#include "platform/key_source.h"

namespace platform {

void KeyQueue::Push(std::string_view bytes) {
  for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void KeyQueue::PushKey(uint8_t ch) { keys_.push_back(ch); }

void KeyQueue::PushExtended(uint8_t scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

uint8_t KeyQueue::ReadKey() {
  if (keys_.empty()) {
    ++readsPastEnd_;
    return kKeyEsc;
  }
  const uint8_t ch = keys_.front();
  keys_.pop_front();
  return ch;
}

}  // namespace platform
