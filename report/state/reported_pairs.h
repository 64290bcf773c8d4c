// The pairs of editions reported, one per configuration file and net, so a
// run can tell a pair it has reported before. Kept in the user's state
// directory; the layout is in docs/state.md.
#ifndef TARVO_REPORT_STATE_REPORTED_PAIRS_H_
#define TARVO_REPORT_STATE_REPORTED_PAIRS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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

// How far the report of a pair has gone. A pair is recorded as being
// posted (flushed) before its message is stored, as posted once it is, and
// as done when everything the configuration asks for is done, so that a
// run after a kill or a failure finishes the job without posting twice.
enum class PairProgress : uint8_t {
  kDone = 0,         // copied and posted, as far as configured
  kBeingPosted = 1,  // the message may or may not be in the base
  kPosted = 2,       // the message is stored; the copy is still to make
};

struct ReportedPair {
  std::string config;  // the configuration file's full path as on disk
  std::string zone;    // the configured zone and net texts
  std::string net;
  EditionStamp newEdition;
  EditionStamp oldEdition;
  PairProgress progress = PairProgress::kDone;
  // kBeingPosted: whether the copy still has to be made, and what tells
  // the message in the base: its MSGID (without the control byte and
  // "MSGID: "), or for a message without one the date and time texts it
  // was given ("MM/DD/YY HH:MM:SS"); and the base's highest message number
  // before the save.
  bool copyPending = false;
  bool keyIsMsgId = false;
  std::string messageKey;
  int32_t highestBefore = 0;

  bool SameJob(const ReportedPair& other) const {
    return config == other.config && zone == other.zone && net == other.net;
  }
  // The same job on the same two editions.
  bool SamePair(const ReportedPair& other) const {
    return SameJob(other) && newEdition == other.newEdition && oldEdition == other.oldEdition;
  }
  bool operator==(const ReportedPair&) const = default;
};

// The list keeps the most recent jobs; the oldest go beyond this many.
constexpr size_t kMaxReportedPairs = 1000;

std::vector<uint8_t> EncodeReportedPairs(const std::vector<ReportedPair>& pairs);
// False, with *pairs empty, for bytes that are no such list or are damaged
// anywhere: nothing counts as reported then. Reads the lists of every
// version.
bool DecodeReportedPairs(const uint8_t* data, size_t size, std::vector<ReportedPair>* pairs);

// The record of job's job in the list's bytes, found through the list's
// index without decoding the other records (a list of an earlier version,
// which has none, is decoded whole). False when the job has none, or its
// record is damaged.
bool FindJobRecord(const uint8_t* data, size_t size, const ReportedPair& job, ReportedPair* found);
// The same in pieces, so a run reads no more of the file than it needs:
// the size of the header and index that open a list with an index (0 for
// a list of version 1 or no list), given at least its first
// kReportedHeaderSize bytes; whether the list is of the current version,
// which takes a log; where the indexed records end and the log begins,
// given the header, the index and the file's size (0 when the index does
// not fit the file); where the records of job's job may be in the indexed
// part (newest first, as offset and length); and one record, decoded
// exactly, when it is job's.
constexpr size_t kReportedHeaderSize = 12;
size_t ReportedIndexEnd(const uint8_t* head, size_t size);
bool ReportedListTakesLog(const uint8_t* head, size_t size);
uint64_t ReportedRecordsEnd(const uint8_t* index, size_t size, uint64_t fileSize);
std::vector<std::pair<uint32_t, uint32_t>> JobRecordPlaces(const uint8_t* index, size_t size,
                                                           uint64_t fileSize,
                                                           const ReportedPair& job);
bool DecodeJobRecord(const uint8_t* data, size_t size, const ReportedPair& job,
                     ReportedPair* found);

// The log that follows the indexed records: records appended one at a
// time, each with a check, so that recording a pair writes that record
// alone. Where its whole entries end (a torn append after them counts as
// no entry) and how many there are; the newest record of job's job in it;
// and the entry that appends pair. A list whose log holds
// kMaxReportedLogEntries entries is written whole at its next record.
constexpr size_t kMaxReportedLogEntries = 32;
size_t ReportedLogEnd(const uint8_t* log, size_t size, size_t* entries);
bool FindJobInLog(const uint8_t* log, size_t size, const ReportedPair& job, ReportedPair* found);
std::vector<uint8_t> ReportedLogEntry(const ReportedPair& pair);

// The list's bytes, written whole with an empty log, with pair in place of
// its job's record, as the newest; the other records (the log's in place
// of their jobs' earlier ones) are carried over as they are. A damaged list
// gives a list of pair alone.
std::vector<uint8_t> PutJobRecord(const uint8_t* data, size_t size, const ReportedPair& pair);

// Whether the job of pair reported exactly its two editions last.
bool IsReported(const std::vector<ReportedPair>& pairs, const ReportedPair& pair);
// Puts pair in place of its job's record, as the newest one.
void RememberPair(std::vector<ReportedPair>* pairs, const ReportedPair& pair);

}  // namespace tarvo

#endif  // TARVO_REPORT_STATE_REPORTED_PAIRS_H_
