// tarvocfg: the setup program for tarvo's configuration files.
#include <string>
#include <vector>

#include "platform/terminal_output.h"
#include "setup/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) return tarvo::RunCommandLineMode(args);
  platform::WriteStandardError("tarvocfg: the full-screen editor is not built yet; see tarvocfg --help");
  return 1;
}
