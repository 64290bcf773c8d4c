// The report program's main sequence.
#ifndef TARVO_REPORT_REPORT_RUN_H_
#define TARVO_REPORT_REPORT_RUN_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "report/command_line.h"
#include "report/run_context.h"

namespace tarvo {

// Runs one report as the command line says (kRun, or a usage error that
// the run reports) on the console. Answers the exit code and fills
// *diagnostics with the lines for standard error, one for each failure.
int RunReport(const CommandLine& line, platform::Console& console,
              std::vector<std::string>* diagnostics);

// The memory figure's node limit: bytes / 178, halves rounded up.
int16_t ComputeMaxNodes(uint32_t bytes);

// Reads the configuration record of the file named into ctx.config, and
// the zone and net texts from it.
RunStatus ReadConfig(RunContext& ctx, const std::string& name);

}  // namespace tarvo

#endif  // TARVO_REPORT_REPORT_RUN_H_
