#include <algorithm>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/dir.h"
#include "platform/file.h"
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
bool IsTextNodelist(const std::string& path) {
  platform::Handle handle = platform::kNoHandle;
  if (platform::OpenFile(path, platform::Access::kRead, &handle) != 0) return true;
  char head[kProbeSize];
  uint32_t got = 0;
  const uint16_t rc = platform::ReadFile(handle, head, kProbeSize, &got);
  platform::CloseFile(handle);
  return rc != 0 || LooksLikeTextNodelist(std::string_view(head, got));
}

struct Skipped {
  std::string shownName;  // upper case, as the console shows file names
  int32_t time;
};

}  // namespace

RunStatus SelectNodelists(RunContext& ctx) {
  const std::string& base = ctx.config.nodelistPath;
  const std::string directory = DirectoryPart(base);
  // Time stamps are packed DOS date-times compared as signed numbers, so
  // an entry dated 2044 or later (and 0) never counts.
  int32_t newestTime = 0, secondTime = 0;
  std::string newestExt, secondExt;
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
    if (t <= secondTime) continue;
    const std::string path = directory + entry.name;
    if (!IsTextNodelist(path)) {
      skipped.push_back({UpperText(path), t});
      continue;
    }
    const std::string& n = entry.name;
    const std::string ext = n.size() > 3 ? n.substr(n.size() - 3) : n;
    if (t > newestTime) {
      if (newestTime > secondTime) {
        secondTime = newestTime;
        secondExt = newestExt;
      }
      newestTime = t;
      newestExt = ext;
    } else {
      secondTime = t;
      secondExt = ext;
    }
  }

  // Named are the ones newer than the old edition chosen: those would have
  // replaced an edition, whatever order the directory gave.
  std::sort(skipped.begin(), skipped.end(),
            [](const Skipped& a, const Skipped& b) { return a.shownName < b.shownName; });
  for (const Skipped& s : skipped) {
    if (s.time > secondTime) {
      ctx.console->WriteLine("Skipping " + s.shownName + " (not a text nodelist)");
    }
  }

  ctx.newNodelistName = Cut255(base + "." + newestExt);
  ctx.oldNodelistName = Cut255(base + "." + secondExt);
  if (newestExt.empty()) {
    ctx.console->WriteLine("NO NODELISTS TO PROCESS!");
    return RunStatus::Ended();
  }
  if (secondExt.empty()) ctx.console->WriteLine("ONLY ONE NODELIST AVAILABLE!");
  return RunStatus::GoOn();
}

}  // namespace tarvo
