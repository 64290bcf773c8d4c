// The console on standard output: in colour through terminfo when it is a
// terminal (normal screen, so the output stays visible after the program),
// a plain transcript otherwise (cron, pipes, log files).
#ifndef TARVO_PLATFORM_TERMINAL_OUTPUT_H_
#define TARVO_PLATFORM_TERMINAL_OUTPUT_H_

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/line_renderer.h"
#include "platform/screen.h"

namespace platform {

struct DisplayOptions {
  // The console goes to standard error: standard output carries data.
  bool onStandardError = false;
  // A transcript kept back until Finish, which shows it or drops it (a
  // quiet run shows its console only when it failed).
  bool heldBack = false;
};

class StdoutDisplay {
 public:
  // Attaches itself to the console; on a terminal the terminal's default
  // attributes come back at Finish and when a signal ends the program.
  explicit StdoutDisplay(Console* console, DisplayOptions options = {});
  ~StdoutDisplay();
  StdoutDisplay(const StdoutDisplay&) = delete;
  StdoutDisplay& operator=(const StdoutDisplay&) = delete;

  bool isTerminal() const { return terminal_ != nullptr; }
  // Shows what is left and restores the terminal; call before exiting.
  // show = false drops a transcript that was held back.
  void Finish(bool show = true);

 private:
  Console* console_;
  DisplayOptions options_;
  std::unique_ptr<TerminalStrings> terminal_;
  std::unique_ptr<LineRenderer> renderer_;
  std::string held_;
  bool finished_ = false;
};

// A terminfo string as the bytes for the terminal: its padding ("$<5>",
// "$<2.5*/>") taken out, as tputs writes it with no pad characters. Empty
// for a capability the terminal lacks (null or -1).
std::string ExpandTerminfoString(const char* capability);

// The PC colour (0-7) as the ANSI colour number of setaf/setab.
int PcToAnsiColor(int pcColor);

// The text with its control bytes (00h-1Fh, 7Fh) written as \xNN, so that
// a name read from a damaged file cannot move the cursor or end the line.
std::string EscapeControlBytes(const std::string& text);
// Writes a line to standard error (diagnostics), control bytes escaped.
void WriteStandardError(const std::string& line);
// Writes text to standard output as it stands and flushes it; false when
// it could not all be written (a full disk, a closed pipe).
bool WriteStandardOutput(const std::string& text);

}  // namespace platform

#endif  // TARVO_PLATFORM_TERMINAL_OUTPUT_H_
