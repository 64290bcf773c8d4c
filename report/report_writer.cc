/*
 * Compares two node tables, builds a text report of the differences in a work file, then copies
 * that report to the configured output file. BuildReport indexes both tables by node, passes new,
 * deleted, down and changed entries to section writers, and sends their lines through one shared
 * output object that remembers the first failure. CopyReport reopens the work file by name and
 * streams it line by line into the output, so it must run after BuildReport has written and closed
 * that file. Failures to continue travel back as a RunStatus, while an output file that could not
 * be started only prints an error.
 */
#include "report/report_writer.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/replace_file.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {
namespace {

const char kNodeHeading[] = "    Node    BBS Name                       SysOp Name";
const char kNodeRule[] =
    "    ----    ------------------------------ ------------------------------";

// Pads on the left and never cuts: with width 3, 7 becomes two spaces and "7", while 1234 comes
// back whole.
std::string RightAligned(int value, size_t width) {
  std::string s = std::to_string(value);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// The widths must match kNodeHeading and kNodeRule: 4 spaces, 6 for the node and 2 more put the
// BBS name at offset 12, where its heading starts.
std::string EntryLine(const NodeEntry& e) {
  return "    " + FitWidth(e.node.str(), 6) + "  " + FitWidth(e.bbsName.str(), 30) + " " +
         FitWidth(e.sysopName.str(), 30);
}

// A table's entries ordered by node text, equal nodes in table order.
// Looking nodes up here gives what a scan of the whole table would, in far
// less time on big nets.
class NodeIndex {
 public:
  // Table positions run from 1 to count(), and the stored index keeps that numbering so it can be
  // passed straight back to At().
  explicit NodeIndex(const NodeTable& table) {
    keys_.reserve(static_cast<size_t>(table.count()));
    for (int i = 1; i <= table.count(); ++i) keys_.push_back({Key(table.At(i).node), i});
    std::sort(keys_.begin(), keys_.end());
  }

  // The default comparison goes by member order, so key must stay ahead of index: sorting then
  // groups equal nodes and leaves each group in table order.
  struct Entry {
    uint64_t key;
    int index;
    auto operator<=>(const Entry&) const = default;
  };

  // The entries with this node, in table order.
  std::span<const Entry> Find(const ShortString<5>& node) const {
    const uint64_t key = Key(node);
    // Index 0 is below every real table index, so this lands on the first entry of the group, or
    // where it would be. The walk that follows only passes over duplicates of one node. The
    // returned span points into keys_ and is valid only as long as this index.
    const auto first = std::lower_bound(keys_.begin(), keys_.end(), Entry{key, 0});
    auto last = first;
    while (last != keys_.end() && last->key == key) ++last;
    return std::span<const Entry>(first, last);
  }
  bool Contains(const ShortString<5>& node) const { return !Find(node).empty(); }

 private:
  // The length and the characters of a node text in one number: equal
  // texts give equal keys, different texts different ones.
  static uint64_t Key(const ShortString<5>& node) {
    // Starting from the length keeps texts of different length apart. "12" gives 2, then 0x0231,
    // then 0x023132. Five characters and the length take 48 bits, so nothing is shifted out of the
    // 64; a longer node type would need this checked again.
    uint64_t key = node.length;
    for (size_t i = 0; i < node.length; ++i) {
      key = key << 8 | static_cast<uint8_t>(node.chars[i]);
    }
    return key;
  }

  std::vector<Entry> keys_;
};

// Writes the work file line by line; the first failure sticks and ends the run.
class ReportOut {
 public:
  ReportOut(TextFileWriter* file, std::string name) : file_(file), name_(std::move(name)) {}
  // After a failure this does nothing, so callers can write a whole report without checking each
  // line and look at status() once at the end.
  void Line(std::string_view text) {
    if (status_.goOn()) status_ = RunStatus::Unguarded(file_->WriteLine(text), name_);
  }
  void Empty(int count) {
    for (int i = 0; i < count; ++i) Line("");
  }
  // The named file is not even opened once an earlier step has failed. An empty name leaves the
  // status as it was.
  void Insert(const std::string& name) {
    if (status_.goOn()) status_ = InsertTextFile(*file_, name);
  }
  const RunStatus& status() const { return status_; }

 private:
  // Borrowed, not owned: the caller closes the file after the last line.
  TextFileWriter* file_;
  std::string name_;
  RunStatus status_ = RunStatus::GoOn();
};

// Describes the fixed parts of one section. The heading, total text and inserted file name are
// plain pointers, so what they point to must outlive the section's writer.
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
  // Must be called once, after the last Add; nothing does it on destruction. A section without
  // lines prints nothing at all: no ruler, no zero total and no inserted file.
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
  // Held by reference, so the Section has to be a named object that outlives the writer, not a
  // temporary.
  const Section& section_;
  int count_ = 0;  // 16-bit counters: the tables hold far fewer lines
};

// Fills the title up to 76 columns: "-[ NEW NODES ]" has 14 characters and gets 62 dashes. The
// title must not be longer than 76, because the subtraction is unsigned and would wrap to a huge
// count.
std::string Ruler(const std::string& title) {
  return title + std::string(76 - title.size(), '-');
}

}  // namespace

