#include "report/reading/nodelist_reader.h"

#include "common/text.h"
#include "platform/errors.h"
#include "report/editions/edition.h"
#include "report/line_search.h"
#include "report/text_file.h"

namespace tarvo {
namespace {

// Comma fields 0..7 of a line split at its commas (FindFieldCommas); the
// last field takes the rest of the line, commas included.
class LineFields {
 public:
  // True for a comment line, whose fields are not to be looked at.
  bool Split(std::string_view line) {
    line_ = line;
    return FindFieldCommas(line.data(), line.size(), commas_, &count_);
  }
  std::string_view operator[](size_t field) const {
    if (field > count_) return {};
    const size_t start = field == 0 ? 0 : commas_[field - 1] + 1;
    const size_t end = field < count_ ? commas_[field] : line_.size();
    return std::string_view(line_.data() + start, end - start);
  }

 private:
  std::string_view line_;
  size_t commas_[kFieldCommas];  // the first count_ are set
  size_t count_ = 0;
};

// Underscores become blanks; only the first N characters are kept. One
// branch-free pass, so the compiler can do it many bytes at a time.
template <size_t N>
void AssignNameField(ShortString<N>* field, std::string_view text) {
  const size_t length = text.size() < N ? text.size() : N;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    field->chars[i] = c == '_' ? ' ' : c;
  }
  field->length = static_cast<uint8_t>(length);
}

bool MayMoveState(std::string_view line) {
  const std::string_view keyword = line.substr(0, line.find(','));
  return keyword == "Host" || keyword == "Zone";
}

// A Host line of another net, told by the start of its line alone: "Host,"
// and a second field that is not the net's number (it differs in it, or
// goes on past it). Anything else, a line that the block's end cuts short
// included, is read whole: the semicolon rule and the rest of the fields
// only matter for the net's own Host line.
constexpr std::string_view kHostField = "Host,";
bool OtherNetsHost(std::string_view head, std::string_view netText) {
  const size_t numberAt = kHostField.size();
  // (A net number that reached past the 255 characters kept of a line
  // would be compared as cut; none is that long.)
  if (head.size() <= numberAt + netText.size() || numberAt + netText.size() >= kMaxString ||
      head.substr(0, numberAt) != kHostField) {
    return false;
  }
  const char after = head[numberAt + netText.size()];
  const bool fieldEnds = after == ',' || after == '\r' || after == '\n' || after == '\x1A';
  return !fieldEnds || head.substr(numberAt, netText.size()) != netText;
}

// A CRC as a first line writes it.
std::string FiveDigits(uint16_t value) { return PadLeft(std::to_string(value), '0', 5); }

std::string NetText(const RunContext& ctx) { return ctx.zoneText + ":" + ctx.netText; }

RunStatus LimitReached(RunContext& ctx, const std::string& name, Edition edition, int limit) {
  platform::Console& console = *ctx.console;
  console.WriteLine(std::string("Insufficient memory to process ") +
                    (edition == Edition::kNew ? "New" : "Old") +
                    " Nodelist.  The maximum number of entries");
  console.WriteLine("for the net is " + std::to_string(limit) + ".");
  console.WriteLine();
  NoteFailure(ctx, kExitData,
              "cannot read net " + NetText(ctx) + " of " + ShownPath(name) +
                  ": more entries than the " + std::to_string(limit) + " that fit");
  return EndRun(ctx);
}

// Why an edition did not open, for standard error.
std::string OpenFailure(const RunContext& ctx, const std::string& name, Edition edition,
                        uint16_t rc) {
  if (edition == Edition::kOld && ctx.onlyOneEdition) {
    return "only one nodelist edition, " + ShownPath(ctx.newEdition.file) +
           ": a report compares two";
  }
  return std::string("cannot open ") + (edition == Edition::kNew ? "new" : "old") +
         " nodelist edition " + ShownPath(name) + ": " + platform::ErrorReason(rc);
}

// An edition that is not whole, or of which a part cannot be used: the
// progress line ends in ERROR! and the run with 65.
RunStatus RefuseEdition(RunContext& ctx, const EditionCheck& check, Edition edition) {
  ctx.console->WriteLine(" ERROR!");
  const std::string file = ShownPath(check.unusable->file);
  if (check.wrongCrc) {
    NoteFailure(ctx, kExitData,
                "nodelist edition " + file + " fails its CRC (its first line says " +
                    FiveDigits(check.statedCrc) + ", its text sums to " +
                    FiveDigits(check.summedCrc) + "): damaged, or still being written");
  } else {
    NoteFailure(ctx, kExitData,
                std::string("cannot read ") + (edition == Edition::kNew ? "new" : "old") +
                    " nodelist edition " + file + ": " + check.reason);
  }
  return EndRun(ctx);
}

}  // namespace

bool ParseNodelistLine(std::string_view line, std::string_view zoneText,
                       std::string_view netText, ReaderState* state, NodeEntry* entry) {
  entry->Clear();
  LineFields f;
  if (f.Split(line)) return true;

  entry->keyword.Assign(f[0]);
  const std::string_view keyword = entry->keyword.view();
  if (keyword == "Host") {
    if (f[1] == netText && state->inZone) {
      entry->node.Assign("0");
      state->inNet = true;
    } else if (state->inNet) {
      state->netDone = true;
    }
  } else if (keyword == "Region") {
    // A region's own nodes after its Region line belong to no net.
    if (state->inNet) state->netDone = true;
  } else if (keyword == "Zone") {
    if (f[1] == zoneText) {
      state->inZone = true;
    } else {
      if (state->inNet) state->netDone = true;
      state->inZone = false;
    }
  } else {
    entry->node.Assign(f[1]);
  }
  AssignNameField(&entry->bbsName, f[2]);
  AssignNameField(&entry->location, f[3]);
  AssignNameField(&entry->sysopName, f[4]);
  entry->phone.Assign(f[5]);
  entry->speed.Assign(f[6]);
  entry->flags.Assign(f[7]);
  return false;
}

