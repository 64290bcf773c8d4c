#include "report/text_file.h"

#include "common/text.h"

namespace tarvo {
namespace {

constexpr size_t kBufferSize = 65536;
constexpr int kCtrlZ = 0x1A;

}  // namespace

TextFileReader::~TextFileReader() { Close(); }

uint16_t TextFileReader::Open(const std::string& name) {
  Close();
  position_ = 0;
  buffer_.clear();
  ended_ = false;
  const uint16_t rc = platform::OpenFile(name, platform::Access::kRead, &handle_);
  if (rc != 0) handle_ = platform::kNoHandle;
  return rc;
}

uint16_t TextFileReader::Peek(int* byte) {
  *byte = -1;
  if (ended_) return 0;
  if (position_ == buffer_.size()) {
    buffer_.resize(kBufferSize);
    uint32_t got = 0;
    const uint16_t rc = platform::ReadFile(handle_, buffer_.data(), kBufferSize, &got);
    buffer_.resize(rc == 0 ? got : 0);
    position_ = 0;
    if (rc != 0) return rc;
    if (got == 0) {
      ended_ = true;
      return 0;
    }
  }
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
    rc = Peek(&c);
    if (rc != 0 || c < 0) return rc;
    ++position_;
    if (c == '\n') return 0;
    if (c == '\r') {
      rc = Peek(&c);
      if (rc == 0 && c == '\n') ++position_;
      return rc;
    }
    if (line->size() < kMaxString) line->push_back(static_cast<char>(c));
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
