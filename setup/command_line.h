// tarvocfg's command-line modes, for scripts: --help, --version, --show
// and --set. Started without arguments, or with the one configuration file
// to edit, tarvocfg is the full-screen editor instead.
#ifndef TARVO_SETUP_COMMAND_LINE_H_
#define TARVO_SETUP_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/locale_text.h"

namespace tarvo {

// A command line tarvocfg does not take, as tarvo answers it (EX_USAGE).
constexpr int kCommandLineUsage = 64;

struct CommandLineResult {
  int exitCode = 0;  // 0 done, 1 refused or failed, kCommandLineUsage wrong use
  std::string out;   // for standard output
  std::string err;   // one line for standard error, or empty
};

// The file "tarvocfg FILE" (or "tarvocfg -- FILE") opens in the editor;
// nullopt when args are no such command line.
std::optional<std::string> FileToEdit(const std::vector<std::string>& args);

// args are the arguments after the program name (at least one). Values
// given and printed are in charset, stored as code page 437.
CommandLineResult RunCommandLine(const std::vector<std::string>& args,
                                 platform::LocaleCharset charset = platform::LocaleCharset::kBytes);
// RunCommandLine in the user's locale with its output written out;
// answers the exit code.
int RunCommandLineMode(const std::vector<std::string>& args);

}  // namespace tarvo

#endif  // TARVO_SETUP_COMMAND_LINE_H_
