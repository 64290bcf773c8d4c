// The pairs of editions reported, one per configuration file and net, so a
// run can tell a pair it has reported before. Kept in the user's state
// directory; the layout is in docs/state.md.
#ifndef TARVO_REPORT_REPORTED_PAIRS_H_
#define TARVO_REPORT_REPORTED_PAIRS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

// One edition, by what tells it from another edition under the same name.
struct EditionStamp {
  std::string path;       // the full path as on disk
  uint32_t size = 0;
  uint32_t time = 0;      // the modification time, packed DOS date-time
  std::string firstLine;  // at most 255 bytes, without its line end
  bool operator==(const EditionStamp&) const = default;
};

struct ReportedPair {
  std::string config;  // the configuration file's full path as on disk
  std::string zone;    // the configured zone and net texts
  std::string net;
  EditionStamp newEdition;
  EditionStamp oldEdition;
  bool SameJob(const ReportedPair& other) const {
    return config == other.config && zone == other.zone && net == other.net;
  }
  bool operator==(const ReportedPair&) const = default;
};

// The list keeps the most recent jobs; the oldest go beyond this many.
constexpr size_t kMaxReportedPairs = 1000;

std::vector<uint8_t> EncodeReportedPairs(const std::vector<ReportedPair>& pairs);
// False, with *pairs empty, for bytes that are no such list or are damaged
// anywhere: nothing counts as reported then.
bool DecodeReportedPairs(const uint8_t* data, size_t size, std::vector<ReportedPair>* pairs);

// Whether the job of pair reported exactly its two editions last.
bool IsReported(const std::vector<ReportedPair>& pairs, const ReportedPair& pair);
// Puts pair in place of its job's record, as the newest one.
void RememberPair(std::vector<ReportedPair>* pairs, const ReportedPair& pair);

}  // namespace tarvo

#endif  // TARVO_REPORT_REPORTED_PAIRS_H_
