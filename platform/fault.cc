#include "platform/fault.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/errors.h"

namespace platform::fault {

namespace {

constexpr size_t kTraceLimit = 100000;

bool armed = false;
Plan plan;
uint64_t count = 0;
std::vector<Op> trace;
Recorder recorder;
std::vector<std::string> traceFiles;  // beside trace, one for each
bool noUnnamedFiles = false;
uint64_t unpackedBytes = 0;
TestSettings settings;

}  // namespace

TestSettings& Settings() { return settings; }

void NoteUnpacked(uint64_t bytes) { unpackedBytes += bytes; }

uint64_t UnpackedBytes() { return unpackedBytes; }

void SetNoUnnamedFiles(bool on) { noUnnamedFiles = on; }

bool NoUnnamedFiles() { return noUnnamedFiles; }

const char* OpName(Op op) {
  switch (op) {
    case Op::kOpen: return "open";
    case Op::kRead: return "read";
    case Op::kWrite: return "write";
    case Op::kSeek: return "seek";
    case Op::kTruncate: return "truncate";
    case Op::kFlush: return "flush";
    case Op::kClose: return "close";
    case Op::kErase: return "erase";
    case Op::kRename: return "rename";
    case Op::kLock: return "lock";
    case Op::kUnlock: return "unlock";
    case Op::kMakeDir: return "mkdir";
    case Op::kAttributes: return "attributes";
    case Op::kReserve: return "reserve";
    case Op::kSearch: return "search";
  }
  return "?";
}

void Arm(const Plan& p) {
  plan = p;
  count = 0;
  trace.clear();
  traceFiles.clear();
  armed = true;
}

void Disarm() {
  armed = false;
  plan = Plan();
}

bool Armed() { return armed; }

uint64_t Count() { return count; }

std::vector<Op> Trace() { return trace; }

std::vector<TracedStep> TraceWithFiles() {
  std::vector<TracedStep> steps;
  steps.reserve(trace.size());
  for (size_t i = 0; i < trace.size(); ++i) steps.push_back({trace[i], traceFiles[i]});
  return steps;
}

std::string TraceText() {
  std::string text;
  for (Op op : trace) {
    if (!text.empty()) text += ',';
    text += OpName(op);
  }
  return text;
}

void SetRecorder(Recorder r) { recorder = std::move(r); }

bool Recording() { return static_cast<bool>(recorder); }

void Note(const Change& change) {
  if (recorder) recorder(change);
}

namespace {

bool Counted(Op op) { return armed && (plan.ops & Bit(op)) != 0; }

// The counting and the plan's action, once the step's file is known.
uint16_t CountedStep(Op op, std::string file) {
  ++count;
  if (trace.size() < kTraceLimit) {
    trace.push_back(op);
    traceFiles.push_back(std::move(file));
  }
  if (plan.at == 0 || count < plan.at) return 0;
  if (count > plan.at && !(plan.action == Action::kFail && plan.failAfter)) return 0;
  switch (plan.action) {
    case Action::kNone:
      return 0;
    case Action::kFail:
      NoteSystemError(0, plan.error);  // no cause of its own
      return plan.error;
    case Action::kCall:
      // A copy: the call may arm another plan.
      if (std::function<void()> call = plan.call) call();
      return 0;
    case Action::kStop:
      // As abrupt as a power cut: no handler, no buffered output flushed.
      kill(getpid(), SIGKILL);
      _exit(137);
  }
  return 0;
}

}  // namespace

uint16_t Step(Op op) { return Counted(op) ? CountedStep(op, std::string()) : 0; }

uint16_t Step(Op op, const std::string& path) { return Counted(op) ? CountedStep(op, path) : 0; }

uint16_t Step(Op op, int handle) {
  if (!Counted(op)) return 0;
  // Named only for the trace, so only while a plan counts.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
  char name[4096];
  const ssize_t n = readlink(link, name, sizeof name);
  return CountedStep(op, n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string());
}

}  // namespace platform::fault
