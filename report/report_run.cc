#include "report/report_run.h"

#include "common/file_services.h"
#include "common/text.h"
#include "common/version.h"
#include "config/config_reader.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "report/reading/compare_editions.h"
#include "report/reading/nodelist_reader.h"
#include "report/output/report_posting.h"
#include "report/output/report_writer.h"
#include "report/run_check.h"
#include "report/editions/select_nodelists.h"
#include "tui/attributes.h"
#include "tui/bevel_box.h"

namespace tarvo {
namespace {

// Right-aligned in width columns; wider numbers take the room they need.
std::string RightAligned(int64_t value, size_t width) {
  std::string s = std::to_string(value);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

void DrawRunBanner(platform::Console& console) {
  console.ClearScreen();
  DrawBanner(console, 5, std::string("Tarvo ") + kVersion + "  -  Nodelist Change Report Generator",
             kCopyrightNotice);
  console.GotoXY(1, 7);
  SetColors(console, 7, 0);
}

// How long a run waits for another run of the same configuration (which
// may itself wait a minute for its work file), in rounds of lock retries.
constexpr int kJobLockRounds = 2 * kWorkFileLockRounds;

// The pair of editions this run compares, as the state keeps it; false
// when an edition is not there to describe.
bool DescribePair(const RunContext& ctx, ReportedPair* pair) {
  pair->config = platform::FullPath(ShownPath(ctx.options.configFile));
  pair->zone = ctx.zoneText;
  pair->net = ctx.netText;
  auto memberLine = [](const EditionSource& e) {
    return e.archived ? e.firstLine : std::string();
  };
  return StampEdition(ctx.newEdition.file, &pair->newEdition, memberLine(ctx.newEdition)) == 0 &&
         StampEdition(ctx.oldEdition.file, &pair->oldEdition, memberLine(ctx.oldEdition)) == 0;
}

// What --new-only found of the pair on record.
enum class PairOnRecord { kNew, kCopyOnly };

// --new-only: a pair reported before ends the run before anything is
// written; one whose message is in the base (posted, or found there after
// a run that stopped while posting it) is only copied. The configuration's
// turn is held from here to the record of its pair, so runs of one job
// started together report it once. A dry run makes no state to read.
RunStatus SkipReportedPair(RunContext& ctx, ReportedPair* pair, bool* known, PairOnRecord* found) {
  *found = PairOnRecord::kNew;
  *known = DescribePair(ctx, pair);
  if (!*known) return RunStatus::GoOn();
  if (ctx.options.dryRun && !FileExists(ctx.state.serialFile)) return RunStatus::GoOn();
  ctx.pairLock = std::make_unique<StateLock>();
  uint16_t rc = ctx.pairLock->Acquire(ctx.state, JobLockOffset(pair->config), kJobLockRounds);
  if (rc == platform::kErrLockViolation) {
    return RunStatus::FileError(rc, ctx.state.serialFile,
                                "another run of this configuration has held it for two minutes");
  }
  if (rc != 0) return RunStatus::FileError(rc, ctx.state.serialFile);
  ReportedPair record;
  bool present = false;
  std::string file;
  rc = FindReportedPair(ctx.state, *pair, &record, &present, &file);
  if (rc != 0) return RunStatus::FileError(rc, file);
  if (!present || !record.SamePair(*pair)) return RunStatus::GoOn();
  const bool copies = !ctx.config.outputFile.empty();
  bool posted = record.progress == PairProgress::kPosted;
  bool copyPending = posted;
  if (record.progress == PairProgress::kBeingPosted) {
    posted = ctx.config.sendMessage == 0 || FindPostedMessage(ctx.config, record);
    copyPending = record.copyPending;
  }
  const std::string editions = ShownPath(ctx.newEdition.file) + " against " +
                               ShownPath(ctx.oldEdition.file);
  if (record.progress == PairProgress::kDone || (posted && !(copyPending && copies))) {
    if (record.progress != PairProgress::kDone && !ctx.options.dryRun) {
      record.progress = PairProgress::kDone;
      rc = RecordReportedPair(ctx.state, record, &file);
      if (rc != 0) return RunStatus::FileError(rc, file);
    }
    ctx.console->WriteLine("Already reported: " + editions);
    ctx.exitCode = kExitAlreadyReported;
    return EndRun(ctx);
  }
  if (!posted) return RunStatus::GoOn();
  ctx.console->WriteLine("Already posted: " + editions + "; copying the report");
  *found = PairOnRecord::kCopyOnly;
  return RunStatus::GoOn();
}

RunStatus RunSteps(RunContext& ctx, const CommandLine& line) {
  platform::Console& console = *ctx.console;
  DrawRunBanner(console);

  const uint32_t memory = platform::AvailableMemory();
  console.WriteLine("Available Memory : " + RightAligned(memory, 6) + " bytes");
  ctx.maxNodes = ComputeMaxNodes(memory);
  console.WriteLine("Maximum Nodes    :" + RightAligned(ctx.maxNodes, 5));
  console.WriteLine();

  if (line.command != Command::kRun) {
    console.WriteLine("Syntax:  Tarvo [Config File]");
    console.WriteLine();
    NoteFailure(ctx, kExitUsage, line.error + "; try 'tarvo --help'");
    return EndRun(ctx);
  }
  ctx.options = line.options;
  ctx.state = LocateStateFiles();

  RunStatus status = ReadConfig(ctx, ctx.options.configFile);
  if (!status.goOn()) return status;
  status = ctx.options.EditionsGiven() ? UseGivenEditions(ctx) : SelectNodelists(ctx);
  if (!status.goOn()) return status;
  // What was compared, as it was before the reading: an edition replaced
  // meanwhile is a new one.
  ReportedPair pair;
  bool pairKnown = false;
  PairOnRecord onRecord = PairOnRecord::kNew;
  if (!ctx.options.dryRun) {
    // A state the run could not record its pair in ends it before
    // anything is written or posted.
    std::string file, note;
    if (const uint16_t rc = PrepareStateFiles(ctx.state, &file, &note)) {
      return RunStatus::FileError(rc, file, note);
    }
  }
  if (ctx.options.newOnly) {
    status = SkipReportedPair(ctx, &pair, &pairKnown, &onRecord);
    if (!status.goOn()) return status;
  }
  if (!pairKnown && !ctx.options.dryRun) pairKnown = DescribePair(ctx, &pair);
  status = LoadNodelist(ctx, ctx.newEdition, Edition::kNew);
  if (!status.goOn()) return status;
  status = LoadNodelist(ctx, ctx.oldEdition, Edition::kOld);
  if (!status.goOn()) return status;
  const EditionChanges changes = CompareEditions(ctx.oldTable, ctx.newTable);
  status = BuildReport(ctx, changes);
  if (!status.goOn()) return status;
  if (ctx.options.dryRun) {
    // The report is the output; nothing else is written or posted.
    status = PrintReport(ctx);
    if (!status.goOn()) return status;
    ctx.arena.Release();
    ctx.workFile.Delete();
    return EndRun(ctx);
  }
  bool copied = true;
  if (!ctx.config.outputFile.empty()) {
    const size_t failures = ctx.diagnostics.size();
    status = CopyReport(ctx);
    if (!status.goOn()) return status;
    copied = ctx.diagnostics.size() == failures;
  }
  if (ctx.config.sendMessage != 0 && onRecord != PairOnRecord::kCopyOnly) {
    pair.copyPending = !copied;
    status = PostReport(ctx, pairKnown ? &pair : nullptr);
    if (!status.goOn()) return status;
  }

  ctx.arena.Release();
  ctx.workFile.Delete();
  // Only a pair whose report was done as configured counts as reported; a
  // posted one whose copy failed is recorded as posted (PostReport), so a
  // run after it only copies.
  if (ctx.exitCode == kExitOk && pairKnown) {
    pair.progress = PairProgress::kDone;
    pair.copyPending = false;
    std::string file;
    const uint16_t rc = RecordReportedPair(ctx.state, pair, &file);
    if (rc != 0) return RunStatus::FileError(rc, file);
  }
  return EndRun(ctx);
}

}  // namespace

RunStatus EndRun(RunContext& ctx) {
  ctx.console->WriteLine();
  SetTextColor(*ctx.console, 7);
  return RunStatus::Ended(ctx.exitCode);
}

void NoteFailure(RunContext& ctx, int exitCode, const std::string& line) {
  if (ctx.exitCode == kExitOk) ctx.exitCode = exitCode;
  ctx.diagnostics.push_back("tarvo: " + line);
}

std::string ShownPath(const std::string& path) { return platform::ResolveCase(path); }

int16_t ComputeMaxNodes(uint32_t bytes) {
  constexpr uint32_t kSize = static_cast<uint32_t>(kNodeEntrySize);
  const uint32_t nodes = bytes / kSize + (bytes % kSize >= kSize / 2 ? 1 : 0);
  return static_cast<int16_t>(nodes > 32767 ? 32767 : nodes);
}

RunStatus ReadConfig(RunContext& ctx, const std::string& name) {
  platform::Console& console = *ctx.console;
  const std::string shown = ShownPath(name);
  console.Write("Reading " + shown + " (Config File) ...");
  const ConfigRead read = ReadConfigFile(name, &ctx.config);
  if (!read.opened) {
    console.WriteLine(" ERROR!");
    NoteFailure(ctx, kExitNoInput,
                "cannot open configuration file " + shown + ": " + platform::ErrorReason(read.error));
    return EndRun(ctx);
  }
  if (read.error != 0) return RunStatus::FileError(read.error, name);
  if (read.notConfig) {
    // Anything else (an empty file, a nodelist named by mistake) would be
    // read as paths to write to.
    console.WriteLine(" ERROR!");
    NoteFailure(ctx, kExitData, "cannot read configuration file " + shown + ": " + read.reason);
    return EndRun(ctx);
  }
  // What posting needs is looked at before anything is written (--check
  // goes on to look at the rest).
  if (ctx.config.sendMessage != 0 && !ctx.options.dryRun) {
    const std::vector<std::string> problems = PostingProblems(ctx.config);
    for (const std::string& problem : problems) {
      NoteFailure(ctx, kExitData, "configuration " + shown + ": " + problem);
    }
    if (!problems.empty() && !ctx.options.check) {
      console.WriteLine(" ERROR!");
      return EndRun(ctx);
    }
  }
  ctx.zoneText = ctx.config.zoneNumber.substr(0, 5);
  ctx.netText = ctx.config.netNumber.substr(0, 5);
  console.WriteLine(" Finished.");
  return RunStatus::GoOn();
}

int RunReport(const CommandLine& line, platform::Console& console,
              std::vector<std::string>* diagnostics) {
  RunContext ctx(&console);
  const RunStatus status = RunSteps(ctx, line);
  *diagnostics = ctx.diagnostics;
  if (!status.isFileError()) return status.error();
  const uint16_t error = status.error();
  diagnostics->push_back("tarvo: " + FileErrorText(status));
  // 1 is the exit code of a pair reported before; no file step answers
  // it (the layer's "no locks" is taken as locked), but should one, it
  // must not read as that.
  return error == platform::kErrInvalidFunction ? platform::kErrAccessDenied : error;
}

}  // namespace tarvo
