#include "report/text_file.h"

#include <cstring>

#include "common/text.h"
#include "report/nodelist_crc.h"

namespace tarvo {
namespace {

constexpr size_t kBufferSize = 65536;
constexpr char kCtrlZ = 0x1A;

// The first c in [begin, end) of buffer, or end.
size_t Find(const char* buffer, size_t begin, size_t end, char c) {
  const void* hit = std::memchr(buffer + begin, c, end - begin);
  return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - buffer) : end;
}

// The first place in [begin, end) of buffer where text starts, or end.
// Finding the first character with memchr beats a general substring search
// for the short, fairly rare keywords looked for here.
size_t FindText(const char* buffer, size_t begin, size_t end, std::string_view text) {
  if (text.empty()) return begin;
  while (end - begin >= text.size()) {
    const void* first = std::memchr(buffer + begin, text[0], end - begin - text.size() + 1);
    if (first == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(first) - buffer);
    if (std::memcmp(buffer + at + 1, text.data() + 1, text.size() - 1) == 0) return at;
    begin = at + 1;
  }
  return end;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

void AddToCrcs(const CrcChain* crcs, std::string_view bytes) {
  for (; crcs != nullptr; crcs = crcs->next) *crcs->crc = UpdateNodelistCrc(*crcs->crc, bytes);
}

}  // namespace

FileSource::~FileSource() { Close(); }

uint16_t FileSource::Open(const std::string& name) {
  Close();
  ownsHandle_ = true;
  // Only regular files: a device or FIFO could make a read wait or never end.
  const uint16_t rc = platform::OpenRegularFile(name, &handle_);
  if (rc != 0) handle_ = platform::kNoHandle;
  return rc;
}

void FileSource::Attach(platform::Handle handle) {
  Close();
  handle_ = handle;
  ownsHandle_ = false;
}

uint16_t FileSource::Read(char* buffer, uint32_t count, uint32_t* got) {
  return platform::ReadFile(handle_, buffer, count, got);
}

uint16_t FileSource::Close() {
  if (handle_ == platform::kNoHandle) return 0;
  const uint16_t rc = ownsHandle_ ? platform::CloseFile(handle_) : 0;
  handle_ = platform::kNoHandle;
  return rc;
}

TextFileReader::~TextFileReader() { Close(); }

void TextFileReader::Reset() {
  Close();
  position_ = 0;
  filled_ = 0;
  lfKnown_ = false;
  ended_ = false;
  afterCr_ = false;
  hitA_.known = false;
  hitB_.known = false;
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(blockSize_);
}

uint16_t TextFileReader::Open(const std::string& name) {
  Reset();
  auto file = std::make_unique<FileSource>();
  const uint16_t rc = file->Open(name);
  if (rc == 0) source_ = std::move(file);
  return rc;
}

void TextFileReader::Open(std::unique_ptr<ByteSource> source) {
  Reset();
  source_ = std::move(source);
}

void TextFileReader::Attach(platform::Handle handle) {
  auto file = std::make_unique<FileSource>();
  file->Attach(handle);
  Open(std::move(file));
}

uint16_t TextFileReader::Fill() {
  position_ = 0;
  filled_ = 0;
  lfKnown_ = false;
  hitA_.known = false;
  hitB_.known = false;
  if (ended_) return 0;
  uint32_t got = 0;
  const uint16_t rc = source_->Read(buffer_.get(), static_cast<uint32_t>(blockSize_), &got);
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

uint16_t TextFileReader::ReadLine(std::string_view* line, bool* gotLine,
                                  const CrcChain* crcs) {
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
    if (crcs != nullptr) AddToCrcs(crcs, std::string_view(begin, length));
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
    if (crcs != nullptr) AddToCrcs(crcs, "\r\n");
    if (!spansBlocks) {
      *line = std::string_view(begin, length < kMaxString ? length : kMaxString);
      return 0;
    }
    const size_t room = kMaxString - longLine_.size();
    longLine_.append(begin, length < room ? length : room);
    break;
  }
  // A last line without its end is one all the same.
  if (crcs != nullptr && filled_ == 0) AddToCrcs(crcs, "\r\n");
  *line = longLine_;
  return 0;
}

size_t TextFileReader::NextHit(PrefixHit* hit, std::string_view prefix, size_t from) {
  if (!hit->known || hit->prefix != prefix || hit->at < from) {
    hit->prefix = prefix;
    hit->at = FindText(buffer_.get(), from, filled_, prefix);
    hit->known = true;
  }
  return hit->at;
}

uint16_t TextFileReader::ReadLine(std::string* line, bool* gotLine) {
  std::string_view view;
  const uint16_t rc = ReadLine(&view, gotLine);
  line->assign(view);
  return rc;
}

uint16_t TextFileReader::SkipToLineStarting(std::string_view prefixA, std::string_view prefixB) {
  uint16_t rc = Ensure();
  if (rc != 0) return rc;
  if (afterCr_ && position_ < filled_ && buffer_[position_] == '\n') {
    ++position_;
    afterCr_ = false;
    rc = Ensure();
    if (rc != 0) return rc;
  }
  afterCr_ = false;
  if (position_ >= filled_) return 0;

  // position_ is a line start; so is every place right after a CR or LF
  // that holds neither (the LF of a CR LF belongs to its CR).
  const char* buffer = buffer_.get();
  size_t from = position_;
  while (true) {
    const size_t nextA = NextHit(&hitA_, prefixA, from);
    const size_t nextB = NextHit(&hitB_, prefixB, from);
    const size_t hit = nextA < nextB ? nextA : nextB;
    if (hit == filled_) break;
    if (hit == position_ || IsLineEnd(buffer[hit - 1])) {
      position_ = hit;
      return 0;
    }
    from = hit + 1;
  }
  // None in this block: stop at its last line start, whose line (and a
  // prefix cut by the block's end) ReadLine takes across into the next.
  size_t last = filled_;
  while (last > position_ && !IsLineEnd(buffer[last - 1])) --last;
  if (last == filled_) afterCr_ = buffer[filled_ - 1] == '\r';
  if (last > position_) position_ = last;
  return 0;
}

uint16_t TextFileReader::ReadRest() {
  // Past a Ctrl-Z too: the source's end is what counts here.
  uint32_t got = 1;
  while (got > 0) {
    const uint16_t rc = source_->Read(buffer_.get(), static_cast<uint32_t>(blockSize_), &got);
    if (rc != 0) return rc;
  }
  position_ = 0;
  filled_ = 0;
  lfKnown_ = false;
  hitA_.known = false;
  hitB_.known = false;
  ended_ = true;
  return 0;
}

uint16_t TextFileReader::Close() {
  if (source_ == nullptr) return 0;
  const uint16_t rc = source_->Close();
  source_.reset();
  return rc;
}

TextFileWriter::~TextFileWriter() { Close(); }

uint16_t TextFileWriter::Create(const std::string& name) {
  Close();
  buffer_.clear();
  const uint16_t rc = platform::CreateFile(name, &handle_);
  if (rc != 0) handle_ = platform::kNoHandle;
  ownsHandle_ = true;
  return rc;
}

void TextFileWriter::Attach(platform::Handle handle) {
  Close();
  buffer_.clear();
  handle_ = handle;
  ownsHandle_ = false;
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
  const uint16_t closed = ownsHandle_ ? platform::CloseFile(handle_) : 0;
  handle_ = platform::kNoHandle;
  return flushed != 0 ? flushed : closed;
}

}  // namespace tarvo
