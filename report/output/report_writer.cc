#include "report/output/report_writer.h"

#include <string_view>
#include <utility>

#include "common/input_file.h"
#include "common/replace_file.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {
namespace {

const char kNodeHeading[] = "    Node    BBS Name                       SysOp Name";
const char kNodeRule[] =
    "    ----    ------------------------------ ------------------------------";

std::string RightAligned(int value, size_t width) {
  std::string s = std::to_string(value);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string EntryLine(const NodeEntry& e) {
  return "    " + FitWidth(e.node.str(), 6) + "  " + FitWidth(e.bbsName.str(), 30) + " " +
         FitWidth(e.sysopName.str(), 30);
}

// The node, then the new value of each field that differs, each followed
// by a blank, without labels; cut at 255 characters.
std::string ChangeLine(const NodeChange& change) {
  std::string line = FitWidth(change.newEntry->node.str(), 6) + "  ";
  for (int i = 0; i < kNodeFieldCount; ++i) {
    const auto field = static_cast<NodeField>(i);
    if (!change.Changed(field)) continue;
    line.append(FieldText(*change.newEntry, field));
    line.push_back(' ');
  }
  return "    " + CutToMaxString(line);
}

// Writes the work file line by line; the first failure sticks and ends the run.
class ReportOut {
 public:
  ReportOut(TextFileWriter* file, std::string name) : file_(file), name_(std::move(name)) {}
  void Line(std::string_view text) {
    if (status_.goOn()) status_ = RunStatus::Unguarded(file_->WriteLine(text), name_);
  }
  void Empty(int count) {
    for (int i = 0; i < count; ++i) Line("");
  }
  void Insert(const std::string& name) {
    if (status_.goOn()) status_ = InsertTextFile(*file_, name);
  }
  const RunStatus& status() const { return status_; }

 private:
  TextFileWriter* file_;
  std::string name_;
  RunStatus status_ = RunStatus::GoOn();
};

struct Section {
  std::string ruler;
  const char* heading;
  std::string rule;
  int emptyBeforeTotal;
  const char* totalText;
  const std::string* insertedFile;
};

// One section: opened before its first line, closed when it has any.
class SectionWriter {
 public:
  SectionWriter(ReportOut* out, const Section& section) : out_(out), section_(section) {}
  void Add(const std::string& line) {
    if (count_ == 0) {
      out_->Line(section_.ruler);
      out_->Empty(1);
      out_->Line(section_.heading);
      out_->Line(section_.rule);
    }
    out_->Line(line);
    ++count_;
  }
  void Close() {
    if (count_ == 0) return;
    out_->Empty(section_.emptyBeforeTotal);
    out_->Line(section_.totalText + std::to_string(count_));
    out_->Empty(1);
    out_->Insert(*section_.insertedFile);
    out_->Empty(2);
  }
  int count() const { return count_; }

 private:
  ReportOut* out_;
  const Section& section_;
  int count_ = 0;  // 16-bit counters: the tables hold far fewer lines
};

std::string Ruler(const std::string& title) {
  return title + std::string(76 - title.size(), '-');
}

// The report's lines, in their order: the header, the top text, the four
// sections (each only when it has entries), the totals and the signature.
void WriteReportLines(ReportOut* out, const RunContext& ctx, const EditionChanges& changes) {
  const ConfigRecord& cfg = ctx.config;
  if (!cfg.description.empty()) out->Line(CenterLine(cfg.description));
  out->Line(CenterLine("Zone #" + ctx.zoneText + "  Net #" + ctx.netText));
  out->Line(CenterLine("Network Changes Report for " + TodayText()));
  out->Empty(2);
  out->Insert(cfg.topFile);
  out->Empty(1);

  const Section newSection{Ruler("-[ NEW NODES ]"), kNodeHeading, kNodeRule, 2,
                           "Total number of NEW nodes     : ", &cfg.newNodesFile};
  SectionWriter added(out, newSection);
  for (const NodeEntry* n : changes.newNodes) added.Add(EntryLine(*n));
  added.Close();

  const Section deletedSection{Ruler("-[ DELETED NODES ]"), kNodeHeading, kNodeRule, 1,
                               "Total number of deleted nodes : ", &cfg.deletedNodesFile};
  SectionWriter deleted(out, deletedSection);
  for (const NodeEntry* o : changes.deletedNodes) deleted.Add(EntryLine(*o));
  deleted.Close();

  const Section downSection{Ruler("-[ DOWN NODES ]"), kNodeHeading, kNodeRule, 2,
                            "Total number of down nodes    : ", &cfg.downNodesFile};
  SectionWriter down(out, downSection);
  for (const NodeEntry* n : changes.downNodes) down.Add(EntryLine(*n));
  down.Close();

  const Section changedSection{Ruler("-[ CHANGED NODES (changed fields listed) ]"),
                               "    Node    Changes", "    ----    " + std::string(61, '-'), 1,
                               "Total number of changed nodes : ", &cfg.changedNodesFile};
  SectionWriter changed(out, changedSection);
  for (const NodeChange& change : changes.changedNodes) changed.Add(ChangeLine(change));
  changed.Close();

  if (added.count() == 0 && deleted.count() == 0 && changed.count() == 0) {
    out->Line("There were no changes to report in the nodelist for NET " + ctx.netText + "!");
    out->Empty(2);
  }
  out->Line(Ruler("-[ TOTAL NODES FOR NET " + ctx.netText + " ]"));
  out->Empty(1);
  out->Line("Last nodelist (" + UpperText(FileNamePart(ctx.oldEdition.name)) +
            ") : " + RightAligned(ctx.oldTable.count(), 3));
  out->Line("This nodelist (" + UpperText(FileNamePart(ctx.newEdition.name)) +
            ") : " + RightAligned(ctx.newTable.count(), 3));
  out->Empty(1);
  out->Insert(cfg.bottomFile);
  out->Empty(2);
  out->Line(std::string("This report was automatically generated by Tarvo ") + kVersion + ".");
  out->Line(kSignatureCopyright);
  out->Empty(1);
}

}  // namespace

RunStatus InsertTextFile(TextFileWriter& out, const std::string& name) {
  if (name.empty()) return RunStatus::GoOn();
  // The report being written, under any name: each block read from it
  // would be written to it again, without end, until the disk is full.
  if (platform::SameFile(name, kWorkFileName)) {
    return RunStatus::Refused(name, "it is the work file of tarvo");
  }
  TextFileReader in;
  if (const uint16_t rc = in.Open(name); rc != 0) {
    // A link planted by someone else chooses no text.
    if (rc == platform::kErrAccessDenied &&
        FollowOwnedLinks(name).error == platform::kErrAccessDenied) {
      return RunStatus::Refused(name, "a symbolic link of another user, not followed");
    }
    // A device, FIFO or directory holds no text to insert: reading one
    // could wait, or never end.
    platform::FileStatus status;
    if (platform::StatusOfName(name, &status, true) == 0 &&
        status.type != platform::FileType::kRegular) {
      return RunStatus::Refused(name, "not a regular file");
    }
    return RunStatus::GoOn();
  }
  std::string line;
  while (true) {
    bool gotLine = false;
    const uint16_t rc = in.ReadLine(&line, &gotLine);
    if (rc != 0) return RunStatus::FileError(rc, name);
    if (!gotLine) break;
    const uint16_t wrc = out.WriteLine(line);
    if (wrc != 0) return RunStatus::FileError(wrc, kWorkFileName);
  }
  return RunStatus::Unguarded(in.Close(), name);
}

RunStatus BuildReport(RunContext& ctx, const EditionChanges& changes) {
  // The named work file is for the runs that read the report back, to
  // copy or post it; a report that goes nowhere (a dry run prints it from
  // memory) needs no file in the directory.
  const bool readBack =
      !ctx.options.dryRun && (!ctx.config.outputFile.empty() || ctx.config.sendMessage != 0);
  uint16_t rc = readBack ? ctx.workFile.Create() : ctx.workFile.CreateInMemory();
  if (rc == platform::kErrLockViolation) {
    return RunStatus::FileError(rc, kWorkFileName,
                                "another run in this directory has held it for a minute");
  }
  if (rc != 0) {
    ctx.console->WriteLine("Building Report ...  ERROR!");
    NoteFailure(ctx, kExitCannotCreate,
                "cannot create work file " + platform::FullPath(kWorkFileName) + ": " +
                    platform::ErrorReason(rc));
    return EndRun(ctx);
  }
  TextFileWriter file;
  file.Attach(ctx.workFile.handle());
  ctx.console->Write("Building Report ... ");

  ReportOut out(&file, kWorkFileName);
  WriteReportLines(&out, ctx, changes);
  if (out.status().isRefused()) {
    ctx.console->WriteLine(" ERROR!");
    NoteFailure(ctx, kExitNoInput,
                "cannot insert text file " + ShownPath(out.status().file()) + ": " +
                    out.status().note());
    return EndRun(ctx);
  }
  if (!out.status().goOn()) return out.status();

  rc = file.Close();
  if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
  ctx.console->WriteLine(" Finished.");
  return RunStatus::GoOn();
}

namespace {

// The work file's lines, each as its first 255 characters, into out (the
// output file or standard output). A failure to read the work file is the
// run's end (in *readStatus); a failure to write is answered.
uint16_t CopyWorkLines(TextFileReader& work, TextFileWriter& out, RunStatus* readStatus) {
  std::string line;
  for (;;) {
    bool gotLine = false;
    uint16_t code = work.ReadLine(&line, &gotLine);
    if (code != 0) {
      *readStatus = RunStatus::FileError(code, kWorkFileName);
      return code;
    }
    if (!gotLine) break;
    code = out.WriteLine(line);
    if (code != 0) return code;
  }
  return out.Close();
}

// Copies the work file's lines to the output file through the one routine
// that writes a user's file (common/replace_file): the old report stays
// whole until the new one is, and the file keeps its kind, links, owner and
// mode. A copy that fails, refused or cut short, is the copy's failure
// alone (its reason in *failure, for standard error): the run goes on to
// the posting. Only a failed read of the work file ends the run.
RunStatus WriteOutputCopy(TextFileReader& work, const std::string& name, std::string* failure) {
  failure->clear();
  RunStatus readStatus = RunStatus::GoOn();
  const ReplaceOutcome outcome = WriteFileReplacing(name, [&](platform::Handle out) -> uint16_t {
    TextFileWriter writer;
    writer.Attach(out);
    return CopyWorkLines(work, writer, &readStatus);
  });
  if (!readStatus.goOn()) return readStatus;
  if (outcome.error == 0 && outcome.started) return RunStatus::GoOn();
  std::string reason = outcome.reason;
  if (reason.empty()) {
    reason = outcome.error != 0 ? platform::ErrorReason(outcome.error) : "not written";
  }
  if (outcome.written) {
    reason += "; the new report is in place but may not survive a power loss";
  } else if (outcome.partial) {
    reason += "; the report was written in place and may be incomplete";
  }
  *failure = reason;
  return RunStatus::GoOn();
}

// Whether a names the file b is or would be: the same file on disk, or the
// same name in the same directory (names compare without case).
bool Names(const std::string& a, const std::string& b) {
  return platform::SameFile(a, b) ||
         UpperText(platform::FullPath(ShownPath(a))) == UpperText(platform::FullPath(ShownPath(b)));
}

// The files of the run itself, which the copy would overwrite.
const char* OwnFileKind(const RunContext& ctx, const std::string& name) {
  if (Names(name, kWorkFileName)) return "the work file";
  // A serial file left in the directory is still read once.
  if (Names(name, kSerialFileName) || Names(name, kReportedFileName) ||
      Names(name, ctx.state.serialFile) || Names(name, ctx.state.reportedFile)) {
    return "a state file";
  }
  return nullptr;
}

// The finished report from its start, read through the run's work file.
uint16_t ReadWorkFile(RunContext& ctx, TextFileReader* work) {
  const uint16_t rc = ctx.workFile.Rewind();
  if (rc == 0) work->Attach(ctx.workFile.handle());
  return rc;
}

RunStatus ReopenFailed(RunContext& ctx, uint16_t rc) {
  ctx.console->WriteLine("Error re-opening temporary file.");
  NoteFailure(ctx, kExitIoError,
              "cannot reopen work file " + platform::FullPath(kWorkFileName) + ": " +
                  platform::ErrorReason(rc));
  return EndRun(ctx);
}

}  // namespace

RunStatus CopyReport(RunContext& ctx) {
  platform::Console& console = *ctx.console;
  TextFileReader work;
  if (const uint16_t rc = ReadWorkFile(ctx, &work); rc != 0) return ReopenFailed(ctx, rc);
  const std::string& name = ctx.config.outputFile;
  const std::string shown = ShownPath(name);
  console.Write("Creating " + shown + " (Report File) ...");
  // The run's own files are never the output file: the copy would replace
  // the report it is made from, or what the runs share.
  std::string failure;
  if (const char* kind = OwnFileKind(ctx, name)) {
    failure = std::string("it is ") + kind + " of tarvo";
  } else {
    const RunStatus status = WriteOutputCopy(work, name, &failure);
    if (!status.goOn()) {
      // The work file could not be read back: the run ends, its line closed.
      console.WriteLine(" ERROR!");
      return status;
    }
  }
  console.WriteLine(!failure.empty() ? " ERROR!" : " Finished!");
  if (!failure.empty()) {
    NoteFailure(ctx, kExitCannotCreate, "cannot create report file " + shown + ": " + failure);
  }
  return RunStatus::Unguarded(work.Close(), kWorkFileName);
}

RunStatus PrintReport(RunContext& ctx) {
  TextFileReader work;
  if (const uint16_t rc = ReadWorkFile(ctx, &work); rc != 0) return ReopenFailed(ctx, rc);
  TextFileWriter out;
  out.Attach(platform::kStandardOutput);
  RunStatus readStatus = RunStatus::GoOn();
  const uint16_t rc = CopyWorkLines(work, out, &readStatus);
  if (!readStatus.goOn()) return readStatus;
  if (rc != 0) return RunStatus::FileError(rc, "standard output");
  return RunStatus::Unguarded(work.Close(), kWorkFileName);
}

}  // namespace tarvo
