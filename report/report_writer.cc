#include "report/report_writer.h"

#include <functional>
#include <vector>

#include "common/text.h"

namespace tarvo {
namespace {

const char kNodeHeading[] = "    Node    BBS Name                       SysOp Name";
const char kNodeRule[] =
    "    ----    ------------------------------ ------------------------------";
const char kCopyright[] = "Copyright (c) the Tarvo developers.";

std::string RightAligned(int value, size_t width) {
  std::string s = std::to_string(value);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string EntryLine(const NodeEntry& e) {
  return "    " + FitWidth(e.node.str(), 6) + "  " + FitWidth(e.bbsName.str(), 30) + " " +
         FitWidth(e.sysopName.str(), 30);
}

bool Contains(const NodeTable& table, std::string_view node) {
  for (int i = 1; i <= table.count(); ++i) {
    if (table.At(i).node.view() == node) return true;
  }
  return false;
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

}  // namespace

RunStatus InsertTextFile(TextFileWriter& out, const std::string& name) {
  if (name.empty()) return RunStatus::GoOn();
  TextFileReader in;
  if (in.Open(name) != 0) return RunStatus::GoOn();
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

RunStatus BuildReport(RunContext& ctx) {
  const ConfigRecord& cfg = ctx.config;
  TextFileWriter file;
  uint16_t rc = file.Create(kWorkFileName);
  if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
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

  const Section newSection{Ruler("-[ NEW NODES ]"), kNodeHeading, kNodeRule, 2,
                           "Total number of NEW nodes     : ", &cfg.newNodesFile};
  SectionWriter added(&out, newSection);
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    if (!Contains(oldTable, n.node.view())) added.Add(EntryLine(n));
  }
  added.Close();

  const Section deletedSection{Ruler("-[ DELETED NODES ]"), kNodeHeading, kNodeRule, 1,
                               "Total number of deleted nodes : ", &cfg.deletedNodesFile};
  SectionWriter deleted(&out, deletedSection);
  for (int i = 1; i <= oldTable.count(); ++i) {
    const NodeEntry& o = oldTable.At(i);
    if (!Contains(newTable, o.node.view())) deleted.Add(EntryLine(o));
  }
  deleted.Close();

  const Section downSection{Ruler("-[ DOWN NODES ]"), kNodeHeading, kNodeRule, 2,
                            "Total number of down nodes    : ", &cfg.downNodesFile};
  SectionWriter down(&out, downSection);
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    if (n.keyword.view() == "Down") down.Add(EntryLine(n));
  }
  down.Close();

  const Section changedSection{Ruler("-[ CHANGED NODES (changed fields listed) ]"),
                               "    Node    Changes", "    ----    " + std::string(61, '-'), 1,
                               "Total number of changed nodes : ", &cfg.changedNodesFile};
  SectionWriter changed(&out, changedSection);
  for (int i = 1; i <= newTable.count(); ++i) {
    const NodeEntry& n = newTable.At(i);
    for (int j = 1; j <= oldTable.count(); ++j) {
      const NodeEntry& o = oldTable.At(j);
      if (o.node.view() != n.node.view()) continue;
      std::string changeLine = FitWidth(n.node.str(), 6) + "  ";
      bool differs = false;
      const auto compare = [&](std::string_view nv, std::string_view ov) {
        if (nv == ov) return;
        changeLine.append(nv);
        changeLine.push_back(' ');
        differs = true;
      };
      compare(n.keyword.view(), o.keyword.view());
      compare(n.bbsName.view(), o.bbsName.view());
      compare(n.location.view(), o.location.view());
      compare(n.sysopName.view(), o.sysopName.view());
      compare(n.phone.view(), o.phone.view());
      compare(n.speed.view(), o.speed.view());
      compare(n.flags.view(), o.flags.view());
      if (differs) changed.Add("    " + Cut255(changeLine));
    }
  }
  changed.Close();

  if (added.count() == 0 && deleted.count() == 0 && changed.count() == 0) {
    out.Line("There were no changes to report in the nodelist for NET " + ctx.netText + "!");
    out.Empty(2);
  }
  out.Line(Ruler("-[ TOTAL NODES FOR NET " + ctx.netText + " ]"));
  out.Empty(1);
  out.Line("Last nodelist (" + UpperText(FileNamePart(ctx.oldNodelistName)) +
           ") : " + RightAligned(oldTable.count(), 3));
  out.Line("This nodelist (" + UpperText(FileNamePart(ctx.newNodelistName)) +
           ") : " + RightAligned(newTable.count(), 3));
  out.Empty(1);
  out.Insert(cfg.bottomFile);
  out.Empty(2);
  out.Line(std::string("This report was automatically generated by Tarvo ") + kVersion + ".");
  out.Line(kCopyright);
  out.Empty(1);
  if (!out.status().goOn()) return out.status();

  rc = file.Close();
  if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
  ctx.console->WriteLine(" Finished.");
  return RunStatus::GoOn();
}

RunStatus CopyReport(RunContext& ctx) {
  platform::Console& console = *ctx.console;
  TextFileReader work;
  if (work.Open(kWorkFileName) != 0) {
    console.WriteLine("Error re-opening temporary file.");
    return EndRun(ctx);
  }
  const std::string& name = ctx.config.outputFile;
  console.Write("Creating " + UpperText(name) + " (Report File) ...");
  TextFileWriter out;
  if (out.Create(name) != 0) {
    console.WriteLine(" ERROR!");
  } else {
    std::string line;
    while (true) {
      bool gotLine = false;
      uint16_t rc = work.ReadLine(&line, &gotLine);
      if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
      if (!gotLine) break;
      rc = out.WriteLine(line);
      if (rc != 0) return RunStatus::FileError(rc, name);
    }
    const uint16_t rc = out.Close();
    if (rc != 0) return RunStatus::FileError(rc, name);
    console.WriteLine(" Finished!");
  }
  return RunStatus::Unguarded(work.Close(), kWorkFileName);
}

}  // namespace tarvo