// An empty name, or a regular file that cannot be opened, counts as nothing to insert and the run
// goes on. Once the file is open, a read error does end it.
RunStatus InsertTextFile(TextFileWriter& out, const std::string& name) {
  if (name.empty()) return RunStatus::GoOn();
  TextFileReader in;
  if (in.Open(name) != 0) {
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
    // A write failure is reported against the work file, a read failure against the inserted one,
    // so the message names the file at fault.
    if (wrc != 0) return RunStatus::FileError(wrc, kWorkFileName);
  }
  return RunStatus::Unguarded(in.Close(), name);
}

RunStatus BuildReport(RunContext& ctx) {
  const ConfigRecord& cfg = ctx.config;
  uint16_t rc = ctx.workFile.Create();
  // A lock violation gets its own note, so the user learns that another run is holding the work
  // file.
  if (rc == platform::kErrLockViolation) {
    return RunStatus::FileError(rc, kWorkFileName,
                                "another run in this directory has held it for a minute");
  }
  if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
  TextFileWriter file;
  file.Attach(ctx.workFile.handle());
  ctx.console->Write("Building Report ... ");

  ReportOut out(&file, kWorkFileName);
  if (!cfg.description.empty()) out.Line(CenterLine(cfg.description));
  out.Line(CenterLine("Zone #" + ctx.zoneText + "  Net #" + ctx.netText));
  out.Line(CenterLine("Network Changes Report for " + TodayText()));
  out.Empty(2);
  out.Insert(cfg.topFile);
  out.Empty(1);

  const NodeTable& newTable = ctx.newTable;
  const NodeTable& oldTable = ctx.oldTable;
  // Both indexes are built once, before the sections, and refer to entries by position, so the
  // tables must not change while the report is being built.
  const NodeIndex newIndex(newTable);
  const NodeIndex oldIndex(oldTable);

  const Section newSection{Ruler("-[ NEW NODES ]"), kNodeHeading, kNodeRule, 2,
                           "Total number of NEW nodes     : ", &cfg.newNodesFile};
  SectionWriter added(&out, newSection);
  // Walking the table rather than the index keeps the lines in nodelist order. A node listed twice
  // in the new table and absent from the old gives two lines and counts as two.
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    if (!oldIndex.Contains(n.node)) added.Add(EntryLine(n));
  }
  added.Close();

  const Section deletedSection{Ruler("-[ DELETED NODES ]"), kNodeHeading, kNodeRule, 1,
                               "Total number of deleted nodes : ", &cfg.deletedNodesFile};
  SectionWriter deleted(&out, deletedSection);
  for (int i = 1; i <= oldTable.count(); ++i) {
    const NodeEntry& o = oldTable.At(i);
    if (!newIndex.Contains(o.node)) deleted.Add(EntryLine(o));
  }
  deleted.Close();

  const Section downSection{Ruler("-[ DOWN NODES ]"), kNodeHeading, kNodeRule, 2,
                            "Total number of down nodes    : ", &cfg.downNodesFile};
  SectionWriter down(&out, downSection);
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    // Lists every entry now marked "Down", whether or not it was so in the old table. The match is
    // exact, including case.
    if (n.keyword.view() == "Down") down.Add(EntryLine(n));
  }
  down.Close();

  const Section changedSection{Ruler("-[ CHANGED NODES (changed fields listed) ]"),
                               "    Node    Changes", "    ----    " + std::string(61, '-'), 1,
                               "Total number of changed nodes : ", &cfg.changedNodesFile};
  SectionWriter changed(&out, changedSection);
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    // A node missing from the old table has no matches here and so appears only as new. With
    // duplicates each old entry is compared in turn: one new entry that differs from two old ones
    // gives two lines and adds 2 to the total.
    for (const NodeIndex::Entry& same : oldIndex.Find(n.node)) {
      const NodeEntry& o = oldTable.At(same.index);
      const std::pair<std::string_view, std::string_view> fields[] = {
          {n.keyword.view(), o.keyword.view()},     {n.bbsName.view(), o.bbsName.view()},
          {n.location.view(), o.location.view()},   {n.sysopName.view(), o.sysopName.view()},
          {n.phone.view(), o.phone.view()},         {n.speed.view(), o.speed.view()},
          {n.flags.view(), o.flags.view()}};
      if (std::all_of(std::begin(fields), std::end(fields),
                      [](const auto& f) { return f.first == f.second; })) {
        continue;
      }
      // The node, then each field of the new entry that differs.
      std::string changeLine = FitWidth(n.node.str(), 6) + "  ";
      for (const auto& [newField, oldField] : fields) {
        if (newField == oldField) continue;
        changeLine.append(newField);
        changeLine.push_back(' ');
      }
      // The indent is added after the cut, so it does not use up any of the room for the changes.
      changed.Add("    " + Cut255(changeLine));
    }
  }
  changed.Close();

  // Down nodes are left out of this test, since they show a present state and not a change: the
  // message can follow a filled down section.
  if (added.count() == 0 && deleted.count() == 0 && changed.count() == 0) {
    out.Line("There were no changes to report in the nodelist for NET " + ctx.netText + "!");
    out.Empty(2);
  }
  out.Line(Ruler("-[ TOTAL NODES FOR NET " + ctx.netText + " ]"));
  out.Empty(1);
  out.Line("Last nodelist (" + UpperText(FileNamePart(ctx.oldEdition.name)) +
           ") : " + RightAligned(oldTable.count(), 3));
  out.Line("This nodelist (" + UpperText(FileNamePart(ctx.newEdition.name)) +
           ") : " + RightAligned(newTable.count(), 3));
  out.Empty(1);
  out.Insert(cfg.bottomFile);
  out.Empty(2);
  out.Line(std::string("This report was automatically generated by Tarvo ") + kVersion + ".");
  out.Line(kSignatureCopyright);
  out.Empty(1);
  // Refusals are picked out before the general check, because they are explained here and end the
  // run through EndRun instead of being returned as they are.
  if (out.status().isRefused()) {
    ctx.console->WriteLine(" ERROR!");
    ctx.Explain(out.status().error(), out.status().file(), out.status().note());
    return EndRun(ctx);
  }
  if (!out.status().goOn()) return out.status();

  // Closing can still report a failed write, so "Finished" is printed only after it succeeds.
  rc = file.Close();
  if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
  ctx.console->WriteLine(" Finished.");
  return RunStatus::GoOn();
}

