/*
 * Reads text in blocks and hands it out line by line, writes lines with CR LF ends, and keeps
 * checksums of text as it passes. The reader pulls blocks from a byte source into one buffer, and
 * the byte before the block holds the last byte of the block before, so that line starts can be
 * told across blocks. A block goes to an optional running sum as it arrives, ahead of the lines
 * taken from it. CR, LF and CR LF each end a line, and Ctrl-Z ends the text. Failures come back as
 * nonzero codes.
 */
#include "report/text_file.h"

#include <cstring>

#include "common/text.h"
#include "report/line_search.h"
#include "report/editions/nodelist_crc.h"

namespace tarvo {
namespace {

constexpr size_t kBufferSize = 65536;
// Bytes of the buffer before the block: one is read, the rest keeps the
// block's start on a cache line.
constexpr size_t kLead = 64;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Whether text starts with prefix, or is the start of it (cut by the end of
// the bytes at hand).
bool StartsOrIsCut(std::string_view text, std::string_view prefix) {
  // With the prefix "abc", the texts "abcd" and "ab" pass and "abd" does not; an empty text passes
  // too.
  return text.size() >= prefix.size() ? text.substr(0, prefix.size()) == prefix
                                      : prefix.substr(0, text.size()) == text;
}

void AddToCrcs(const CrcChain* crcs, std::string_view bytes) {
  for (; crcs != nullptr; crcs = crcs->next) *crcs->crc = UpdateNodelistCrc(*crcs->crc, bytes);
}

}  // namespace

// A lone CR or LF, or a last line without an end, counts in the sum as if CR LF stood there.
void TextSum::AddLineEnd() {
  crc_ = UpdateNodelistCrc(crc_, "\r\n");
  inLine_ = false;
}

// Blocks may be cut anywhere, so the state of the current line carries over between calls. The
// first line is gathered for the CRC it states and stays out of the sum. Given "a\r\nb\nc" after
// that, run stays at 0 across the CR LF, the LF adds "a\r\nb" and then a CR LF, and "c" goes in
// after the loop with inLine_ left true.
void TextSum::Add(const char* bytes, size_t count) {
  if (ended_) return;
  size_t i = 0;
  if (afterCr_ && count > 0) {
    afterCr_ = false;
    if (bytes[0] == '\n') i = 1;
  }
  // Bytes from run on go into the sum as they stand: a CR LF among them
  // is already the end the sum counts.
  size_t run = i;
  while (i < count) {
    const size_t end = FindLineEnd(bytes, i, count);
    if (inFirstLine_) {
      const size_t room = kMaxString - firstLine_.size();
      firstLine_.append(bytes + i, end - i < room ? end - i : room);
    } else if (end > i) {
      inLine_ = true;
    }
    if (end == count) break;
    const char c = bytes[end];
    if (c == kCtrlZ) {
      if (!inFirstLine_) crc_ = UpdateNodelistCrc(crc_, std::string_view(bytes + run, end - run));
      End();
      return;
    }
    const bool crLf = c == '\r' && end + 1 < count && bytes[end + 1] == '\n';
    if (inFirstLine_) {
      inFirstLine_ = false;
      // A first line that names no CRC leaves nothing to sum.
      uint16_t stated = 0;
      if (!EditionCrcOf(firstLine_, &stated)) {
        ended_ = true;
        return;
      }
      i = end + (crLf ? 2 : 1);
      run = i;
    } else if (crLf) {
      inLine_ = false;
      i = end + 2;
    } else {
      crc_ = UpdateNodelistCrc(crc_, std::string_view(bytes + run, end - run));
      AddLineEnd();
      i = end + 1;
      run = i;
    }
    // A CR as the block's last byte has already ended its line, so an LF that opens the next block
    // must be skipped, not taken as an empty line.
    if (c == '\r' && !crLf && i == count) afterCr_ = true;
  }
  if (!inFirstLine_ && count > run) {
    crc_ = UpdateNodelistCrc(crc_, std::string_view(bytes + run, count - run));
  }
}

bool TextSum::NamesCrc(uint16_t* stated) const { return EditionCrcOf(firstLine_, stated); }

// Completes an unfinished last line once; after this, further calls and further bytes change
// nothing.
void TextSum::End() {
  if (ended_) return;
  ended_ = true;
  if (inLine_) AddLineEnd();
}

FileSource::~FileSource() { Close(); }

uint16_t FileSource::Open(const std::string& name) {
  Close();
  return file_.Open(name);
}

void FileSource::Attach(platform::Handle handle) {
  Close();
  handle_ = handle;
}

uint16_t FileSource::Read(char* buffer, uint32_t count, uint32_t* got) {
  if (file_.IsOpen()) return file_.Read(buffer, count, got);
  return platform::ReadFile(handle_, buffer, count, got);
}

// An attached handle is only forgotten here; just the file opened by name is closed.
uint16_t FileSource::Close() {
  handle_ = platform::kNoHandle;
  return file_.Close();
}

TextFileReader::~TextFileReader() { Close(); }

void TextFileReader::Reset() {
  Close();
  position_ = 0;
  filled_ = 0;
  ended_ = false;
  afterCr_ = false;
  if (buffer_ == nullptr) {
    buffer_ = std::make_unique<char[]>(kLead + blockSize_ + kSearchSlack);
    data_ = buffer_.get() + kLead;
  }
  data_[-1] = '\n';  // the text's first byte starts a line
  sum_.reset();
}

// The source is kept only when the open succeeds. ReadSource uses it unchecked, so a failed open
// must not be followed by reads.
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

// Success with filled_ at 0 means the end of the text. The old block's last byte is saved first,
// since the read overwrites the block.
uint16_t TextFileReader::Fill() {
  if (filled_ > 0) data_[-1] = data_[filled_ - 1];
  position_ = 0;
  filled_ = 0;
  if (ended_) return 0;
  uint32_t got = 0;
  const uint16_t rc = ReadSource(&got);
  if (rc != 0) return rc;
  filled_ = got;
  if (got == 0) ended_ = true;
  return 0;
}

uint16_t TextFileReader::Ensure() {
  return position_ < filled_ ? 0 : Fill();
}

// The view points into the block buffer or longLine_, so it holds only until the next read. At the
// end of the text the result is 0 with gotLine false.
uint16_t TextFileReader::ReadLine(std::string_view* line, bool* gotLine,
                                  const CrcChain* crcs) {
  *line = std::string_view();
  *gotLine = false;
  uint16_t rc = Ensure();
  if (rc != 0) return rc;
  // The LF of a CR LF is dropped on the next call, not when the CR is found, because it may lie in
  // a block not yet read.
  if (afterCr_ && position_ < filled_ && data_[position_] == '\n') {
    ++position_;
    rc = Ensure();
    if (rc != 0) return rc;
  }
  afterCr_ = false;
  if (position_ < filled_ && data_[position_] == kCtrlZ) EndAt(position_);
  if (position_ == filled_) return 0;
  *gotLine = true;

  longLine_.clear();
  bool spansBlocks = false;
  while (true) {
    const size_t end = FindLineEnd(data_, position_, filled_);
    if (end < filled_ && data_[end] == kCtrlZ) EndAt(end);
    const char* begin = data_ + position_;
    const size_t length = end - position_;
    // The CRCs take the whole line, even the part past kMaxString that is cut from the returned
    // text.
    if (crcs != nullptr) AddToCrcs(crcs, std::string_view(begin, length));
    if (end == filled_) {
      // The line goes on in the next block, if there is one.
      const size_t room = kMaxString - longLine_.size();
      longLine_.append(begin, length < room ? length : room);
      spansBlocks = true;
      rc = Fill();
      if (rc != 0) return rc;
      // The text ended inside the line, so what has been gathered is returned as the last line.
      if (filled_ == 0) break;
      continue;
    }
    afterCr_ = data_[end] == '\r';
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

uint16_t TextFileReader::ReadLine(std::string* line, bool* gotLine) {
  std::string_view view;
  const uint16_t rc = ReadLine(&view, gotLine);
  line->assign(view);
  return rc;
}

// Stops before a line that may start with either prefix, or at the end of the text. prefixA must
// not be empty, as its first byte is read. A prefix cut by the block's end counts as a match: for
// "abc" a block ending in a line start "ab" stops the search, so the caller must still check the
// line it then reads.
uint16_t TextFileReader::SkipToLineStarting(std::string_view prefixA, std::string_view prefixB) {
  if (prefixB.empty()) prefixB = prefixA;
  while (true) {
    const uint16_t rc = Ensure();
    if (rc != 0) return rc;
    afterCr_ = false;  // the LF of a CR LF starts no line, so the search passes it
    if (position_ >= filled_) return 0;
    for (size_t from = position_;;) {
      const size_t at = FindLineStart(data_, from, filled_, prefixA[0], prefixB[0]);
      if (at == filled_) break;
      if (data_[at] == kCtrlZ) {
        EndAt(at);
        position_ = at;
        return 0;
      }
      // A prefix that the block's end cuts stops the search too: ReadLine
      // takes its line across.
      const char* start = data_ + at;
      const std::string_view rest(start, filled_ - at);
      if (IsLineEnd(start[-1]) && (StartsOrIsCut(rest, prefixA) || StartsOrIsCut(rest, prefixB))) {
        position_ = at;
        return 0;
      }
      from = at + 1;
    }
    // Marks the block as used up, so that Ensure fetches the next one and carries over the byte
    // that tells whether it opens a line.
    position_ = filled_;
  }
}

// Discards the unread text, but its blocks still pass through ReadSource and so reach the sum.
// Later reads find no more lines.
uint16_t TextFileReader::ReadRest() {
  // Past a Ctrl-Z too: the source's end is what counts here.
  uint32_t got = 1;
  while (got > 0) {
    const uint16_t rc = ReadSource(&got);
    if (rc != 0) return rc;
  }
  position_ = 0;
  filled_ = 0;
  ended_ = true;
  return 0;
}

// An empty read is the source's end and closes the sum. Until then the sum may run ahead of the
// lines handed out by up to a block.
uint16_t TextFileReader::ReadSource(uint32_t* got) {
  const uint16_t rc = source_->Read(data_, static_cast<uint32_t>(blockSize_), got);
  if (rc != 0) return rc;
  if (sum_ != nullptr) {
    if (*got > 0) {
      sum_->Add(data_, *got);
    } else {
      sum_->End();
    }
  }
  return 0;
}

// The source is released even when closing it fails, so a second call returns 0.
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
  const uint16_t rc = platform::CreateFile(name, &file_);
  handle_ = file_.handle();
  return rc;
}

void TextFileWriter::Attach(platform::Handle handle) {
  Close();
  buffer_.clear();
  handle_ = handle;
}

// Lines gather until the buffer reaches kBufferSize, so a write failure may surface at a later
// line or only in Close.
uint16_t TextFileWriter::WriteLine(std::string_view line) {
  buffer_.append(line);
  buffer_.append("\r\n");
  return buffer_.size() >= kBufferSize ? Flush() : 0;
}

// The buffer is emptied even when the write fails; those bytes are not tried again.
uint16_t TextFileWriter::Flush() {
  if (buffer_.empty()) return 0;
  const uint16_t rc =
      platform::WriteFile(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  buffer_.clear();
  return rc;
}

// Flushing must come before handle_ is dropped, since Flush writes through it. The flush's failure
// is reported ahead of the close's, and an attached handle is left open.
uint16_t TextFileWriter::Close() {
  if (handle_ == platform::kNoHandle) return 0;
  const uint16_t flushed = Flush();
  handle_ = platform::kNoHandle;
  const uint16_t closed = file_.IsOpen() ? file_.Close() : 0;
  return flushed != 0 ? flushed : closed;
}

}  // namespace tarvo
