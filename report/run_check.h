// What a run of a configuration needs before it writes anything: the rules
// a configuration that posts must keep, and `tarvo --check`, which looks
// at everything a run would use without writing a byte.
#ifndef TARVO_REPORT_RUN_CHECK_H_
#define TARVO_REPORT_RUN_CHECK_H_

#include <string>
#include <vector>

#include "config/config_record.h"
#include "report/command_line.h"
#include "report/run_context.h"

namespace tarvo {

// What keeps the configuration from posting, one line each (without the
// file's name): an empty messageBase, an echomail or netmail message whose
// origin has zone 0, a netmail message whose destination has zone 0. None
// for a configuration that does not post.
std::vector<std::string> PostingProblems(const ConfigRecord& config);

// The diagnostic line of a run that ended on a file step ("error 5
// (Access denied) on file ..."), without "tarvo: ".
std::string FileErrorText(const RunStatus& status);

// tarvo --check: the configuration decodes and keeps the rules above, its
// editions are found and read whole, the net is in them, the work file,
// the output file and the message base can be made or opened for writing,
// the inserted files are readable and the state directory usable. Nothing
// is written, made or locked. Fills *diagnostics with one line for each
// problem and answers 0 or the exit code of the first.
int RunCheck(const RunOptions& options, std::vector<std::string>* diagnostics);

}  // namespace tarvo

#endif  // TARVO_REPORT_RUN_CHECK_H_
