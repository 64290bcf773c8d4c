// tarvocfg: the setup program for tarvo's configuration files. With no
// arguments it is the full-screen editor, with one file the editor on that
// file; --help, --version, --show and --set are for scripts.
#include <string>
#include <vector>

#include "platform/process.h"
#include "setup/command_line.h"
#include "setup/setup_session.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return tarvo::RunSetup();
  if (const std::optional<std::string> file = tarvo::FileToEdit(args)) return tarvo::RunSetup(*file);
  return tarvo::RunCommandLineMode(args);
}
