#include "platform/key_source.h"

#include <utility>

#include "platform/terminal_keys.h"

namespace platform {

void KeyBuffer::Push(std::string_view bytes) {
  for (char c : bytes) bytes_.push_back(static_cast<uint8_t>(c));
}

void KeyBuffer::PushPaste(std::string text) {
  bytes_.push_back(0);
  bytes_.push_back(kScanPaste);
  pastes_.push_back(std::move(text));
}

void KeyBuffer::MoveFrom(KeyBuffer& other) {
  bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
  for (std::string& text : other.pastes_) pastes_.push_back(std::move(text));
  other.bytes_.clear();
  other.pastes_.clear();
}

uint8_t KeyBuffer::Pop() {
  const uint8_t byte = bytes_.front();
  bytes_.pop_front();
  current_.clear();
  if (afterLead_ && byte == kScanPaste && !pastes_.empty()) {
    current_ = std::move(pastes_.front());
    pastes_.pop_front();
  }
  afterLead_ = !afterLead_ && byte == 0;
  return byte;
}

std::string KeyBuffer::TakePaste() { return std::exchange(current_, std::string()); }

Key KeySource::NextKey() {
  const uint8_t first = ReadKey();
  if (first != 0) return Key::Char(first);
  const uint8_t scanCode = ReadKey();
  if (scanCode == kScanPaste) return Key::Paste(TakePaste());
  return Key::Extended(scanCode);
}

void KeyQueue::Push(std::string_view bytes) { keys_.Push(bytes); }

void KeyQueue::PushKey(uint8_t ch) { keys_.Push(std::string_view(reinterpret_cast<const char*>(&ch), 1)); }

void KeyQueue::PushExtended(uint8_t scanCode) {
  const char bytes[2] = {'\0', static_cast<char>(scanCode)};
  keys_.Push(std::string_view(bytes, 2));
}

void KeyQueue::PushTerminalBytes(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.EndPaste();
  decoder.Expire();
  TerminalInput input;
  while (decoder.Next(&input)) {
    if (input.kind == TerminalInput::Kind::kKey) keys_.Push(input.bytes);
    if (input.kind == TerminalInput::Kind::kPaste) keys_.PushPaste(std::move(input.bytes));
  }
}

uint8_t KeyQueue::ReadKey() {
  if (keys_.empty()) {
    ++readsPastEnd_;
    keys_.TakePaste();
    return kKeyEsc;
  }
  return keys_.Pop();
}

}  // namespace platform
