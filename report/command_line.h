// The command line of tarvo: options (GNU style, "--" ends them) and the
// configuration file.
#ifndef TARVO_REPORT_COMMAND_LINE_H_
#define TARVO_REPORT_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace tarvo {

// How one run goes, beside what its configuration says.
struct RunOptions {
  std::string configFile;
  bool quiet = false;    // nothing on standard output unless the run fails
  bool dryRun = false;   // the report to standard output; nothing written or posted
  bool newOnly = false;  // a pair of editions already reported is not reported again
  bool check = false;    // --check: look at what a run needs, write nothing
  // Both or neither: the editions to compare instead of the two newest.
  std::string oldEdition;
  std::string newEdition;
  bool EditionsGiven() const { return !newEdition.empty(); }
};

enum class Command { kRun, kShowHelp, kShowVersion, kUsageError };

struct CommandLine {
  Command command = Command::kRun;
  RunOptions options;
  std::string error;  // for kUsageError: what is wrong, for standard error
};

// Options may stand anywhere before "--"; everything after it, and every
// argument that does not start with "-" (a lone "-" included), is a file.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tarvo

#endif  // TARVO_REPORT_COMMAND_LINE_H_
