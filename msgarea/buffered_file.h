// A file read and written at arbitrary positions through one in-memory
// window: header fields written in place cost nothing, appends reach the
// disk once per window.
#ifndef TARVO_MSGAREA_BUFFERED_FILE_H_
#define TARVO_MSGAREA_BUFFERED_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_services.h"

namespace tarvo {

// Not a base class: nothing derives from it, and no call goes through a
// table.
class BufferedFile final {
 public:
  // Init: a closed object with a window of bufferSize bytes.
  explicit BufferedFile(uint16_t bufferSize);
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  bool Open(const std::string& name, uint8_t mode);
  // Opens a new, empty file in directory that has no name yet
  // (platform::CreateUnnamedFile), for LinkUnnamed to name later.
  bool OpenUnnamed(const std::string& directory);
  bool Close();
  // Closes without writing what the window holds: for a file thrown away.
  void Abandon();
  // Writes the window and makes everything written so far durable.
  bool Sync();
  bool ReadBlock(void* dest, uint16_t count, uint16_t& got);
  bool WriteBlock(const void* src, uint16_t count);
  bool SeekTo(uint32_t p);
  bool Flush();
  bool Refill();
  uint32_t FileLength();
  uint32_t Position() const { return position_; }

  bool IsOpen() const { return isOpen_; }
  // Gives the file of OpenUnnamed its name (platform::LinkUnnamedFile:
  // never over an existing file, 80 then); the file stays open. The window
  // is not written first: Sync does that.
  uint16_t LinkUnnamed(const std::string& name);
  // Where a failed step on the file notes what happened, with the file's
  // name (an unnamed file: its directory); kept across opens.
  void NoteFailuresIn(platform::Status* failures) { file_.failures = failures; }
  // The file offset of the window's first byte.
  uint32_t windowStart() const { return windowStart_; }
  // The file's length as far as this object has read or written it.
  uint32_t knownEnd() const { return knownEnd_; }
  // The window holds bytes not yet written to the file.
  bool dirty() const { return dirty_; }
  // The code of this file's last open, read, write, flush or close of the
  // file under the window (0 before any): what a step that answered false
  // failed with. A failed seek leaves it as it was.
  uint16_t lastCode() const { return lastCode_; }

 private:
  BoundFile file_;
  std::vector<uint8_t> buffer_;
  uint32_t windowStart_ = 0;
  uint32_t windowSize_ = 0;
  uint16_t validCount_ = 0;
  uint32_t knownEnd_ = 0;
  bool dirty_ = false;
  bool isOpen_ = false;
  uint32_t position_ = 0;
  uint16_t lastCode_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_BUFFERED_FILE_H_
