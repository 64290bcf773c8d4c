#include "report/editions/select_nodelists.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "report/editions/edition.h"
#include "report/editions/edition_order.h"
#include "report/editions/edition_probe.h"
#include "report/editions/nodelist_crc.h"

namespace tarvo {
namespace {

// Nodediffs applied each to the last one's result, at most: a third of a
// year of weekly ones. Every one of them holds a few blocks while it is read.
constexpr int kMaxNodediffsInARow = 16;

constexpr size_t kNoCandidate = SIZE_MAX;

// How an edition is on disk. An edition that is there in several forms is
// read from the first of them: its text, else an archive, else a nodediff.
enum class Form { kText, kArchive, kNodediff };

// A file under one of the two names.
struct Candidate {
  std::string path;  // directory + name on disk
  std::string name;  // on disk
  int32_t time = 0;
  bool nodediffName = false;  // found under the nodediff name
  bool probed = false;
  ProbeResult probe;
  std::string reason;       // why it is not taken; empty while it may be
  bool needed = false;      // looked at for a nodediff's edition
  bool inProgress = false;  // its edition is being looked for
  std::shared_ptr<const EditionSource> edition;
};

struct Outcome {
  bool ok = false;
  uint16_t error = 0;  // a file could not be read: the run ends with it
  std::string file;
  bool tooDeep = false;  // more nodediffs in a row than are applied
  // Or the newest or second newest edition is damaged (the file and why):
  // passing over it would report an older pair, one reported before.
  std::string damaged;
  bool damagedOld = false;  // it would have been the old one
};

Outcome Good() {
  Outcome outcome;
  outcome.ok = true;
  return outcome;
}

// The last three characters of a name, the whole of a shorter one.
std::string LastThree(const std::string& name) {
  return name.size() > 3 ? name.substr(name.size() - 3) : name;
}

// The nodediff name beside a nodelist name: NODELIST gives NODEDIFF.
bool IsDecimal(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a first line names the CRC of its edition's text: two texts of
// such a line are copies of one edition.
bool NamesCrc(const std::string& firstLine) {
  uint16_t crc = 0;
  return EditionCrcOf(firstLine, &crc);
}

std::string NodediffBaseName(const std::string& baseName) {
  const std::string upper = UpperText(baseName);
  const size_t at = upper.rfind("LIST");
  if (at == std::string::npos) return "";
  return baseName.substr(0, at) + "DIFF" + baseName.substr(at + 4);
}

// How c's edition is on disk.
Form FormOf(const Candidate& c) {
  if (c.probe.kind == ProbeKind::kNodediff) return Form::kNodediff;
  return c.probe.archived ? Form::kArchive : Form::kText;
}

// The first line of the edition c is (for an unreadable file a key that
// matches no other).
std::string Key(const Candidate& c) {
  switch (c.probe.kind) {
    case ProbeKind::kEdition:
      return c.probe.firstLine;
    case ProbeKind::kNodediff:
      return c.probe.resultFirstLine;
    default:
      return "\n" + c.path;  // no line holds a line end
  }
}

// Whether an edition's extension is the day number its first line gives.
bool NamedByItsDay(const Candidate& c) {
  const std::string day = DayNumberOf(Key(c));
  return !day.empty() && LastThree(c.name) == day;
}

// The files found under the nodelist's name and under the nodediff's,
// newest first, each probed when first asked about; what the choice reads
// them as is Selection's.
class FoundFiles {
 public:
  explicit FoundFiles(const std::string& nodelistBase)
      : base(nodelistBase),
        directory(DirectoryPart(nodelistBase)),
        baseName(FileNamePart(nodelistBase)),
        nodediffBaseName(NodediffBaseName(baseName)) {
    List(base + ".*", false);
    if (!nodediffBaseName.empty()) {
      List(directory + nodediffBaseName + ".*", true);
      // A nodediff that cannot be opened at all is said to be passed over.
      std::vector<std::string> special;
      platform::ListSpecialNames(directory + nodediffBaseName + ".*", &special);
      for (const std::string& name : special) unopenable.push_back(directory + name);
    }
    order.resize(candidates.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Newest first; of equal time stamps the one found first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return candidates[a].time > candidates[b].time;
    });
  }

  // Of equal time stamps (files copied with a plain cp, unpacked from one
  // archive) the newer by its first line's date, else by its extension's
  // number, goes first; undecided, the one found first.
  void OrderTies();
  const ProbeResult& Probe(Candidate& c);
  // Whether c is an edition or a nodediff that may be taken; sets its
  // reason when it is neither.
  bool Usable(Candidate& c);
  // "Skipping ..." for each file not taken that would have counted: those
  // newer than secondTime, the old edition's (they would have replaced an
  // edition, whatever order the directory gave), and the ones a nodediff
  // would have changed.
  void WriteSkipped(platform::Console& console, int32_t secondTime) const;
  // How the tie between two files of this time stamp was decided: the
  // group's basis, unless these two are equal by it.
  TieBasis WhatToldApart(size_t winner, size_t loser, int32_t time) const;

  const std::string base;
  const std::string directory;
  const std::string baseName;
  const std::string nodediffBaseName;
  std::vector<Candidate> candidates;
  std::vector<std::string> unopenable;  // nodediff names of FIFOs, devices and the like
  std::vector<size_t> order;            // newest first
  Outcome failed;                       // the first file that could not be read
  std::vector<std::pair<int32_t, TieBasis>> tieBases;  // how each time stamp's ties went
  std::vector<TiedEdition> tiesOf;  // by candidate, for the ones of a tie

 private:
  void List(const std::string& pattern, bool nodediffName);
  TiedEdition TieOf(Candidate& c);
};

TiedEdition FoundFiles::TieOf(Candidate& c) {
  const ProbeResult& probe = Probe(c);
  const std::string& line =
      probe.kind == ProbeKind::kNodediff ? probe.resultFirstLine : probe.firstLine;
  return {ParseEditionDate(line), LastThree(c.name)};
}

void FoundFiles::OrderTies() {
  tiesOf.assign(candidates.size(), TiedEdition());
  for (size_t start = 0; start < order.size();) {
    const int32_t time = candidates[order[start]].time;
    size_t end = start + 1;
    while (end < order.size() && candidates[order[end]].time == time) ++end;
    if (end - start > 1) {
      std::vector<TiedEdition> ties;
      for (size_t k = start; k < end; ++k) {
        ties.push_back(TieOf(candidates[order[k]]));
        tiesOf[order[k]] = ties.back();
      }
      // One order for the whole group: a comparison of its own for each
      // pair could go round in a circle.
      const TieBasis basis = GroupBasis(ties);
      std::vector<size_t> rank(ties.size());
      for (size_t k = 0; k < rank.size(); ++k) rank[k] = k;
      if (basis != TieBasis::kUndecided) {
        std::stable_sort(rank.begin(), rank.end(), [&](size_t a, size_t b) {
          return TieRank(ties[a], basis) > TieRank(ties[b], basis);
        });
      }
      std::vector<size_t> group;
      for (size_t k : rank) group.push_back(order[start + k]);
      std::copy(group.begin(), group.end(), order.begin() + static_cast<std::ptrdiff_t>(start));
      tieBases.push_back({time, basis});
    }
    start = end;
  }
}

void FoundFiles::List(const std::string& pattern, bool nodediffName) {
  platform::DirSearch search;
  platform::DirEntry entry;
  const uint8_t mask = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                       platform::kAttrArchive;
  for (uint16_t rc = search.First(pattern, mask, &entry); rc == 0; rc = search.Next(&entry)) {
    // Time stamps are packed DOS date-times compared as signed numbers, so
    // an entry dated 2044 or later (and 0) never counts.
    const int32_t time = static_cast<int32_t>(entry.time);
    if (time <= 0) continue;
    Candidate c;
    c.path = directory + entry.name;
    c.name = entry.name;
    c.time = time;
    c.nodediffName = nodediffName;
    candidates.push_back(std::move(c));
  }
}

const ProbeResult& FoundFiles::Probe(Candidate& c) {
  if (!c.probed) {
    c.probe = ProbeFile(c.path, c.nodediffName ? nodediffBaseName : baseName);
    c.probed = true;
  }
  return c.probe;
}

bool FoundFiles::Usable(Candidate& c) {
  if (!c.reason.empty()) return false;
  switch (Probe(c).kind) {
    case ProbeKind::kSkipped:
      c.reason = c.probe.reason;
      return false;
    case ProbeKind::kUnreadable:  // an edition's is left to the reading step to report
      if (!c.nodediffName) return true;
      c.reason = c.probe.reason;
      return false;
    case ProbeKind::kFailed:
      if (failed.error == 0) {
        failed.error = c.probe.error;
        failed.file = c.path;
      }
      return false;
    case ProbeKind::kEdition:
      if (!c.nodediffName) return true;
      c.reason = "not a nodediff";
      return false;
    case ProbeKind::kNodediff:
      return true;
  }
  return false;
}

void FoundFiles::WriteSkipped(platform::Console& console, int32_t secondTime) const {
  // In the order of the names without case, each as it is on disk.
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Candidate& c : candidates) {
    if (!c.reason.empty() && (c.time > secondTime || c.needed)) {
      lines.push_back({UpperText(c.path), "Skipping " + ShownPath(c.path) + " (" + c.reason + ")"});
    }
  }
  for (const std::string& path : unopenable) {
    lines.push_back({UpperText(path), "Skipping " + ShownPath(path) + " (not a regular file)"});
  }
  std::sort(lines.begin(), lines.end());
  for (const auto& line : lines) console.WriteLine(line.second);
}

TieBasis FoundFiles::WhatToldApart(size_t winner, size_t loser, int32_t time) const {
  TieBasis basis = TieBasis::kUndecided;
  for (const auto& [groupTime, groupBasis] : tieBases) {
    if (groupTime == time) basis = groupBasis;
  }
  // What told these two apart: equal first lines leave it to the extension.
  const auto w = TieRank(tiesOf[winner], basis);
  const auto l = TieRank(tiesOf[loser], basis);
  if (w == l) {
    basis = TieBasis::kUndecided;
  } else if (basis == TieBasis::kFirstLine && std::get<0>(w) == std::get<0>(l) &&
             std::get<1>(w) == std::get<1>(l) && std::get<2>(w) == std::get<2>(l) &&
             std::get<3>(w) == std::get<3>(l)) {
    basis = TieBasis::kExtension;
  }
  return basis;
}

// "Same time stamp: ..." for the file taken as newer and the other.
std::string TieLine(TieBasis basis, const std::string& newer, const std::string& older) {
  std::string line = "Same time stamp: " + newer;
  switch (basis) {
    case TieBasis::kFirstLine:
      line += " is newer than " + older + " by its first line";
      break;
    case TieBasis::kExtension:
      line += " is newer than " + older + " by its extension";
      break;
    case TieBasis::kUndecided:
      line += " is taken as newer than " + older + " (found first)";
      break;
  }
  return line;
}

class Selection {
 public:
  explicit Selection(const std::string& base) : files_(base) {}

