#include "report/text_file.h"

#include <cstring>

#include "common/text.h"

namespace tarvo {
namespace {

constexpr size_t kBufferSize = 65536;
constexpr char kCtrlZ = 0x1A;

// The first c in [begin, end) of buffer, or end.
size_t Find(const char* buffer, size_t begin, size_t end, char c) {
  const void* hit = std::memchr(buffer + begin, c, end - begin);
  return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - buffer) : end;
}

}  // namespace

TextFileReader::~TextFileReader() { Close(); }

uint16_t TextFileReader::Open(const std::string& name) {
  Close();
  position_ = 0;
  filled_ = 0;
  lfKnown_ = false;
  ended_ = false;
  afterCr_ = false;
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const uint16_t rc = platform::OpenFile(name, platform::Access::kRead, &handle_);
  if (rc != 0) handle_ = platform::kNoHandle;
  return rc;
}

uint16_t TextFileReader::Fill() {
  position_ = 0;
  filled_ = 0;
  lfKnown_ = false;
  if (ended_) return 0;
  uint32_t got = 0;
  const uint16_t rc = platform::ReadFile(handle_, buffer_.get(), kBufferSize, &got);
  if (rc != 0) return rc;
  filled_ = Find(buffer_.get(), 0, got, kCtrlZ);
  if (got == 0 || filled_ < got) ended_ = true;
  return 0;
}

uint16_t TextFileReader::Ensure() {
  return position_ < filled_ ? 0 : Fill();
}

size_t TextFileReader::LineEnd() {
  if (!lfKnown_ || nextLf_ < position_) {
    nextLf_ = Find(buffer_.get(), position_, filled_, '\n');
    lfKnown_ = true;
  }
  return Find(buffer_.get(), position_, nextLf_, '\r');
}

uint16_t TextFileReader::ReadLine(std::string_view* line, bool* gotLine) {
  *line = std::string_view();
  *gotLine = false;
  uint16_t rc = Ensure();
  if (rc != 0) return rc;
  if (afterCr_ && position_ < filled_ && buffer_[position_] == '\n') {
    ++position_;
    rc = Ensure();
    if (rc != 0) return rc;
  }
  afterCr_ = false;
  if (position_ == filled_) return 0;
  *gotLine = true;

  longLine_.clear();
  bool spansBlocks = false;
  while (true) {
    const size_t end = LineEnd();
    const char* begin = buffer_.get() + position_;
    const size_t length = end - position_;
    if (end == filled_) {
      // The line goes on in the next block, if there is one.
      const size_t room = kMaxString - longLine_.size();
      longLine_.append(begin, length < room ? length : room);
      spansBlocks = true;
      rc = Fill();
      if (rc != 0) return rc;
      if (filled_ == 0) break;
      continue;
    }
    afterCr_ = buffer_[end] == '\r';
    position_ = end + 1;
    if (!spansBlocks) {
      *line = std::string_view(begin, length < kMaxString ? length : kMaxString);
      return 0;
    }
    const size_t room = kMaxString - longLine_.size();
    longLine_.append(begin, length < room ? length : room);
    break;
  }
  *line = longLine_;
  return 0;
}

uint16_t TextFileReader::ReadLine(std::string* line, bool* gotLine) {
  std::string_view view;
  const uint16_t rc = ReadLine(&view, gotLine);
  line->assign(view);
  return rc;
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
