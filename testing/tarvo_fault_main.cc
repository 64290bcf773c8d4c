// tarvo_fault: tarvo with the file layer's fault plan armed from the command
// line, for the tests that fail or kill a run at a chosen file operation.
//
//   tarvo_fault PLAN CONFIG
//   PLAN: count         run normally, print the count of operations
//         fail:N[:E]    operation N answers DOS error E (default 101)
//         stop:N        the process is killed before operation N
//   Reads are not counted (opens, writes, seeks, locks, flushes, renames are).
//   OPS@PLAN counts only the operations named in OPS ("write@fail:3" fails
//   the third write, "write,reserve@count").
// The count of counted operations goes to standard error as "fault-ops N".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fault.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"
#include "report/command_line.h"
#include "report/report_run.h"

namespace {

bool ParseOps(const std::string& names, uint32_t* ops) {
  *ops = 0;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    bool known = false;
    for (int i = 0; i < platform::fault::kOpCount; ++i) {
      const auto op = static_cast<platform::fault::Op>(i);
      if (name == platform::fault::OpName(op)) {
        *ops |= platform::fault::Bit(op);
        known = true;
      }
    }
    if (!known) return false;
    start = end + 1;
  }
  return *ops != 0;
}

bool ParsePlan(std::string text, platform::fault::Plan* plan) {
  plan->ops = platform::fault::kChangingOps;
  const size_t sign = text.find('@');
  if (sign != std::string::npos) {
    if (!ParseOps(text.substr(0, sign), &plan->ops)) return false;
    text.erase(0, sign + 1);
  }
  if (text == "count") return true;
  unsigned long long at = 0;
  unsigned error = 101;
  if (std::sscanf(text.c_str(), "fail:%llu:%u", &at, &error) >= 1) {
    plan->action = platform::fault::Action::kFail;
    plan->error = static_cast<uint16_t>(error);
  } else if (std::sscanf(text.c_str(), "stop:%llu", &at) == 1) {
    plan->action = platform::fault::Action::kStop;
  } else {
    return false;
  }
  plan->at = at;
  return at > 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  platform::fault::Plan plan;
  if (argc < 2 || !ParsePlan(argv[1], &plan)) {
    std::fprintf(stderr, "usage: tarvo_fault [OPS@]count|fail:N[:E]|stop:N CONFIG\n");
    return 2;
  }
  const tarvo::CommandLine line =
      tarvo::ParseCommandLine(std::vector<std::string>(argv + 2, argv + argc));
  platform::Screen screen;
  platform::Console console(&screen);
  platform::DisplayOptions displayOptions;
  displayOptions.onStandardError = line.options.dryRun;
  platform::StdoutDisplay display(&console, displayOptions);
  std::vector<std::string> diagnostics;
  platform::fault::Arm(plan);
  const int exitCode = tarvo::RunReport(line, console, &diagnostics);
  const unsigned long long count = platform::fault::Count();
  platform::fault::Disarm();
  display.Finish();
  for (const std::string& diagnostic : diagnostics) platform::WriteStandardError(diagnostic);
  std::fprintf(stderr, "fault-ops %llu\n", count);
  return exitCode;
}
