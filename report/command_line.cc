/*
 * Turns the arguments into one CommandLine in a single pass from left to right, then judges them
 * as a whole. Flags and edition names go straight into the options, while file names collect in a
 * list to be counted at the end. The first mistake returns at once with a fresh CommandLine, so no
 * option read before it is kept. The list must not include the program's own name, which would
 * count as a file.
 */
#include "report/command_line.h"

namespace tarvo {
namespace {

CommandLine UsageError(const std::string& what) {
  CommandLine line;
  line.command = Command::kUsageError;
  line.error = what;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  RunOptions& o = line.options;
  std::vector<std::string> files;
  bool help = false, version = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short options, which may be bundled: -qn.
      for (size_t k = 1; k < arg.size(); ++k) {
        switch (arg[k]) {
          case 'q': o.quiet = true; break;
          case 'n': o.dryRun = true; break;
          case 'h': help = true; break;
          case 'V': version = true; break;
          default:
            return UsageError("invalid option -- '" + std::string(1, arg[k]) + "'");
        }
      }
      continue;
    }
    // Long options; one that takes a file takes it as --old=FILE or as the
    // next argument.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    if (name == "--old" || name == "--new") {
      std::string value;
      if (hasValue) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // Taken whatever it looks like, and stepped over by the loop: "--old --quiet" makes
        // "--quiet" the file name.
        value = args[++i];
      }
      // Both "--old=" and a last "--old" end here; of repeated options the later value stands.
      if (value.empty()) return UsageError("option '" + name + "' needs a file name");
      (name == "--old" ? o.oldEdition : o.newEdition) = value;
      continue;
    }
    bool* flag = nullptr;
    if (name == "--quiet") flag = &o.quiet;
    if (name == "--dry-run") flag = &o.dryRun;
    if (name == "--new-only") flag = &o.newOnly;
    if (name == "--check") flag = &o.check;
    if (name == "--help") flag = &help;
    if (name == "--version") flag = &version;
    if (flag == nullptr) return UsageError("unrecognized option '" + arg + "'");
    if (hasValue) return UsageError("option '" + name + "' takes no value");
    *flag = true;
  }
  // Checked before the editions and files, so help needs no configuration file; it also wins over
  // --version. A bad option anywhere has already returned.
  if (help) {
    line.command = Command::kShowHelp;
    return line;
  }
  if (version) {
    line.command = Command::kShowVersion;
    return line;
  }
  // Unequal emptiness means exactly one of the two was given.
  if (o.oldEdition.empty() != o.newEdition.empty()) {
    return UsageError(o.oldEdition.empty() ? "option '--new' needs '--old' beside it"
                                           : "option '--old' needs '--new' beside it");
  }
  if (files.empty()) return UsageError("no configuration file given");
  if (files.size() > 1) return UsageError("one configuration file expected, " +
                                          std::to_string(files.size()) + " given");
  o.configFile = files[0];
  return line;
}

}  // namespace tarvo