  // Finds the newest and the second newest edition.
  Outcome Choose();
  // "Skipping ..." for each file not taken that would have counted.
  void WriteSkipped(platform::Console& console) const {
    files_.WriteSkipped(console, chosen_.size() == 2 ? chosen_[1].time : 0);
  }
  // One line when a same time stamp was decided between the editions
  // taken, or between the old one and one passed over.
  void SayHowTiesWent(platform::Console& console) const;
  bool FoundAny() const { return !files_.candidates.empty(); }
  // The edition of this first line as it is best read from the files
  // found, into *edition (null when none is on disk).
  Outcome EditionOf(const std::string& firstLine, std::shared_ptr<const EditionSource>* edition);
  // When the newer of the two by time stamp is the older by the dates their
  // first lines give (a copy of an old one made later), the two change
  // places, with one line that says so.
  void OrderByDates(platform::Console& console);

  // The chosen editions, newest first: one, two or none.
  std::vector<std::shared_ptr<const EditionSource>> Chosen() const {
    std::vector<std::shared_ptr<const EditionSource>> editions;
    for (const Choice& choice : chosen_) {
      editions.push_back(files_.candidates[choice.candidate].edition);
    }
    return editions;
  }

 private:
  struct Choice {
    size_t candidate;  // read from this one
    int32_t time;      // of the newest file it is on disk as
    size_t listed;     // the file of that time stamp
  };

