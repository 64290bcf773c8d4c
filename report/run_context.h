// The state of one report run, from start-up to the end, and how each of
// its steps ends.
#ifndef TARVO_REPORT_RUN_CONTEXT_H_
#define TARVO_REPORT_RUN_CONTEXT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/version.h"
#include "platform/console.h"
#include "report/config_record.h"
#include "report/edition.h"
#include "report/node_table.h"
#include "report/work_file.h"

namespace tarvo {

// A step either lets the run go on, ends it in order (exit code 0), meets
// a file it may not use, or fails on an unguarded file operation (the DOS
// error number becomes the exit code).
class RunStatus {
 public:
  static RunStatus GoOn() { return RunStatus(Kind::kGoOn, 0, {}); }
  static RunStatus Ended() { return RunStatus(Kind::kEnded, 0, {}); }
  // note, when given, says more than the error number can.
  static RunStatus FileError(uint16_t error, std::string file, std::string note = {}) {
    return RunStatus(Kind::kFileError, error, std::move(file), std::move(note));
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
  uint16_t error() const { return error_; }
  const std::string& file() const { return file_; }
  const std::string& note() const { return note_; }

 private:
  enum class Kind { kGoOn, kEnded, kFileError, kRefused };
  RunStatus(Kind kind, uint16_t error, std::string file, std::string note = {})
      : kind_(kind), error_(error), file_(std::move(file)), note_(std::move(note)) {}

  Kind kind_;
  uint16_t error_;
  std::string file_;
  std::string note_;
};

// The line for standard error about a failed file step: "Tarvo: error N
// (meaning) on file NAME", and ": note" when there is one.
std::string FileDiagnostic(uint16_t error, const std::string& file, const std::string& note);

// Where the nodelist reader stands; shared by both editions.
struct ReaderState {
  bool inZone = false;
  bool inNet = false;
  bool netDone = false;
};

struct RunContext {
  explicit RunContext(platform::Console* c) : console(c) {}

  platform::Console* console;
  ConfigRecord config;
  std::string zoneText;  // max 5
  std::string netText;   // max 5
  EditionSource newEdition;  // the newest edition and where it is read from
  EditionSource oldEdition;
  int16_t maxNodes = 0;
  int16_t oldLimit = 0;
  NodeArena arena;
  NodeTable newTable;
  NodeTable oldTable;
  ReaderState reader;
  WorkFile workFile;  // held from the report's building to the run's end
  // Why steps that the console answered with ERROR! failed, one line each
  // for standard error at the end of the run.
  std::vector<std::string> explanations;

  void Explain(uint16_t error, const std::string& file, const std::string& note) {
    explanations.push_back(FileDiagnostic(error, file, note));
  }
};

// The orderly end of every run: a line end on the console, the foreground
// back to light grey.
RunStatus EndRun(RunContext& ctx);

}  // namespace tarvo

#endif  // TARVO_REPORT_RUN_CONTEXT_H_
