// tarvo: the nodelist change report, one run per configuration file.
#include <string>
#include <vector>

#include "common/version.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"
#include "report/report_run.h"
#include "report/run_context.h"

namespace {

constexpr const char kHelpText[] =
    "Usage: tarvo CONFIG-FILE\n"
    "Compares the two newest editions of the nodelist that CONFIG-FILE names for\n"
    "one net, writes the change report and, when the configuration says so,\n"
    "posts it into a JAM, Squish or *.MSG message base.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit code 0 when the run ended in order, otherwise the DOS error number of\n"
    "the file operation that failed. See tarvo(1) and tarvo.cfg(5).\n";

}  // namespace

int main(int argc, char** argv) {
  // Only a lone option is one: any other argument list is a run as always.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    return platform::WriteStandardOutput(kHelpText) ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    return platform::WriteStandardOutput(tarvo::VersionText("tarvo")) ? 0 : 1;
  }
  platform::Screen screen;
  platform::Console console(&screen);
  platform::StdoutDisplay display(&console);
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string diagnostic;
  const int exitCode = tarvo::RunReport(args, console, &diagnostic);
  display.Finish();
  if (!diagnostic.empty()) platform::WriteStandardError(diagnostic);
  return exitCode;
}