  // Whether candidate i is a copy of an edition kept under a name that is
  // no edition's (tqwnet.bak): a text whose first line names its CRC and
  // whose extension is not a number. It counts as the edition it is a
  // copy of, read from the name made of its day number where that is on
  // disk. When no other edition is there, the copies are compared with
  // each other, as they always were.
  bool IsCopy(size_t i) const;
  bool AlreadyChosen(size_t i, const std::string& key) const;
  // The candidate an edition of this first line is best read from, other
  // than skip, or kNoCandidate.
  size_t BestProvider(const std::string& key, size_t skip);
  std::string EditionName(const Candidate& c) const;
  // Makes the edition of candidate i, with the editions its nodediffs
  // change (whether they are whole shows as they are read). Not ok: some
  // candidate got its reason not to be taken.
  Outcome Resolve(size_t i, int depth);

  FoundFiles files_;
  std::vector<Choice> chosen_;
  bool textCopiesOnce_ = true;  // two texts of one first line count once
};

bool Selection::IsCopy(size_t i) const {
  const Candidate& c = files_.candidates[i];
  return textCopiesOnce_ && FormOf(c) == Form::kText && NamesCrc(Key(c)) &&
         !IsDecimal(LastThree(c.name));
}

bool Selection::AlreadyChosen(size_t i, const std::string& key) const {
  // Two text files are two editions whatever they hold, as they always
  // were, unless one is a copy (IsCopy) of the other.
  const bool text = FormOf(files_.candidates[i]) == Form::kText;
  for (const Choice& choice : chosen_) {
    if (Key(files_.candidates[choice.candidate]) == key &&
        (!text || choice.candidate == i || IsCopy(i) || IsCopy(choice.candidate))) {
      return true;
    }
  }
  return false;
}

size_t Selection::BestProvider(const std::string& key, size_t skip) {
  size_t best = kNoCandidate;
  for (size_t i : files_.order) {
    Candidate& c = files_.candidates[i];
    if (i == skip || c.inProgress || !files_.Usable(c) || Key(c) != key) continue;
    // Newest first, so the first of a form is its newest; of two texts
    // the one whose extension is its day number.
    if (best == kNoCandidate || FormOf(c) < FormOf(files_.candidates[best]) ||
        (FormOf(c) == Form::kText && FormOf(files_.candidates[best]) == Form::kText &&
         NamedByItsDay(c) && !NamedByItsDay(files_.candidates[best]))) {
      best = i;
    }
  }
  return best;
}

Outcome Selection::EditionOf(const std::string& firstLine,
                             std::shared_ptr<const EditionSource>* edition) {
  edition->reset();
  while (true) {
    const size_t from = BestProvider(firstLine, kNoCandidate);
    if (files_.failed.error != 0) return files_.failed;
    if (from == kNoCandidate) return Good();
    const Outcome outcome = Resolve(from, 0);
    if (outcome.error != 0) return outcome;
    if (outcome.ok) {
      *edition = files_.candidates[from].edition;
      return Good();
    }
    // That one had a reason not to be taken; the next best is looked at.
    for (Candidate& c : files_.candidates) c.edition.reset();
  }
}

void Selection::OrderByDates(platform::Console& console) {
  if (chosen_.size() != 2) return;
  const auto dateOf = [&](const Choice& choice) {
    return ParseEditionDate(Key(files_.candidates[choice.candidate]));
  };
  const std::optional<EditionDate> newer = dateOf(chosen_[0]);
  const std::optional<EditionDate> older = dateOf(chosen_[1]);
  if (!newer || !older ||
      std::make_tuple(newer->year, newer->month, newer->day) >=
          std::make_tuple(older->year, older->month, older->day)) {
    return;
  }
  const Candidate& listed = files_.candidates[chosen_[0].listed];
  const std::string day = DayNumberOf(Key(files_.candidates[chosen_[0].candidate]));
  const std::string which =
      !day.empty() ? "day " + day
                   : std::to_string(newer->year) + "-" + PadLeft(std::to_string(newer->month), '0', 2) +
                         "-" + PadLeft(std::to_string(newer->day), '0', 2);
  console.WriteLine(ShownPath(listed.path) + " is the edition of " + which +
                    ": the editions are ordered by their dates");
  std::swap(chosen_[0], chosen_[1]);
}

std::string Selection::EditionName(const Candidate& c) const {
  std::string extension;
  switch (FormOf(c)) {
    case Form::kText:
      extension = LastThree(c.name);
      break;
    case Form::kArchive: {
      // The member's extension (NODELIST.351), or the day number of the
      // edition (a gzip file keeps no name).
      const std::string member = FileNamePart(c.probe.member);
      const size_t dot = member.rfind('.');
      if (dot != std::string::npos && member.size() - dot == 4) extension = member.substr(dot + 1);
      if (extension.empty()) extension = DayNumberOf(c.probe.firstLine);
      if (extension.empty()) extension = LastThree(c.name);
      break;
    }
    case Form::kNodediff:
      extension = DayNumberOf(c.probe.resultFirstLine);
      if (extension.empty()) extension = LastThree(c.name);
      break;
  }
  return CutToMaxString(files_.base + "." + extension);
}

Outcome Selection::Resolve(size_t i, int depth) {
  Candidate& c = files_.candidates[i];
  const Form form = FormOf(c);
  if (c.edition != nullptr) return Good();
  auto edition = std::make_shared<EditionSource>();
  edition->name = EditionName(c);
  // A text edition is read under the name made of its extension.
  edition->file = form == Form::kText ? edition->name : c.path;
  edition->archived = c.probe.archived;
  edition->member = c.probe.member;
  edition->firstLine = form == Form::kNodediff ? c.probe.resultFirstLine : c.probe.firstLine;
  if (form == Form::kNodediff) {
    Outcome found;
    if (depth >= kMaxNodediffsInARow) {
      found.tooDeep = true;
      return found;
    }
    c.inProgress = true;
    size_t base = kNoCandidate;
    while (!found.ok && found.error == 0 && !found.tooDeep &&
           (base = BestProvider(c.probe.firstLine, i)) != kNoCandidate) {
      files_.candidates[base].needed = true;
      found = Resolve(base, depth + 1);
    }
    c.inProgress = false;
    if (found.error != 0) return found;
    // The nodediff on top of a line too long is the one not taken; the
    // line under it may be.
    if (found.tooDeep && depth > 0) return found;
    if (found.tooDeep) {
      c.reason = "too many nodediffs in a row";
      return Outcome();
    }
    if (!found.ok) {
      c.reason = "nodediff for an edition not on disk";
      return Outcome();
    }
    edition->base = files_.candidates[base].edition;
  }
  c.edition = std::move(edition);
  return Good();
}

Outcome Selection::Choose() {
  files_.OrderTies();
  while (true) {
    chosen_.clear();
    bool again = false;
    for (size_t i : files_.order) {
      Candidate& c = files_.candidates[i];
      if (!files_.Usable(c)) {
        if (files_.failed.error != 0) return files_.failed;
        if (c.probe.damaged) {
          Outcome outcome;
          outcome.file = c.path;
          outcome.damaged = c.reason;
          outcome.damagedOld = !chosen_.empty();
          return outcome;
        }
        continue;
      }
      const std::string key = Key(c);
      if (AlreadyChosen(i, key)) continue;
      // A copy is read from the edition's own name where that is there too.
      const size_t from =
          FormOf(c) == Form::kText && !IsCopy(i) ? i : BestProvider(key, kNoCandidate);
      // A file that could not be read may have been the one to read.
      if (files_.failed.error != 0) return files_.failed;
      const Outcome outcome = Resolve(from, 0);
      if (files_.failed.error != 0) return files_.failed;
      if (outcome.error != 0) return outcome;
      if (!outcome.ok) {
        again = true;
        break;
      }
      chosen_.push_back({from, c.time, i});
      if (chosen_.size() == 2) break;
    }
    if (!again && chosen_.size() < 2 && textCopiesOnce_) {
      textCopiesOnce_ = false;
      again = true;
    }
    if (!again) return Good();
    // Something turned out unusable: what was made on it goes, and the
    // choice starts over without it.
    for (Candidate& c : files_.candidates) c.edition.reset();
  }
}

void Selection::SayHowTiesWent(platform::Console& console) const {
  if (chosen_.size() != 2) return;
  const size_t second = chosen_[1].listed;
  size_t winner = chosen_[0].listed;
  size_t loser = second;
  if (chosen_[0].time != chosen_[1].time) {
    // The old edition and the first one of its time stamp after it that
    // is another edition.
    winner = second;
    loser = kNoCandidate;
    bool after = false;
    for (size_t i : files_.order) {
      const Candidate& c = files_.candidates[i];
      if (i == second) {
        after = true;
      } else if (after && c.time == files_.candidates[second].time && c.reason.empty() &&
                 Key(c) != Key(files_.candidates[second])) {
        loser = i;
        break;
      }
    }
    if (loser == kNoCandidate) return;
  }
  const TieBasis basis = files_.WhatToldApart(winner, loser, files_.candidates[second].time);
  console.WriteLine(TieLine(basis, ShownPath(files_.candidates[winner].path),
                            ShownPath(files_.candidates[loser].path)));
}

// An edition named on the command line: a text file, an archive that holds
// one (its member then names it in the report), or a nodediff (below). A
// file the choice of editions would skip (a damaged archive, one of a kind
// not read, a file that is no nodelist) is refused: its bytes read as a
// text would give a report with every node of the net deleted. One that
// does not open is left to the reading, which says so.
RunStatus GivenEdition(RunContext& ctx, const std::string& path, const char* which,
                       EditionSource* edition, ProbeResult* probe) {
  *edition = PlainEdition(path);
  *probe = ProbeFile(path, FileNamePart(ctx.config.nodelistPath));
  if (probe->kind == ProbeKind::kFailed) return RunStatus::FileError(probe->error, path);
  if (probe->kind == ProbeKind::kSkipped) {
    ctx.console->WriteLine("Not a nodelist edition: " + ShownPath(path) + " (" + probe->reason +
                           ")");
    NoteFailure(ctx, kExitData,
                std::string("cannot read ") + which + " nodelist edition " + ShownPath(path) +
                    ": " + probe->reason);
    return EndRun(ctx);
  }
  if (probe->archived) {
    edition->archived = true;
    edition->member = probe->member;
    edition->firstLine = probe->firstLine;
    edition->name = DirectoryPart(path) + FileNamePart(probe->member);
  }
  return RunStatus::GoOn();
}

// A nodediff named on the command line makes its edition from the one its
// first line names: other (the edition named beside it) when that is the
// one, else the one found under nodelistPath. The result is named as an
// edition found there would be.
RunStatus GivenNodediff(RunContext& ctx, const ProbeResult& probe, const EditionSource* other,
                        const std::string& otherFirstLine, EditionSource* edition) {
  const std::string& base = ctx.config.nodelistPath;
  std::shared_ptr<const EditionSource> changed;
  if (other != nullptr && otherFirstLine == probe.firstLine) {
    changed = std::make_shared<EditionSource>(*other);
  } else {
    Selection selection(base);
    const Outcome outcome = selection.EditionOf(probe.firstLine, &changed);
    if (outcome.error != 0) return RunStatus::FileError(outcome.error, outcome.file);
  }
  if (changed == nullptr) {
    const std::string day = DayNumberOf(probe.firstLine);
    const std::string line =
        ShownPath(edition->file) + " is a nodediff for " +
        (day.empty() ? std::string("an edition") : "the edition of day " + day) +
        ", which is not on disk";
    ctx.console->WriteLine(line);
    NoteFailure(ctx, kExitData, line);
    return EndRun(ctx);
  }
  edition->base = std::move(changed);
  std::string day = DayNumberOf(probe.resultFirstLine);
  if (day.empty()) day = LastThree(FileNamePart(edition->file));
  edition->name = CutToMaxString(base + "." + day);
  return RunStatus::GoOn();
}

}  // namespace

