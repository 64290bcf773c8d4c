// The report program's main sequence.
#ifndef TARVO_REPORT_REPORT_RUN_H_
#define TARVO_REPORT_REPORT_RUN_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "report/run_context.h"

namespace tarvo {

// Runs one report with the program's arguments (without the program name)
// on the console. Answers the exit code; *diagnostic gets the lines for
// standard error: why a step answered ERROR!, and the unguarded file error
// that ended the run.
int RunReport(const std::vector<std::string>& args, platform::Console& console,
              std::string* diagnostic);

// The memory figure's node limit: bytes / 178, halves rounded up.
int16_t ComputeMaxNodes(uint32_t bytes);

// The steps, in run order.
RunStatus ReadConfig(RunContext& ctx, const std::string& name);
RunStatus SelectNodelists(RunContext& ctx);

}  // namespace tarvo

#endif  // TARVO_REPORT_REPORT_RUN_H_
