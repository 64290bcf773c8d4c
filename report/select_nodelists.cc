#include "common/text.h"
#include "platform/dir.h"
#include "report/report_run.h"

namespace tarvo {

RunStatus SelectNodelists(RunContext& ctx) {
  const std::string& base = ctx.config.nodelistPath;
  // Time stamps are packed DOS date-times compared as signed numbers, so
  // an entry dated 2044 or later (and 0) never counts.
  int32_t newestTime = 0, secondTime = 0;
  std::string newestExt, secondExt;

  platform::DirSearch search;
  platform::DirEntry entry;
  const uint8_t mask = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                       platform::kAttrArchive;
  for (uint16_t rc = search.First(base + ".*", mask, &entry); rc == 0; rc = search.Next(&entry)) {
    const int32_t t = static_cast<int32_t>(entry.time);
    const std::string& n = entry.name;
    const std::string ext = n.size() > 3 ? n.substr(n.size() - 3) : n;
    if (t > newestTime) {
      if (newestTime > secondTime) {
        secondTime = newestTime;
        secondExt = newestExt;
      }
      newestTime = t;
      newestExt = ext;
    } else if (t > secondTime) {
      secondTime = t;
      secondExt = ext;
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
