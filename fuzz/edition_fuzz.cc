// Fuzz harness: a file beside an edition, as tarvo finds it. The input is
// written as NODELIST.Z08, the newest file, beside NODELIST.001, a small
// edition with its CRC; the input may be an archive of any kind read, a
// nodediff (for NODELIST.001 or for itself), or anything else.
//
// The choice of editions and the reading of both must end in order: no
// file error (every file is whole on disk), the input either taken,
// skipped with a reason, or refused as damaged (the run ends with 65),
// what was taken read to its end without an error, and nothing written
// beside the two files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "testing/platform_test_util.h"
#include "platform/screen.h"
#include "report/editions/nodelist_crc.h"
#include "report/reading/nodelist_reader.h"
#include "report/report_run.h"
#include "report/editions/select_nodelists.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// The edition beside the input, its first line with the CRC of the rest.
std::string BaseEdition() {
  const std::string rest =
      "Zone,2,Europe,Brussels,Zone_Coord,-Unpublished-,300,CM\r\n"
      "Host,250,British_Net,London,Net_Coord,-Unpublished-,300,CM\r\n"
      ",1,Stays_Same,London,Sysop_One,-Unpublished-,300,CM\r\n"
      ",2,Goes_Down,Leeds,Sysop_Two,-Unpublished-,300,CM\r\n"
      "Host,251,Other_Net,York,Other,-Unpublished-,300,CM\r\n";
  return ";A Fuzz Nodelist for Thursday, January 1, 2026 -- Day number 001 : " +
         std::to_string(tarvo::UpdateNodelistCrc(0, rest)) + "\r\n" + rest + "\x1A";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_support::TempDir dir;
  testing_support::WriteFileText(dir.File("NODELIST.001"), BaseEdition());
  testing_support::SetFileTime(dir.File("NODELIST.001"), 2026, 1, 1);
  testing_support::WriteFileBytes(dir.File("NODELIST.Z08"),
                                  std::vector<uint8_t>(data, data + size));
  testing_support::SetFileTime(dir.File("NODELIST.Z08"), 2026, 1, 8);

  platform::Screen screen;
  platform::Console console(&screen);
  tarvo::RunContext ctx(&console);
  ctx.config.nodelistPath = dir.File("NODELIST");
  ctx.zoneText = "2";
  ctx.netText = "250";
  ctx.maxNodes = tarvo::ComputeMaxNodes(1000000);

  tarvo::RunStatus status = tarvo::SelectNodelists(ctx);
  if (status.isFileError()) Fault("choosing the editions failed on a file");
  // A damaged newest edition ends the run in order, with 65 and its reason.
  if (!status.goOn() && ctx.exitCode != tarvo::kExitData) {
    Fault("no edition chosen beside a sound one, and no damage said");
  }
  if (status.goOn()) status = tarvo::LoadNodelist(ctx, ctx.newEdition, tarvo::Edition::kNew);
  if (status.isFileError()) Fault("reading the new edition failed");
  if (status.goOn() && !ctx.oldEdition.file.empty()) {
    status = tarvo::LoadNodelist(ctx, ctx.oldEdition, tarvo::Edition::kOld);
    if (status.isFileError()) Fault("reading the old edition failed");
  }
  if (testing_support::ListDirectory(dir.path()) !=
      std::vector<std::string>{"NODELIST.001", "NODELIST.Z08"}) {
    Fault("a file was written beside the editions");
  }
  return 0;
}
