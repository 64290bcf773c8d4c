// Fuzz harness: a nodediff applied to an edition. The input is the old
// edition, a NUL byte and the nodediff (without a NUL, all of it is the
// nodediff and the old edition is empty). Both are written as files and
// the nodediff is applied by the reader that tarvo uses.
//
// The result must be what a plain application in memory gives: the same
// lines (each cut to 255 characters, as the nodelist reader keeps them),
// the same fault or none, and the CRC check passed exactly when the sum of
// the whole lines matches the one the result's first line states. Huge
// counts must cost no more than the lines that are there.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "testing/platform_test_util.h"
#include "report/editions/edition.h"
#include "report/editions/nodediff.h"
#include "report/editions/nodelist_crc.h"
#include "testing/plain_reading_test_util.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

std::string_view Kept(std::string_view line) { return line.substr(0, tarvo::kMaxString); }

enum class Verdict { kSound, kDamaged, kPastEnd, kWrongCrc };

// The nodediff applied in memory.
Verdict PlainApply(const std::vector<std::string_view>& old,
                   const std::vector<std::string_view>& diff, std::vector<std::string_view>* out) {
  size_t oldAt = 0;
  size_t at = 1;  // the nodediff's first line names the old edition
  uint16_t crc = 0;
  while (at < diff.size()) {
    char command = 0;
    uint64_t count = 0;
    if (!tarvo::ParseNodediffCommand(Kept(diff[at++]), &command, &count)) return Verdict::kDamaged;
    for (; count > 0; --count) {
      std::string_view line;
      if (command == 'A') {
        if (at == diff.size()) return Verdict::kDamaged;
        line = diff[at++];
      } else {
        if (oldAt == old.size()) return Verdict::kPastEnd;
        line = old[oldAt++];
        if (command == 'D') continue;
      }
      if (!out->empty()) {
        crc = tarvo::UpdateNodelistCrc(crc, line);
        crc = tarvo::UpdateNodelistCrc(crc, "\r\n");
      }
      out->push_back(line);
    }
  }
  uint16_t stated = 0;
  const std::string_view first = out->empty() ? std::string_view() : Kept(out->front());
  return tarvo::StatedNodelistCrc(first, &stated) && stated == crc ? Verdict::kSound
                                                                    : Verdict::kWrongCrc;
}

Verdict VerdictOf(const std::string& reason) {
  if (reason.empty()) return Verdict::kSound;
  if (reason == "damaged nodediff") return Verdict::kDamaged;
  if (reason.rfind("nodediff runs past the end", 0) == 0) return Verdict::kPastEnd;
  if (reason == "nodediff result fails its CRC") return Verdict::kWrongCrc;
  Fault("a reason no nodediff has");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view oldText = nul == std::string_view::npos ? "" : input.substr(0, nul);
  const std::string_view diffText = nul == std::string_view::npos ? input : input.substr(nul + 1);

  testing_support::TempDir dir;
  testing_support::WriteFileText(dir.File("OLD"), std::string(oldText));
  testing_support::WriteFileText(dir.File("DIFF"), std::string(diffText));
  tarvo::EditionSource edition;
  edition.name = "NODELIST.NEW";
  edition.file = dir.File("DIFF");
  edition.base = std::make_shared<tarvo::EditionSource>(tarvo::PlainEdition(dir.File("OLD")));

  std::vector<std::string_view> expected;
  const Verdict verdict = PlainApply(tarvo::plain_reading::WholeLines(oldText), tarvo::plain_reading::WholeLines(diffText), &expected);

  // The lines as the nodelist reader gets them: up to the fault, if any.
  tarvo::EditionReader reader;
  const tarvo::EditionSource* failed = nullptr;
  if (reader.Open(edition, &failed) != 0) Fault("opening the files failed");
  std::string_view line;
  bool got = true;
  size_t count = 0;
  uint16_t rc = 0;
  while ((rc = reader.nodediff()->ReadLine(&line, &got)) == 0 && got) {
    if (count >= expected.size() || line != Kept(expected[count])) {
      Fault("the result holds another line than a plain application gives");
    }
    ++count;
  }
  const bool cutShort = verdict == Verdict::kDamaged || verdict == Verdict::kPastEnd;
  if ((rc != 0) != cutShort) Fault("reading the result ended otherwise than it should");
  if (!cutShort && count != expected.size()) Fault("the result lost lines");

  tarvo::EditionReader checked;
  if (checked.Open(edition, &failed, tarvo::EditionReader::Use::kCheck) != 0) {
    Fault("opening the files failed");
  }
  const tarvo::EditionCheck check = checked.CheckWhole();
  if (check.error != 0) Fault("reading a file failed");
  if ((check.unusable != nullptr) != (verdict != Verdict::kSound)) Fault("the check is wrong");
  if (VerdictOf(check.reason) != verdict) Fault("the check gives another reason");
  return 0;
}
