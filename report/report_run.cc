#include "report/report_run.h"

#include "common/text.h"
#include "common/version.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "report/nodelist_reader.h"
#include "report/report_posting.h"
#include "report/report_writer.h"
#include "tui/attributes.h"
#include "tui/bevel_box.h"

namespace tarvo {
namespace {

// Right-aligned in width columns; wider numbers take the room they need.
std::string RightAligned(int64_t value, size_t width) {
  std::string s = std::to_string(value);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

void DrawBanner(platform::Console& console) {
  console.ClearScreen();
  DrawBevelBox(console, 1, 1, 78, 5, 1, 3, 0, 11, "");
  console.GotoXY(3, 2);
  SetColors(console, 15, 3);
  console.Write(std::string("Tarvo ") + kVersion + "  -  Nodelist Change Report Generator");
  console.GotoXY(3, 3);
  console.Write(kCopyrightNotice);
  console.GotoXY(1, 7);
  SetColors(console, 7, 0);
}

RunStatus RunSteps(RunContext& ctx, const std::vector<std::string>& args) {
  platform::Console& console = *ctx.console;
  DrawBanner(console);

  const uint32_t memory = platform::AvailableMemory();
  console.WriteLine("Available Memory : " + RightAligned(memory, 6) + " bytes");
  ctx.maxNodes = ComputeMaxNodes(memory);
  console.WriteLine("Maximum Nodes    :" + RightAligned(ctx.maxNodes, 5));
  console.WriteLine();

  if (args.size() != 1) {
    console.WriteLine("Syntax:  Tarvo [Config File]");
    console.WriteLine();
    return EndRun(ctx);
  }

  RunStatus status = ReadConfig(ctx, args[0]);
  if (!status.goOn()) return status;
  status = LoadNodelist(ctx, ctx.newEdition, Edition::kNew);
  if (!status.goOn()) return status;
  status = LoadNodelist(ctx, ctx.oldEdition, Edition::kOld);
  if (!status.goOn()) return status;
  status = BuildReport(ctx);
  if (!status.goOn()) return status;
  if (!ctx.config.outputFile.empty()) {
    status = CopyReport(ctx);
    if (!status.goOn()) return status;
  }
  if (ctx.config.sendMessage != 0) {
    status = PostReport(ctx);
    if (!status.goOn()) return status;
  }

  ctx.arena.Release();
  ctx.workFile.Delete();
  return EndRun(ctx);
}

}  // namespace

RunStatus EndRun(RunContext& ctx) {
  ctx.console->WriteLine();
  SetTextColor(*ctx.console, 7);
  return RunStatus::Ended();
}

int16_t ComputeMaxNodes(uint32_t bytes) {
  constexpr uint32_t kSize = static_cast<uint32_t>(kNodeEntrySize);
  const uint32_t nodes = bytes / kSize + (bytes % kSize >= kSize / 2 ? 1 : 0);
  return static_cast<int16_t>(nodes > 32767 ? 32767 : nodes);
}

RunStatus ReadConfig(RunContext& ctx, const std::string& name) {
  platform::Console& console = *ctx.console;
  console.Write("Reading " + UpperText(name) + " (Config File) ...");
  platform::Handle handle = platform::kNoHandle;
  if (platform::OpenFile(name, platform::Access::kRead, &handle) != 0) {
    console.WriteLine(" ERROR!");
    return EndRun(ctx);
  }
  uint8_t bytes[kConfigRecordSize];
  uint32_t got = 0;
  uint16_t rc = platform::ReadFile(handle, bytes, kConfigRecordSize, &got);
  if (rc == 0 && got < kConfigRecordSize) rc = platform::kErrReadPastEnd;
  if (rc != 0) {
    platform::CloseFile(handle);
    return RunStatus::FileError(rc, name);
  }
  rc = platform::CloseFile(handle);
  if (rc != 0) return RunStatus::FileError(rc, name);

  DecodeConfigRecord(bytes, &ctx.config);
  ctx.zoneText = ctx.config.zoneNumber.substr(0, 5);
  ctx.netText = ctx.config.netNumber.substr(0, 5);
  console.WriteLine(" Finished.");
  return SelectNodelists(ctx);
}

int RunReport(const std::vector<std::string>& args, platform::Console& console,
              std::string* diagnostic) {
  RunContext ctx(&console);
  const RunStatus status = RunSteps(ctx, args);
  std::vector<std::string> lines = ctx.explanations;
  if (status.isFileError()) {
    lines.push_back(FileDiagnostic(status.error(), status.file(), status.note()));
  }
  diagnostic->clear();
  for (const std::string& line : lines) {
    if (!diagnostic->empty()) diagnostic->push_back('\n');
    *diagnostic += line;
  }
  return status.isFileError() ? status.error() : 0;
}

std::string FileDiagnostic(uint16_t error, const std::string& file, const std::string& note) {
  std::string line = "Tarvo: error " + std::to_string(error) + " (" +
                     platform::DosErrorText(error) + ") on file " + file;
  if (!note.empty()) line += ": " + note;
  return line;
}

}  // namespace tarvo