namespace {

// The net's entries from the edition's lines, into its table. Lines is a
// TextFileReader (an edition read as it is, the fast path) or a
// NodediffApplier; both answer ReadLine, SkipToLineStarting, Ahead and
// PassOver.
template <class Lines>
RunStatus ReadNet(RunContext& ctx, Lines& lines, const std::string& file, Edition edition) {
  const bool isNew = edition == Edition::kNew;
  NodeTable& table = isNew ? ctx.newTable : ctx.oldTable;
  const int limit = isNew ? ctx.maxNodes : ctx.oldLimit;
  ReaderState& state = ctx.reader;
  state.inNet = false;
  state.netDone = false;
  if (isNew) state.inZone = false;  // the old edition goes on with the new one's zone state

  NodeEntry parsed;
  std::string_view line;
  int counter = 1;
  while (!state.netDone) {
    bool gotLine = false;
    uint16_t rc = 0;
    if (!state.inNet) {
      // Outside the zone only a Zone line can change anything; inside it,
      // before the net, a Zone line or the net's Host line.
      rc = state.inZone ? lines.SkipToLineStarting("Host", "Zone") : lines.SkipToLineStarting("Zone");
      if (rc == 0 && state.inZone && OtherNetsHost(lines.Ahead(), ctx.netText)) {
        lines.PassOver(kHostField.size());
        continue;
      }
    }
    if (rc == 0) rc = lines.ReadLine(&line, &gotLine);
    if (rc != 0) return RunStatus::FileError(rc, file);
    if (!gotLine) break;
    // Outside the net only Zone and Host lines can change anything.
    if (!state.inNet && !MayMoveState(line)) continue;
    const bool skip = ParseNodelistLine(line, ctx.zoneText, ctx.netText, &state, &parsed);
    if (skip || !state.inNet || state.netDone) continue;
    // The table has a fixed number of slots, whatever the memory allows.
    if (counter > kNodeTableSize) return LimitReached(ctx, file, edition, kNodeTableSize);
    table.Store(counter, ctx.arena.Allocate(parsed));
    ++counter;
    if (counter == limit) return LimitReached(ctx, file, edition, limit);
  }
  if (isNew) ctx.oldLimit = static_cast<int16_t>(ctx.maxNodes - table.count());
  return RunStatus::GoOn();
}

}  // namespace

RunStatus ReadNetEntries(RunContext& ctx, TextFileReader& text, const std::string& file,
                         Edition edition) {
  return ReadNet(ctx, text, file, edition);
}

RunStatus LoadNodelist(RunContext& ctx, const EditionSource& source, Edition edition) {
  platform::Console& console = *ctx.console;
  const bool isNew = edition == Edition::kNew;
  console.Write("Reading " + ShownPath(source.file) + (isNew ? " (New Nodelist" : " (Old Nodelist") +
                EditionDetail(source) + ") ...");
  EditionReader reader;
  const EditionSource* failed = nullptr;
  if (const uint16_t rc = reader.Open(source, &failed, EditionReader::Use::kCheck); rc != 0) {
    console.WriteLine(" ERROR!");
    NoteFailure(ctx, kExitNoInput,
                OpenFailure(ctx, failed != nullptr ? failed->file : source.file, edition, rc));
    return EndRun(ctx);
  }

  RunStatus status = reader.text() != nullptr
                         ? ReadNetEntries(ctx, *reader.text(), source.file, edition)
                         : ReadNet(ctx, *reader.nodediff(), source.file, edition);
  if (status.isFileError()) {
    const EditionCheck why = reader.Explain(status.error());
    if (why.unusable != nullptr) return RefuseEdition(ctx, why, edition);
  }
  if (!status.goOn()) return status;
  // The rest of the edition, read in the same pass: the report is made only
  // of editions that are whole.
  const EditionCheck check = reader.CheckWhole();
  if (check.error != 0) return RunStatus::FileError(check.error, check.file);
  if (check.unusable != nullptr) return RefuseEdition(ctx, check, edition);
  const uint16_t rc = reader.Close();
  if (rc != 0) return RunStatus::FileError(rc, source.file);
  console.WriteLine(" Finished.");
  const NodeTable& table = isNew ? ctx.newTable : ctx.oldTable;
  // The net's Host entry is always the first one stored: none, no net. A
  // wrong net number would otherwise give an empty report every week.
  if (table.count() == 0 && !isNew && ctx.newTable.count() == 0) {
    // Nothing to compare: an empty report would only hide the wrong number.
    console.WriteLine("Net " + NetText(ctx) + " not found in either edition");
    NoteFailure(ctx, kExitData,
                "net " + NetText(ctx) + " not found in " + ShownPath(ctx.newEdition.name) +
                    " or " + ShownPath(source.name));
    return EndRun(ctx);
  }
  if (table.count() == 0) {
    console.WriteLine("Net " + NetText(ctx) + " not found in " + ShownPath(source.name));
  }
  return RunStatus::GoOn();
}

}  // namespace tarvo