RunStatus SelectNodelists(RunContext& ctx) {
  const std::string& base = ctx.config.nodelistPath;
  Selection selection(base);
  const Outcome outcome = selection.Choose();
  if (outcome.error != 0) return RunStatus::FileError(outcome.error, outcome.file);
  if (!outcome.damaged.empty()) {
    const std::string shown = ShownPath(outcome.file);
    ctx.console->WriteLine("Damaged nodelist edition: " + shown + " (" + outcome.damaged + ")");
    NoteFailure(ctx, kExitData,
                std::string("cannot read ") + (outcome.damagedOld ? "old" : "new") +
                    " nodelist edition " + shown + ": " + outcome.damaged);
    return EndRun(ctx);
  }
  selection.WriteSkipped(*ctx.console);
  selection.SayHowTiesWent(*ctx.console);
  selection.OrderByDates(*ctx.console);

  const std::vector<std::shared_ptr<const EditionSource>> chosen = selection.Chosen();
  const EditionSource none = PlainEdition(CutToMaxString(base + "."));
  ctx.newEdition = chosen.size() >= 1 ? *chosen[0] : none;
  ctx.oldEdition = chosen.size() >= 2 ? *chosen[1] : none;
  if (chosen.empty()) {
    ctx.console->WriteLine("NO NODELISTS TO PROCESS!");
    // The directory searched, as it is on disk (a relative base is the
    // job's directory).
    const std::string directory = DirectoryPart(base);
    std::string searched = platform::FullPath(ShownPath(directory.empty() ? "./" : directory));
    if (searched.empty() || searched.back() != '/') searched.push_back('/');
    NoteFailure(ctx, kExitNoInput,
                "no nodelist edition " + FileNamePart(base) + ".* in " + searched + ": " +
                    (selection.FoundAny() ? std::string("none of the files found is one")
                                          : platform::ErrorReason(platform::kErrFileNotFound)));
    // Without EndRun: the line above is the console's last.
    return RunStatus::Ended(ctx.exitCode);
  }
  if (chosen.size() == 1) {
    ctx.console->WriteLine("ONLY ONE NODELIST AVAILABLE!");
    ctx.onlyOneEdition = true;
  }
  return RunStatus::GoOn();
}

