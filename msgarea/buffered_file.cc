#include "msgarea/buffered_file.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

BufferedFile::BufferedFile(uint16_t bufferSize) : buffer(bufferSize, 0), windowSize(bufferSize) {}

BufferedFile::~BufferedFile() {
  // Pending bytes go out if they can; the handle is released either way.
  if (isOpen && !Close()) CloseBoundFile(file);
}

bool BufferedFile::Open(const std::string& name, uint8_t mode) {
  fileMode = mode;
  bool ok = true;
  if (isOpen) ok = Close();
  if (ok && !FileExists(name)) {
    uint8_t none = 0;
    ok = WriteFileBlock(name, &none, 0) == 0;
  }
  if (!ok) return false;
  // Creating the file set the mode for itself; the caller's mode is the
  // one this file is opened with.
  fileMode = mode;
  AssignFile(file, name);
  isOpen = OpenRetry(file, 1);
  position = 0;
  windowStart = 0;
  validCount = 0;
  dirty = false;
  knownEnd = isOpen ? FileLength() : 0;
  return isOpen;
}

bool BufferedFile::OpenUnnamed(const std::string& directory) {
  if (isOpen && !Close()) return false;
  file = DosFile{};
  lastIoError = platform::CreateUnnamedFile(directory, &file.handle);
  isOpen = lastIoError == 0;
  if (!isOpen) file.handle = platform::kNoHandle;
  position = 0;
  windowStart = 0;
  validCount = 0;
  dirty = false;
  knownEnd = 0;
  return isOpen;
}

void BufferedFile::Abandon() {
  dirty = false;
  if (isOpen) CloseBoundFile(file);
  isOpen = false;
}

bool BufferedFile::Sync() {
  if (!isOpen || (dirty && !Flush())) return false;
  lastIoError = platform::FlushFile(file.handle);
  return lastIoError == 0;
}

bool BufferedFile::Close() {
  bool ok = dirty ? Flush() : true;
  if (ok) {
    lastIoError = CloseBoundFile(file);
    ok = lastIoError == 0;
  }
  if (ok) isOpen = false;
  return ok;
}

bool BufferedFile::SeekTo(uint32_t p) {
  if (!isOpen) return false;
  if (p >= windowStart) {
    uint32_t offset = p - windowStart;
    if (offset < validCount) {
      position = p;
      return true;
    }
    // Past the end of the file and short of the window's last byte: the
    // window grows instead of moving, so appends stay in memory. Only when
    // its valid bytes reach the end of the file, though: a window that has
    // just moved holds nothing yet, and growing it would mark file content
    // that was never loaded as valid, to be written back as garbage.
    bool reachesEnd = uint64_t{windowStart} + validCount >= knownEnd;
    if (offset + 1 < windowSize && p >= knownEnd && reachesEnd) {
      position = p;
      if (offset > validCount) {
        // The skipped bytes are a hole in the file: zeros, never stale
        // bytes of an earlier window.
        std::memset(buffer.data() + validCount, 0, offset - validCount);
        validCount = static_cast<uint16_t>(offset);
      }
      return true;
    }
  }
  // The window moves. Bytes that could not be written keep it where it is,
  // so a later flush can still write them.
  if (dirty && validCount > 0 && !Flush()) return false;
  windowStart = p;
  position = p;
  validCount = 0;
  return true;
}

bool BufferedFile::ReadBlock(void* dest, uint16_t count, uint16_t& got) {
  got = 0;
  bool ok = SeekTo(position);
  uint8_t* out = static_cast<uint8_t*>(dest);
  while (got < count && ok) {
    if (validCount == 0) {
      ok = Refill();
      if (!ok) break;
    }
    uint32_t offset = position - windowStart;
    uint32_t left = validCount > offset ? validCount - offset : 0;
    uint32_t n = std::min<uint32_t>(count - got, left);
    if (n > 0) std::memcpy(out + got, buffer.data() + offset, n);
    got = static_cast<uint16_t>(got + n);
    ok = SeekTo(position + n);
    if (position >= knownEnd) break;
    // Nothing left where the file should go on (another program cut it
    // short): the read ends here like at the end of the file.
    if (n == 0) break;
  }
  return ok;
}

bool BufferedFile::WriteBlock(const void* src, uint16_t count) {
  uint32_t done = 0;
  bool ok = isOpen;
  bool stalled = false;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  while (done < count && ok) {
    uint32_t n = count - done;
    uint32_t offset = position - windowStart;
    if (position >= knownEnd) {
      uint32_t wanted = std::min(std::max<uint32_t>(validCount, offset + n), windowSize);
      validCount = static_cast<uint16_t>(wanted);
    }
    uint32_t left = validCount > offset ? validCount - offset : 0;
    n = std::min(n, left);
    if (n > 0) {
      std::memcpy(buffer.data() + offset, in + done, n);
      done += n;
      dirty = true;
    } else if (stalled) {
      // Twice no room: the window cannot take the bytes (a file shorter
      // than recorded, or no window at all). Fail rather than spin.
      return false;
    }
    stalled = n == 0;
    ok = SeekTo(position + n);
    if (ok && validCount == 0) {
      // The window has just moved: the rest lands in existing content,
      // which must be loaded first, unless it covers the whole window.
      if (count - done < windowSize) {
        ok = Refill();
      } else {
        validCount = static_cast<uint16_t>(windowSize);
      }
    }
  }
  return ok;
}

bool BufferedFile::Flush() {
  bool ok = SeekFile(file, windowStart);
  if (ok && validCount > 0) ok = WriteBlockRetry(file, buffer.data(), validCount);
  if (windowStart + validCount > knownEnd) knownEnd = windowStart + validCount;
  if (ok) dirty = false;
  return ok;
}

bool BufferedFile::Refill() {
  // Reloading over bytes that could not be written would lose them.
  if (dirty && !Flush()) return false;
  bool ok = SeekFile(file, windowStart);
  if (ok) {
    if (FileLength() <= windowStart) {
      validCount = 0;
    } else {
      uint32_t got = 0;
      ok = ReadBlockRetry(file, buffer.data(), windowSize, got);
      validCount = static_cast<uint16_t>(got);
    }
  }
  return ok;
}

uint32_t BufferedFile::FileLength() {
  int32_t size = BoundFileSize(file);
  return size < 0 ? 0 : static_cast<uint32_t>(size);
}

}  // namespace tarvo
