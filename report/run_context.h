// The state of one report run, from start-up to the end, and how each of
// its steps ends.
#ifndef TARVO_REPORT_RUN_CONTEXT_H_
#define TARVO_REPORT_RUN_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/version.h"
#include "config/config_record.h"
#include "msgarea/message_area.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "report/command_line.h"
#include "report/editions/edition.h"
#include "report/reading/node_table.h"
#include "report/state/reported_pairs.h"
#include "report/state/run_state.h"
#include "report/output/work_file.h"

namespace tarvo {

// Exit codes of runs that end in order: the classes of sysexits.h, and 1
// for a pair of editions reported before (a number no file step answers).
// A run that ends on an unguarded file step exits with its DOS error
// number (2 to 101), a work file held by another run with 33.
constexpr int kExitOk = 0;
constexpr int kExitAlreadyReported = 1;
constexpr int kExitUsage = 64;         // EX_USAGE
constexpr int kExitData = 65;          // EX_DATAERR
constexpr int kExitNoInput = 66;       // EX_NOINPUT
constexpr int kExitCannotCreate = 73;  // EX_CANTCREAT
constexpr int kExitIoError = 74;       // EX_IOERR: the posting failed

// A step either lets the run go on, ends it in order (with the run's exit
// code), meets a file it may not use, or fails on an unguarded file
// operation (the DOS error number becomes the exit code).
class RunStatus {
 public:
  static RunStatus GoOn() { return RunStatus(Kind::kGoOn, 0, {}); }
  static RunStatus Ended(int exitCode) {
    return RunStatus(Kind::kEnded, static_cast<uint16_t>(exitCode), {});
  }
  // note, when given, says more than the error number can; without one,
  // the system's reason for the failure is kept for the diagnostic.
  static RunStatus FileError(uint16_t error, std::string file, std::string note = {}) {
    RunStatus status(Kind::kFileError, error, std::move(file), std::move(note));
    status.reason_ = platform::ErrorReason(error);
    return status;
  }
  // An error of 0 is no error: the run goes on.
  static RunStatus Unguarded(uint16_t error, const std::string& file) {
    return error == 0 ? GoOn() : FileError(error, file);
  }
  // A file the step may not use (note says why): the step answers ERROR!
  // and the run ends in order.
  static RunStatus Refused(std::string file, std::string note) {
    return RunStatus(Kind::kRefused, 5, std::move(file), std::move(note));
  }

  bool goOn() const { return kind_ == Kind::kGoOn; }
  bool isFileError() const { return kind_ == Kind::kFileError; }
  bool isRefused() const { return kind_ == Kind::kRefused; }
  // The DOS error number of a file error, the exit code of an orderly end.
  uint16_t error() const { return error_; }
  const std::string& file() const { return file_; }
  const std::string& note() const { return note_; }
  const std::string& reason() const { return reason_; }

 private:
  enum class Kind { kGoOn, kEnded, kFileError, kRefused };
  RunStatus(Kind kind, uint16_t error, std::string file, std::string note = {})
      : kind_(kind), error_(error), file_(std::move(file)), note_(std::move(note)) {}

  Kind kind_;
  uint16_t error_;
  std::string file_;
  std::string note_;
  std::string reason_;
};

// Where the nodelist reader stands; shared by both editions.
struct ReaderState {
  bool inZone = false;
  bool inNet = false;
  bool netDone = false;
};

struct RunContext {
  explicit RunContext(platform::Console* c) : console(c) {}

  platform::Console* console;
  RunOptions options;
  // The first failure the run went on after (or ended with), and one line
  // for standard error for each failure.
  int exitCode = kExitOk;
  std::vector<std::string> diagnostics;
  ConfigRecord config;
  std::string zoneText;  // max 5
  std::string netText;   // max 5
  EditionSource newEdition;  // the newest edition and where it is read from
  EditionSource oldEdition;
  bool onlyOneEdition = false;  // the old edition was made up from nothing
  StateFiles state;             // where the serial and the reported pairs are
  // With --new-only: the configuration's turn, held from the check that the
  // pair is new to its record.
  std::unique_ptr<StateLock> pairLock;
  int16_t maxNodes = 0;
  int16_t oldLimit = 0;
  NodeArena arena;
  NodeTable newTable;
  NodeTable oldTable;
  ReaderState reader;
  // Open from the report's building (which creates and locks it) to the
  // run's end: the copy, the listing and the posting read it back through
  // this object. Deleted by the run when it is done, closed with the
  // context when the run ends early.
  WorkFile workFile;
  // The area the report is posted into, from its opening by the posting to
  // the end of the run (as other programs expect of a poster, it is not
  // closed after the save); disposed with the context.
  std::unique_ptr<MessageArea> postedArea;
};

// The orderly end of every run: a line end on the console, the foreground
// back to light grey; the run exits with ctx.exitCode.
RunStatus EndRun(RunContext& ctx);

// Notes a failure: its exit code when it is the first, and "tarvo: " +
// line on standard error.
void NoteFailure(RunContext& ctx, int exitCode, const std::string& line);

// A path as the console and the diagnostics show it: the name the file
// was found under (its real case), or as written when it is not there.
std::string ShownPath(const std::string& path);

}  // namespace tarvo

#endif  // TARVO_REPORT_RUN_CONTEXT_H_
