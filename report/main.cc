// tarvo: the nodelist change report, one run per configuration file.
#include <string>
#include <vector>

#include "common/version.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"
#include "report/command_line.h"
#include "report/report_run.h"
#include "report/run_check.h"
#include "report/run_context.h"

namespace {

constexpr const char kHelpText[] =
    "Usage: tarvo [OPTION]... CONFIG-FILE\n"
    "Compares the two newest editions of the nodelist that CONFIG-FILE names for\n"
    "one net, writes the change report and, when the configuration says so,\n"
    "posts it into a JAM, Squish or *.MSG message base.\n"
    "\n"
    "  -q, --quiet       print nothing unless the run fails (for cron)\n"
    "  -n, --dry-run     write the report to standard output and nothing else:\n"
    "                    no report file, no message, no state (the progress\n"
    "                    lines go to standard error)\n"
    "      --old FILE    compare FILE ...\n"
    "      --new FILE    ... with FILE, instead of the two newest editions\n"
    "      --new-only    report nothing when this pair of editions was\n"
    "                    reported before (exit code 1)\n"
    "      --check       look at everything a run of CONFIG-FILE needs and\n"
    "                    write nothing: one line for each problem\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Exit code 0 when everything the configuration asks for was done, 1 for a\n"
    "pair reported before (--new-only), 64 for a wrong command line, 65 for a\n"
    "configuration that is no configuration or cannot post (no message base,\n"
    "an address of zone 0) or a net in neither edition, 66\n"
    "for a configuration or edition that cannot be read, 73 for a work or\n"
    "report file that cannot be created, 74 for a message that could not be\n"
    "posted, otherwise the DOS error number of the file step that failed.\n"
    "See tarvo(1) and tarvo.cfg(5).\n";

// --check: one line on standard error for each problem, or one on
// standard output that there is none.
int RunCheckMode(const tarvo::RunOptions& options) {
  std::vector<std::string> problems;
  const int exitCode = tarvo::RunCheck(options, &problems);
  for (const std::string& problem : problems) platform::WriteStandardError(problem);
  if (problems.empty() && !options.quiet) {
    platform::WriteStandardOutput(options.configFile + ": ready for a run\n");
  }
  return exitCode;
}

// A quiet run shows its console only when it failed; a pair reported
// before is no failure.
bool ShowsConsole(const tarvo::RunOptions& options, int exitCode) {
  return !options.quiet || (exitCode != tarvo::kExitOk && exitCode != tarvo::kExitAlreadyReported);
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  const tarvo::CommandLine line =
      tarvo::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.command == tarvo::Command::kShowHelp) {
    return platform::WriteStandardOutput(kHelpText) ? 0 : 1;
  }
  if (line.command == tarvo::Command::kShowVersion) {
    return platform::WriteStandardOutput(tarvo::VersionText("tarvo")) ? 0 : 1;
  }
  if (line.command == tarvo::Command::kRun && line.options.check) return RunCheckMode(line.options);
  platform::Screen screen;
  platform::Console console(&screen);
  platform::DisplayOptions displayOptions;
  displayOptions.onStandardError = line.options.dryRun;
  displayOptions.heldBack = line.options.quiet;
  platform::StdoutDisplay display(&console, displayOptions);
  std::vector<std::string> diagnostics;
  const int exitCode = tarvo::RunReport(line, console, &diagnostics);
  display.Finish(ShowsConsole(line.options, exitCode));
  for (const std::string& diagnostic : diagnostics) platform::WriteStandardError(diagnostic);
  return exitCode;
}
