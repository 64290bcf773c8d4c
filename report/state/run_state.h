// What a user's runs share whatever directory they start in: the last
// MSGID serial and the pairs of editions reported. They live in
// $XDG_STATE_HOME/tarvo/ (~/.local/state/tarvo/ without it), made private
// to the user; with neither variable set, in the current directory as
// TARVO.SER and TARVO.REP. The layouts are in docs/state.md.
#ifndef TARVO_REPORT_STATE_RUN_STATE_H_
#define TARVO_REPORT_STATE_RUN_STATE_H_

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "report/state/reported_pairs.h"

namespace tarvo {

// The name of the serial file in a working directory.
constexpr const char kSerialFileName[] = "TARVO.SER";
constexpr const char kReportedFileName[] = "TARVO.REP";

struct StateFiles {
  std::string directory;     // ends in '/'; empty: the current directory
  std::string serialFile;    // its bytes also carry the locks below
  std::string reportedFile;
  bool perUser() const { return !directory.empty(); }
};

// Where the state files are, from the environment.
StateFiles LocateStateFiles();

// Makes the state directory and the serial file when they are missing and
// checks that the run can use them: a directory on the way that belongs to
// another user (not root) is refused, as is a list of pairs that is a link
// or has a second name (5, the reason noted, or in *note for a directory
// of another user). Answers a DOS error number and the file it concerns in
// *file.
uint16_t PrepareStateFiles(const StateFiles& files, std::string* file, std::string* note);

// A held lock on one byte of the serial file, released with the object.
// The byte at kStateFilesLock is held while the state files are read and
// written (briefly); the byte of a configuration from the check of --new-only
// to the record of its pair, so two runs of one job take turns.
class StateLock {
 public:
  StateLock() = default;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  // Makes the directory (mode 0700) and the serial file when they are
  // missing and waits for the byte, rounds times the lock retries (33 when
  // it stays held). Answers a DOS error number.
  uint16_t Acquire(const StateFiles& files, uint32_t offset, int rounds);
  platform::Handle handle() const { return file_.handle(); }

 private:
  platform::File file_;  // closing it lets the byte go
};

constexpr uint32_t kStateFilesLock = 0;
// The byte of a configuration's turn (never kStateFilesLock).
uint32_t JobLockOffset(const std::string& config);

// The serial for the next MSGID: the packed time, or the last serial used
// plus one when that is larger, so that posts in one second, runs started
// together and a clock set back all give distinct, increasing serials. A
// TARVO.SER left in the current directory by a run without the per-user
// state counts once (the larger value wins) and is then erased. Answers a
// DOS error number and, on failure, the file in *file.
uint16_t NextMessageSerial(const StateFiles& files, uint32_t* serial, std::string* file);

// Reads the pairs reported (none when the file is missing or damaged),
// finds the record of job's job (*present false when it has none), or puts
// pair in place of its job's record. Each takes the state files' lock and
// refuses a list that is a link or has a second name (error 5). Answer a
// DOS error number and, on failure, the file in *file.
uint16_t ReadReportedPairs(const StateFiles& files, std::vector<ReportedPair>* pairs,
                           std::string* file);
uint16_t FindReportedPair(const StateFiles& files, const ReportedPair& job, ReportedPair* found,
                          bool* present, std::string* file);
uint16_t RecordReportedPair(const StateFiles& files, const ReportedPair& pair, std::string* file);
// Describes the edition at path for the list: its full path as on disk,
// size, time stamp and first line. An archive's first bytes are no line
// of an edition: for an archived edition the caller gives the member's
// first line as it was probed. Answers 0, or 2 when it is not there.
uint16_t StampEdition(const std::string& path, EditionStamp* stamp,
                      const std::string& memberFirstLine = std::string());

}  // namespace tarvo

#endif  // TARVO_REPORT_STATE_RUN_STATE_H_
