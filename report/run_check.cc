/*
 * Rehearses a report run and gathers what would stop it. RunCheck builds its own context, reads
 * the configuration, finds and loads both editions, then has small checkers look at the files a
 * run would use. They share that context: each hands its failures to NoteFailure, which adds a
 * line and keeps the exit code of the first, so the order of the checks decides the code returned.
 * PostingProblems and FileErrorText use no context and only build text from their arguments.
 */
#include "report/run_check.h"

#include "common/text.h"
#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "report/reading/nodelist_reader.h"
#include "report/output/report_posting.h"
#include "report/report_run.h"
#include "report/editions/select_nodelists.h"
#include "report/output/work_file.h"

namespace tarvo {
namespace {

// The files of a base of each format beside its path (a *.MSG base is
// the directory itself).
const std::vector<std::string>& BaseFiles(uint8_t format) {
  static const std::vector<std::string> msg = {""};
  static const std::vector<std::string> jam = {".JHR", ".JDT", ".JDX", ".JLR"};
  static const std::vector<std::string> squish = {".SQD", ".SQI", ".SQL"};
  // Any format other than 0 and 1 gets the Squish names, so the caller must turn away formats
  // above 2 first.
  return format == 0 ? msg : format == 1 ? jam : squish;
}

void CheckWorkFile(RunContext& ctx) {
  if (const uint16_t rc = platform::CheckWritable(kWorkFileName, false)) {
    NoteFailure(ctx, kExitCannotCreate,
                std::string("cannot create work file ") + kWorkFileName + ": " +
                    platform::ErrorReason(rc));
  }
}

void CheckOutputFile(RunContext& ctx) {
  const std::string& name = ctx.config.outputFile;
  if (name.empty()) return;
  if (const uint16_t rc = platform::CheckWritable(name, false)) {
    NoteFailure(ctx, kExitCannotCreate,
                "cannot create report file " + ShownPath(name) + ": " + platform::ErrorReason(rc));
  }
}

// Stops at the first problem, so a base adds at most one line however many of its files fail.
void CheckMessageBase(RunContext& ctx) {
  const ConfigRecord& config = ctx.config;
  // An empty messageBase gets no line here; PostingProblems has the wording for it.
  if (config.sendMessage == 0 || config.messageBase.empty()) return;
  const std::string shown = ShownPath(config.messageBase);
  const std::string cannot = "cannot open message base " + shown + ": ";
  if (config.messageFormat > 2) {
    NoteFailure(ctx, kExitIoError, cannot + "no message format " +
                                       std::to_string(config.messageFormat));
    return;
  }
  const std::string problem = AreaSpecifierProblem(ReportAreaSpecifier(config));
  if (!problem.empty()) {
    NoteFailure(ctx, kExitIoError, cannot + "the name " + problem);
    return;
  }
  // Looked at as files, not opened as a base: opening one may mend it.
  for (const std::string& extension : BaseFiles(config.messageFormat)) {
    // Format 1 with base "mail" looks at mail.JHR, mail.JDT, mail.JDX and mail.JLR in that order;
    // format 0 looks at "mail" alone.
    if (const uint16_t rc = platform::CheckWritable(config.messageBase + extension, true)) {
      NoteFailure(ctx, kExitIoError,
                  cannot + ShownPath(config.messageBase + extension) + ": " +
                      platform::ErrorReason(rc));
      return;
    }
  }
}

// Goes on after a failure, so each unreadable file gets its own line; names left empty are passed
// over.
void CheckInsertedFiles(RunContext& ctx) {
  const ConfigRecord& c = ctx.config;
  for (const std::string* name : {&c.topFile, &c.newNodesFile, &c.deletedNodesFile,
                                  &c.downNodesFile, &c.changedNodesFile, &c.bottomFile}) {
    if (name->empty()) continue;
    platform::File file;
    if (const uint16_t rc = platform::OpenRegularFile(*name, &file)) {
      NoteFailure(ctx, kExitNoInput,
                  "cannot read inserted file " + ShownPath(*name) + ": " + platform::ErrorReason(rc));
    }
  }
}

// Needs ctx.state filled in beforehand. One line is enough here, so the second file is not looked
// at once the first fails.
void CheckStateFiles(RunContext& ctx) {
  for (const std::string* file : {&ctx.state.serialFile, &ctx.state.reportedFile}) {
    if (const uint16_t rc = platform::CheckWritable(*file, true)) {
      NoteFailure(ctx, kExitCannotCreate,
                  "cannot use state file " + ShownPath(*file) + ": " + platform::ErrorReason(rc));
      return;
    }
  }
}

}  // namespace

// The rules are tested independently: a netmail configuration with no base and both zones 0 yields
// three lines, in the order base, origin, destination.
std::vector<std::string> PostingProblems(const ConfigRecord& config) {
  std::vector<std::string> problems;
  if (config.sendMessage == 0) return problems;
  if (config.messageBase.empty()) {
    problems.push_back("messageBase is empty; a message needs the base it is posted into");
  }
  const uint8_t type = config.messageType;
  if ((type == kKindEchomail || type == kKindNetmail) && config.originAddress.zone == 0) {
    problems.push_back("originAddress " + AddressText(config.originAddress) + " is no address; " +
                       (type == kKindEchomail ? "an echomail" : "a netmail") +
                       " message needs the address it comes from");
  }
  if (type == kKindNetmail && config.destinationAddress.zone == 0) {
    problems.push_back("destinationAddress " + AddressText(config.destinationAddress) +
                       " is no address; a netmail message needs the address it goes to");
  }
  return problems;
}

std::string FileErrorText(const RunStatus& status) {
  // A note replaces the system's reason rather than joining it; the error number and its DOS text
  // appear either way.
  return "error " + std::to_string(status.error()) + " (" + platform::DosErrorText(status.error()) +
         ") on file " + ShownPath(status.file()) + ": " +
         (status.note().empty() ? status.reason() : status.note());
}

int RunCheck(const RunOptions& options, std::vector<std::string>* diagnostics) {
  // The steps a run takes write their progress here, where nobody sees it.
  platform::Screen screen;
  // The console points at the screen and the context at the console, so they must be declared in
  // this order to outlive their users.
  platform::Console console(&screen);
  RunContext ctx(&console);
  ctx.options = options;
  ctx.options.dryRun = false;  // what a real run needs, posting's rules included
  ctx.maxNodes = ComputeMaxNodes(platform::AvailableMemory());
  ctx.state = LocateStateFiles();

  auto noteFileError = [&ctx](const RunStatus& status) {
    if (!status.isFileError()) return;
    const uint16_t error = status.error();
    // 1 is a pair reported before; no file step's number may read as it.
    NoteFailure(ctx, error == platform::kErrInvalidFunction ? platform::kErrAccessDenied : error,
                FileErrorText(status));
  };
  RunStatus status = ReadConfig(ctx, options.configFile);
  if (status.goOn()) {
    // Without the configuration nothing else can be looked at.
    status = options.EditionsGiven() ? UseGivenEditions(ctx) : SelectNodelists(ctx);
    // Each load needs the step before it to have gone on, so at most one of these steps leaves a
    // failed status.
    if (status.goOn()) status = LoadNodelist(ctx, ctx.newEdition, Edition::kNew);
    if (status.goOn()) status = LoadNodelist(ctx, ctx.oldEdition, Edition::kOld);
    // Noted before the file checks, so an edition's file error decides the exit code over an
    // unwritable output. The checks below run even when the editions failed.
    noteFileError(status);
    CheckWorkFile(ctx);
    CheckOutputFile(ctx);
    CheckMessageBase(ctx);
    CheckInsertedFiles(ctx);
    CheckStateFiles(ctx);
  } else {
    noteFileError(status);
  }
  ctx.arena.Release();
  *diagnostics = ctx.diagnostics;
  return ctx.exitCode;
}

}  // namespace tarvo