namespace {

// Copies the work file's lines to the output file through the one routine
// that writes a user's file (common/replace_file): the old report stays
// whole until the new one is, and the file keeps its kind, links, owner and
// mode. A file refused before anything was written is a failed creation
// (answered true in *notCreated, with the reason for standard error).
RunStatus WriteOutputCopy(RunContext& ctx, TextFileReader& work, const std::string& name,
                          bool* notCreated) {
  *notCreated = true;
  // The callback can return only an error code. Keeping the read failure here lets it be reported
  // against the work file instead of the output file.
  RunStatus readStatus = RunStatus::GoOn();
  const ReplaceOutcome outcome = WriteFileReplacing(name, [&](platform::Handle out) -> uint16_t {
    TextFileWriter writer;
    writer.Attach(out);
    std::string line;
    for (;;) {
      bool gotLine = false;
      uint16_t code = work.ReadLine(&line, &gotLine);
      if (code != 0) {
        readStatus = RunStatus::FileError(code, kWorkFileName);
        return code;
      }
      if (!gotLine) break;
      code = writer.WriteLine(line);
      if (code != 0) return code;
    }
    return writer.Close();
  });
  // Nothing was written, so the run continues: *notCreated stays true and the caller prints the
  // error. An explanation is given only when there is an error code.
  if (!outcome.started) {
    if (outcome.error != 0) ctx.Explain(outcome.error, name, outcome.reason);
    return RunStatus::GoOn();
  }
  *notCreated = false;
  // Checked before outcome.error, which may carry the same read error without saying which file it
  // came from.
  if (!readStatus.goOn()) return readStatus;
  if (outcome.error == 0) return RunStatus::GoOn();
  if (outcome.written) {
    return RunStatus::FileError(outcome.error, name,
                                "the new report is in place but may not survive a power loss");
  }
  if (outcome.partial) {
    return RunStatus::FileError(outcome.error, name,
                                "the report was written in place and may be incomplete");
  }
  return RunStatus::FileError(outcome.error, name, outcome.reason);
}

}  // namespace

RunStatus CopyReport(RunContext& ctx) {
  platform::Console& console = *ctx.console;
  TextFileReader work;
  if (work.Open(kWorkFileName) != 0) {
    console.WriteLine("Error re-opening temporary file.");
    return EndRun(ctx);
  }
  const std::string& name = ctx.config.outputFile;
  console.Write("Creating " + UpperText(name) + " (Report File) ...");
  // The run's own files are never the output file: the copy would replace
  // the report it is made from.
  bool notCreated = platform::SameFile(name, kWorkFileName) ||
                    platform::SameFile(name, kSerialFileName);
  if (notCreated) {
    ctx.Explain(platform::kErrAccessDenied, name, "the run's own work or serial file");
  } else {
    // On success the flag may still be set, meaning the output was never started. A failure after
    // the start returns at once, without finishing the console line.
    const RunStatus status = WriteOutputCopy(ctx, work, name, &notCreated);
    if (!status.goOn()) return status;
  }
  console.WriteLine(notCreated ? " ERROR!" : " Finished!");
  return RunStatus::Unguarded(work.Close(), kWorkFileName);
}

}  // namespace tarvo
