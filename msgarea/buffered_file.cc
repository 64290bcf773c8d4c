#include "msgarea/buffered_file.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

BufferedFile::BufferedFile(uint16_t bufferSize) : buffer_(bufferSize, 0), windowSize_(bufferSize) {}

BufferedFile::~BufferedFile() {
  // Pending bytes go out if they can; the file closes with file_ either way.
  if (isOpen_) Close();
}

bool BufferedFile::Open(const std::string& name, uint8_t mode) {
  bool ok = true;
  if (isOpen_) ok = Close();
  if (ok && !FileExists(name)) {
    uint8_t none = 0;
    lastCode_ = WriteFileBlock(name, &none, 0);
    ok = lastCode_ == 0;
  }
  if (!ok) return false;
  AssignFile(file_, name);
  lastCode_ = OpenRetry(file_, mode);
  isOpen_ = lastCode_ == 0;
  position_ = 0;
  windowStart_ = 0;
  validCount_ = 0;
  dirty_ = false;
  knownEnd_ = isOpen_ ? FileLength() : 0;
  return isOpen_;
}

bool BufferedFile::OpenUnnamed(const std::string& directory) {
  if (isOpen_ && !Close()) return false;
  platform::Status* failures = file_.failures;
  file_ = BoundFile{};
  file_.failures = failures;
  // Named by its directory until it has a name of its own.
  file_.name = directory;
  lastCode_ = platform::CreateUnnamedFile(directory, &file_.file);
  if (lastCode_ != 0 && failures != nullptr) *failures = platform::StatusOf(lastCode_, directory);
  isOpen_ = lastCode_ == 0;
  position_ = 0;
  windowStart_ = 0;
  validCount_ = 0;
  dirty_ = false;
  knownEnd_ = 0;
  return isOpen_;
}

void BufferedFile::Abandon() {
  dirty_ = false;
  if (isOpen_) CloseBoundFile(file_);
  isOpen_ = false;
}

bool BufferedFile::Sync() {
  if (!isOpen_ || (dirty_ && !Flush())) return false;
  lastCode_ = FlushBoundFile(file_);
  return lastCode_ == 0;
}

uint16_t BufferedFile::LinkUnnamed(const std::string& name) {
  const uint16_t code = platform::LinkUnnamedFile(file_.file, name);
  if (code == 0) file_.name = name;
  // Taken, the name is no failure: the caller tries the next one.
  if (code != 0 && code != platform::kErrFileExists && file_.failures != nullptr) {
    *file_.failures = platform::StatusOf(code, name);
  }
  return code;
}

bool BufferedFile::Close() {
  bool ok = dirty_ ? Flush() : true;
  if (ok) {
    lastCode_ = CloseBoundFile(file_);
    ok = lastCode_ == 0;
  }
  if (ok) isOpen_ = false;
  return ok;
}

bool BufferedFile::SeekTo(uint32_t p) {
  if (!isOpen_) return false;
  if (p >= windowStart_) {
    uint32_t offset = p - windowStart_;
    if (offset < validCount_) {
      position_ = p;
      return true;
    }
    // Past the end of the file and short of the window's last byte: the
    // window grows instead of moving, so appends stay in memory. Only when
    // its valid bytes reach the end of the file, though: a window that has
    // just moved holds nothing yet, and growing it would mark file content
    // that was never loaded as valid, to be written back as garbage.
    bool reachesEnd = uint64_t{windowStart_} + validCount_ >= knownEnd_;
    if (offset + 1 < windowSize_ && p >= knownEnd_ && reachesEnd) {
      position_ = p;
      if (offset > validCount_) {
        // The skipped bytes are a hole in the file: zeros, never stale
        // bytes of an earlier window.
        std::memset(buffer_.data() + validCount_, 0, offset - validCount_);
        validCount_ = static_cast<uint16_t>(offset);
      }
      return true;
    }
  }
  // The window moves. Bytes that could not be written keep it where it is,
  // so a later flush can still write them.
  if (dirty_ && validCount_ > 0 && !Flush()) return false;
  windowStart_ = p;
  position_ = p;
  validCount_ = 0;
  return true;
}

bool BufferedFile::ReadBlock(void* dest, uint16_t count, uint16_t& got) {
  got = 0;
  bool ok = SeekTo(position_);
  uint8_t* out = static_cast<uint8_t*>(dest);
  while (got < count && ok) {
    if (validCount_ == 0) {
      ok = Refill();
      if (!ok) break;
    }
    uint32_t offset = position_ - windowStart_;
    uint32_t left = validCount_ > offset ? validCount_ - offset : 0;
    uint32_t n = std::min<uint32_t>(count - got, left);
    if (n > 0) std::memcpy(out + got, buffer_.data() + offset, n);
    got = static_cast<uint16_t>(got + n);
    ok = SeekTo(position_ + n);
    if (position_ >= knownEnd_) break;
    // Nothing left where the file should go on (another program cut it
    // short): the read ends here like at the end of the file.
    if (n == 0) break;
  }
  return ok;
}

bool BufferedFile::WriteBlock(const void* src, uint16_t count) {
  uint32_t done = 0;
  bool ok = isOpen_;
  bool stalled = false;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  while (done < count && ok) {
    uint32_t n = count - done;
    uint32_t offset = position_ - windowStart_;
    if (position_ >= knownEnd_) {
      uint32_t wanted = std::min(std::max<uint32_t>(validCount_, offset + n), windowSize_);
      validCount_ = static_cast<uint16_t>(wanted);
    }
    uint32_t left = validCount_ > offset ? validCount_ - offset : 0;
    n = std::min(n, left);
    if (n > 0) {
      std::memcpy(buffer_.data() + offset, in + done, n);
      done += n;
      dirty_ = true;
    } else if (stalled) {
      // Twice no room: the window cannot take the bytes (a file shorter
      // than recorded, or no window at all). Fail rather than spin.
      return false;
    }
    stalled = n == 0;
    ok = SeekTo(position_ + n);
    if (ok && validCount_ == 0) {
      // The window has just moved: the rest lands in existing content,
      // which must be loaded first, unless it covers the whole window.
      if (count - done < windowSize_) {
        ok = Refill();
      } else {
        validCount_ = static_cast<uint16_t>(windowSize_);
      }
    }
  }
  return ok;
}

bool BufferedFile::Flush() {
  bool ok = SeekFile(file_, windowStart_) == 0;
  if (ok && validCount_ > 0) {
    lastCode_ = WriteBlockRetry(file_, buffer_.data(), validCount_);
    ok = lastCode_ == 0;
  }
  if (windowStart_ + validCount_ > knownEnd_) knownEnd_ = windowStart_ + validCount_;
  if (ok) dirty_ = false;
  return ok;
}

bool BufferedFile::Refill() {
  // Reloading over bytes that could not be written would lose them.
  if (dirty_ && !Flush()) return false;
  bool ok = SeekFile(file_, windowStart_) == 0;
  if (ok) {
    if (FileLength() <= windowStart_) {
      validCount_ = 0;
    } else {
      uint32_t got = 0;
      lastCode_ = ReadBlockRetry(file_, buffer_.data(), windowSize_, got);
      ok = lastCode_ == 0;
      validCount_ = static_cast<uint16_t>(got);
    }
  }
  return ok;
}

uint32_t BufferedFile::FileLength() {
  uint32_t size = 0;
  BoundFileSize(file_, &size);  // 0 when it cannot be had
  return size;
}

}  // namespace tarvo
