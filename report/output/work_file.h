// The run's work file TARVO.TMP in the current directory, which receives
// the report. A run holds an exclusive lock on the work file from its creation to its
// deletion, so runs started in one directory (cron jobs of the same
// minute) take turns instead of reading each other's reports.
#ifndef TARVO_REPORT_OUTPUT_WORK_FILE_H_
#define TARVO_REPORT_OUTPUT_WORK_FILE_H_

#include <cstdint>

#include "platform/file.h"

namespace tarvo {

constexpr const char kWorkFileName[] = "TARVO.TMP";
// How long a run waits for another one's work file, in rounds of the
// message bases' lock retries (150 tries 100 ms apart): about a minute.
constexpr int kWorkFileLockRounds = 4;

class WorkFile {
 public:
  WorkFile() = default;
  // A run that ends early, a failed step included, leaves no half report
  // behind: the file is erased as by Delete.
  ~WorkFile() { Delete(); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Creates or opens the work file (a symbolic link is refused, never
  // followed), waits for its lock, and empties it. Answers a DOS error
  // number: 33 when another run kept the lock for the whole wait.
  uint16_t Create();
  // A work file in memory, with no name (a dry run writes no file, so it
  // runs in a directory it may not write).
  uint16_t CreateInMemory();
  bool IsOpen() const { return file_.IsOpen(); }
  // The run's own open file: what reads the report back (the copy, the
  // listing, the posting) reads it through this handle after Rewind, never
  // by name, so it is the file this run locked and wrote.
  platform::Handle handle() const { return file_.handle(); }
  // To the start of the report; answers a DOS error number (6 when the
  // work file is not open).
  uint16_t Rewind();
  // Erases the work file, then gives up the lock; a failure to erase is of
  // no consequence.
  void Delete();

 private:
  platform::File file_;  // closing it gives up the lock
  bool named_ = false;   // file_ is TARVO.TMP, not a file in memory
};

}  // namespace tarvo

#endif  // TARVO_REPORT_OUTPUT_WORK_FILE_H_
