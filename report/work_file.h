// The run's own files in the current directory: the work file TARVO.TMP,
// which receives the report, and TARVO.SER, the last MSGID serial used.
// A run holds an exclusive lock on the work file from its creation to its
// deletion, so runs started in one directory (cron jobs of the same
// minute) take turns instead of reading each other's reports.
#ifndef TARVO_REPORT_WORK_FILE_H_
#define TARVO_REPORT_WORK_FILE_H_

#include <cstdint>

#include "platform/file.h"

namespace tarvo {

constexpr const char kWorkFileName[] = "TARVO.TMP";
constexpr const char kSerialFileName[] = "TARVO.SER";
// How long a run waits for another one's work file, in rounds of the
// message bases' lock retries (150 tries 100 ms apart): about a minute.
constexpr int kWorkFileLockRounds = 4;

class WorkFile {
 public:
  WorkFile() = default;
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Creates or opens the work file (a symbolic link is refused, never
  // followed), waits for its lock, and empties it. Answers a DOS error
  // number: 33 when another run kept the lock for the whole wait.
  uint16_t Create();
  bool IsOpen() const { return handle_ != platform::kNoHandle; }
  platform::Handle handle() const { return handle_; }
  // Erases the work file, then gives up the lock; a failure to erase is of
  // no consequence.
  void Delete();

 private:
  void Close();

  platform::Handle handle_ = platform::kNoHandle;
};

// The serial for the next MSGID: the packed time, or the last serial used
// plus one when that is larger, so that posts in one second, runs started
// together and a clock set back all give distinct, increasing serials.
// The last serial is kept in TARVO.SER (32 bits, little-endian); call it
// only while holding the work file's lock. Answers a DOS error number.
uint16_t NextMessageSerial(uint32_t* serial);

}  // namespace tarvo

#endif  // TARVO_REPORT_WORK_FILE_H_
