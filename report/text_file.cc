#include "report/text_file.h"

#include <cstring>

#include "common/text.h"

namespace tarvo {
namespace {

constexpr size_t kBufferSize = 65536;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kWindow = 1024;

// The first c in [begin, end), or end.
const uint8_t* Find(const uint8_t* begin, const uint8_t* end, uint8_t c) {
  const void* hit = std::memchr(begin, c, static_cast<size_t>(end - begin));
  return hit != nullptr ? static_cast<const uint8_t*>(hit) : end;
}

}  // namespace

TextFileReader::~TextFileReader() { Close(); }

uint16_t TextFileReader::Open(const std::string& name) {
  Close();
  position_ = 0;
  filled_ = 0;
  if (buffer_ == nullptr) buffer_ = std::make_unique<uint8_t[]>(kBufferSize);
  ended_ = false;
  const uint16_t rc = platform::OpenFile(name, platform::Access::kRead, &handle_);
  if (rc != 0) handle_ = platform::kNoHandle;
  return rc;
}

uint16_t TextFileReader::Fill() {
  uint32_t got = 0;
  const uint16_t rc = platform::ReadFile(handle_, buffer_.get(), kBufferSize, &got);
  filled_ = rc == 0 ? got : 0;
  position_ = 0;
  if (rc == 0 && got == 0) ended_ = true;
  return rc;
}

uint16_t TextFileReader::Peek(int* byte) {
  *byte = -1;
  if (!ended_ && position_ == filled_) {
    const uint16_t rc = Fill();
    if (rc != 0) return rc;
  }
  if (ended_) return 0;
  if (buffer_[position_] == kCtrlZ) {
    ended_ = true;
    return 0;
  }
  *byte = buffer_[position_];
  return 0;
}

uint16_t TextFileReader::ReadLine(std::string* line, bool* gotLine) {
  line->clear();
  *gotLine = false;
  int c = 0;
  uint16_t rc = Peek(&c);
  if (rc != 0 || c < 0) return rc;
  *gotLine = true;
  while (true) {
    if (position_ == filled_) {
      rc = Fill();
      if (rc != 0 || ended_) return rc;
    }
    // Look for the line end in a window, so a file without LF is not
    // searched to the buffer's end for every line.
    const uint8_t* begin = buffer_.get() + position_;
    const size_t left = filled_ - position_;
    const uint8_t* windowEnd = begin + (left < kWindow ? left : kWindow);
    const uint8_t* stop = Find(begin, windowEnd, '\n');
    stop = Find(begin, stop, '\r');
    stop = Find(begin, stop, kCtrlZ);
    const size_t length = static_cast<size_t>(stop - begin);
    const size_t room = kMaxString - line->size();
    line->append(reinterpret_cast<const char*>(begin), length < room ? length : room);
    position_ += length;
    if (stop == windowEnd) continue;
    if (*stop == kCtrlZ) {
      ended_ = true;
      return 0;
    }
    ++position_;
    if (*stop == '\n') return 0;
    // CR: an LF right after it is part of the same line end.
    rc = Peek(&c);
    if (rc == 0 && c == '\n') ++position_;
    return rc;
  }
}

uint16_t TextFileReader::Close() {
  if (handle_ == platform::kNoHandle) return 0;
  const uint16_t rc = platform::CloseFile(handle_);
  handle_ = platform::kNoHandle;
  return rc;
}

TextFileWriter::~TextFileWriter() { Close(); }

uint16_t TextFileWriter::Create(const std::string& name) {
  Close();
  buffer_.clear();
  const uint16_t rc = platform::CreateFile(name, &handle_);
  if (rc != 0) handle_ = platform::kNoHandle;
  return rc;
}

uint16_t TextFileWriter::WriteLine(std::string_view line) {
  buffer_.append(line);
  buffer_.append("\r\n");
  return buffer_.size() >= kBufferSize ? Flush() : 0;
}

uint16_t TextFileWriter::Flush() {
  if (buffer_.empty()) return 0;
  const uint16_t rc =
      platform::WriteFile(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  buffer_.clear();
  return rc;
}

uint16_t TextFileWriter::Close() {
  if (handle_ == platform::kNoHandle) return 0;
  const uint16_t flushed = Flush();
  const uint16_t closed = platform::CloseFile(handle_);
  handle_ = platform::kNoHandle;
  return flushed != 0 ? flushed : closed;
}

}  // namespace tarvo
