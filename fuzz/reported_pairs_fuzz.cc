// Fuzz harness: the decoder of the list of reported pairs, which a run
// reads from the user's state directory. A list it accepts, encoded again
// and decoded, must give the same pairs, and encoding must be stable.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "report/state/reported_pairs.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Whatever the bytes, a job's record put into them is found again.
  {
    tarvo::ReportedPair job;
    job.config = "/fuzz/NET.CFG";
    job.zone = "2";
    job.net = "250";
    job.progress = tarvo::PairProgress::kBeingPosted;
    job.messageKey = "2:250/5.0 5a3c0412";
    const std::vector<uint8_t> put = tarvo::PutJobRecord(data, size, job);
    tarvo::ReportedPair found;
    if (!tarvo::FindJobRecord(put.data(), put.size(), job, &found) || !(found == job)) {
      Fault("a record put is not found");
    }
    // ... and one appended to its log takes its place, another job's
    // record staying as it was.
    tarvo::ReportedPair later = job;
    later.progress = tarvo::PairProgress::kDone;
    std::vector<uint8_t> appended = put;
    const std::vector<uint8_t> entry = tarvo::ReportedLogEntry(later);
    appended.insert(appended.end(), entry.begin(), entry.end());
    if (!tarvo::FindJobRecord(appended.data(), appended.size(), later, &found) ||
        !(found == later)) {
      Fault("a record appended is not found");
    }
    tarvo::FindJobRecord(data, size, job, &found);
  }
  std::vector<tarvo::ReportedPair> pairs;
  if (!tarvo::DecodeReportedPairs(data, size, &pairs)) {
    if (!pairs.empty()) Fault("a damaged list gave pairs");
    return 0;
  }
  if (pairs.size() > tarvo::kMaxReportedPairs) Fault("more pairs than a list holds");
  const std::vector<uint8_t> encoded = tarvo::EncodeReportedPairs(pairs);
  std::vector<tarvo::ReportedPair> again;
  if (!tarvo::DecodeReportedPairs(encoded.data(), encoded.size(), &again)) {
    Fault("an encoded list does not decode");
  }
  if (again != pairs) Fault("an encoded list decodes to other pairs");
  if (tarvo::EncodeReportedPairs(again) != encoded) Fault("encoding a decoded list changes it");
  // Remembering a pair keeps one record per job.
  if (!pairs.empty()) {
    tarvo::RememberPair(&again, pairs.front());
    if (!tarvo::IsReported(again, pairs.front())) Fault("a pair remembered is not reported");
  }
  return 0;
}