RunStatus UseGivenEditions(RunContext& ctx) {
  ProbeResult newProbe;
  ProbeResult oldProbe;
  RunStatus status = GivenEdition(ctx, ctx.options.newEdition, "new", &ctx.newEdition, &newProbe);
  if (!status.goOn()) return status;
  status = GivenEdition(ctx, ctx.options.oldEdition, "old", &ctx.oldEdition, &oldProbe);
  if (!status.goOn()) return status;
  // The old one first: the new one may be a nodediff over what it makes.
  if (oldProbe.kind == ProbeKind::kNodediff) {
    status = GivenNodediff(ctx, oldProbe, nullptr, "", &ctx.oldEdition);
    if (!status.goOn()) return status;
  }
  if (newProbe.kind == ProbeKind::kNodediff) {
    const bool oldReadable =
        oldProbe.kind == ProbeKind::kEdition || oldProbe.kind == ProbeKind::kNodediff;
    const std::string& oldLine =
        oldProbe.kind == ProbeKind::kNodediff ? oldProbe.resultFirstLine : oldProbe.firstLine;
    status = GivenNodediff(ctx, newProbe, oldReadable ? &ctx.oldEdition : nullptr, oldLine,
                           &ctx.newEdition);
  }
  return status;
}

}  // namespace tarvo
