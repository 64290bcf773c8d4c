#include <algorithm>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "report/edition_order.h"
#include "report/report_run.h"

namespace tarvo {

bool LooksLikeTextNodelist(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) return false;
  auto startsWith = [&](std::string_view magic, size_t at = 0) {
    return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
  };
  static constexpr std::string_view kSignatures[] = {
      std::string_view("PK\x03\x04", 4),            // ZIP
      std::string_view("PK\x05\x06", 4),            // ZIP, empty
      std::string_view("PK\x07\x08", 4),            // ZIP, spanned
      std::string_view("\x60\xEA", 2),              // ARJ
      std::string_view("Rar!\x1A\x07", 6),          // RAR
      std::string_view("7z\xBC\xAF\x27\x1C", 6),    // 7-Zip
      std::string_view("\x1F\x8B", 2),              // gzip
      std::string_view("\xFD" "7zXZ", 5),           // xz
  };
  for (std::string_view magic : kSignatures) {
    if (startsWith(magic)) return false;
  }
  // ARC: a Ctrl-Z, then the packing method of the first member.
  if (head.size() >= 2 && head[0] == '\x1A' && head[1] >= 1 && head[1] <= 0x1F) return false;
  // bzip2: "BZh" and the block size digit.
  if (startsWith("BZh") && head.size() >= 4 && head[3] >= '1' && head[3] <= '9') return false;
  // LHA: the method ("-lh5-", "-lzs-" ...) after the header size and checksum.
  if ((startsWith("-lh", 2) || startsWith("-lz", 2)) && head.size() >= 7 && head[6] == '-') {
    return false;
  }
  return true;
}

namespace {

// Only the start of a file is looked at: archives show themselves there.
constexpr uint32_t kProbeSize = 1024;

// A file that cannot be read is left to the reading step to report.
// *firstLine gets the start of a text edition's first line.
bool IsTextNodelist(const std::string& path, std::string* firstLine) {
  platform::Handle handle = platform::kNoHandle;
  if (platform::OpenFile(path, platform::Access::kRead, &handle) != 0) return true;
  char head[kProbeSize];
  uint32_t got = 0;
  const uint16_t rc = platform::ReadFile(handle, head, kProbeSize, &got);
  platform::CloseFile(handle);
  if (rc != 0) return true;
  const std::string_view text(head, got);
  *firstLine = std::string(FirstLineOf(text));
  return LooksLikeTextNodelist(text);
}

struct Skipped {
  std::string shownName;  // as the console shows file names
  int32_t time;
};

// An edition the scan holds as the newest or second newest.
struct Candidate {
  int32_t time = 0;
  std::string ext;  // empty: none yet
  std::string path;
  TiedEdition tie;
  // The path of an edition of the same time stamp it was found newer
  // than, and by what.
  std::string beat;
  TieBasis beatBasis = TieBasis::kUndecided;
};

// Whether c goes before held: a later time stamp, or the same one and a
// newer first line or extension. Undecided, the one found first stays.
bool Outranks(Candidate& c, Candidate& held) {
  if (held.ext.empty()) return true;
  if (c.time != held.time) return c.time > held.time;
  TieBasis basis;
  const bool newer = CompareTiedEditions(c.tie, held.tie, &basis) > 0;
  Candidate& winner = newer ? c : held;
  winner.beat = (newer ? held : c).path;
  winner.beatBasis = basis;
  return newer;
}

// One console line when the same time stamp was decided between the
// editions taken, or between the old one and one passed over.
void SayHowTiesWent(RunContext& ctx, const Candidate& newest, const Candidate& second) {
  const bool pairTied = !second.ext.empty() && newest.time == second.time;
  if (!pairTied && second.beat.empty()) return;
  const std::string winner = ShownPath(pairTied ? newest.path : second.path);
  const std::string loser = ShownPath(pairTied ? second.path : second.beat);
  TieBasis basis = second.beatBasis;
  if (pairTied) CompareTiedEditions(newest.tie, second.tie, &basis);
  std::string line = "Same time stamp: " + winner;
  switch (basis) {
    case TieBasis::kFirstLine:
      line += " is newer than " + loser + " by its first line";
      break;
    case TieBasis::kExtension:
      line += " is newer than " + loser + " by its extension";
      break;
    case TieBasis::kUndecided:
      line += " is taken as newer than " + loser + " (found first)";
      break;
  }
  ctx.console->WriteLine(line);
}

}  // namespace

RunStatus SelectNodelists(RunContext& ctx) {
  const std::string& base = ctx.config.nodelistPath;
  const std::string directory = DirectoryPart(base);
  // Time stamps are packed DOS date-times compared as signed numbers, so
  // an entry dated 2044 or later (and 0) never counts.
  Candidate newest, second;
  // Files that would have been chosen but are archives or other binaries.
  // A file is only looked into when it would change the choice, so the
  // outcome is that of the choice among the text files alone.
  std::vector<Skipped> skipped;

  platform::DirSearch search;
  platform::DirEntry entry;
  const uint8_t mask = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                       platform::kAttrArchive;
  for (uint16_t rc = search.First(base + ".*", mask, &entry); rc == 0; rc = search.Next(&entry)) {
    const int32_t t = static_cast<int32_t>(entry.time);
    if (t <= 0 || t < second.time) continue;
    const std::string path = directory + entry.name;
    std::string firstLine;
    if (!IsTextNodelist(path, &firstLine)) {
      skipped.push_back({ShownPath(path), t});
      continue;
    }
    const std::string& n = entry.name;
    Candidate c;
    c.time = t;
    c.ext = n.size() > 3 ? n.substr(n.size() - 3) : n;
    c.path = path;
    c.tie = {ParseEditionDate(firstLine), c.ext};
    if (Outranks(c, newest)) {
      if (!newest.ext.empty()) second = std::move(newest);
      newest = std::move(c);
    } else if (Outranks(c, second)) {
      second = std::move(c);
    }
  }
  const int32_t secondTime = second.time;
  const std::string& newestExt = newest.ext;
  const std::string& secondExt = second.ext;

  // Named are the ones newer than the old edition chosen: those would have
  // replaced an edition, whatever order the directory gave.
  std::sort(skipped.begin(), skipped.end(),
            [](const Skipped& a, const Skipped& b) {
              return UpperText(a.shownName) < UpperText(b.shownName);
            });
  for (const Skipped& s : skipped) {
    if (s.time > secondTime) {
      ctx.console->WriteLine("Skipping " + s.shownName + " (not a text nodelist)");
    }
  }

  ctx.newNodelistName = Cut255(base + "." + newestExt);
  ctx.oldNodelistName = Cut255(base + "." + secondExt);
  if (newestExt.empty()) {
    ctx.console->WriteLine("NO NODELISTS TO PROCESS!");
    NoteFailure(ctx, kExitNoInput,
                "no nodelist edition " + ShownPath(base) + ".*: " +
                    (skipped.empty() ? platform::ErrorReason(platform::kErrFileNotFound)
                                     : std::string("no text edition beside the archives")));
    // Without EndRun: the line above is the console's last.
    return RunStatus::Ended(ctx.exitCode);
  }
  SayHowTiesWent(ctx, newest, second);
  if (secondExt.empty()) {
    ctx.console->WriteLine("ONLY ONE NODELIST AVAILABLE!");
    ctx.onlyOneEdition = true;
  }
  return RunStatus::GoOn();
}

}  // namespace tarvo
