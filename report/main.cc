// tarvo: the nodelist change report, one run per configuration file.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"
#include "report/report_run.h"

int main(int argc, char** argv) {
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
