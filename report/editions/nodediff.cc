/*
 * Turns an old nodelist edition and a nodediff into the new edition, one line per call, without
 * holding either in memory. The reader takes a command, then serves its lines from the nodediff
 * for A or the old edition for C, while D lines are read and dropped. A base may itself be an
 * applier, so several nodediffs stack, and a checksum kept on the way is compared at the end.
 */
#include "report/editions/nodediff.h"

#include "platform/errors.h"
#include "report/editions/nodelist_crc.h"

namespace tarvo {

bool ParseNodediffCommand(std::string_view line, char* command, uint64_t* count) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.size() < 2 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
  uint64_t value = 0;
  for (const char c : line.substr(1)) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // The test comes before the multiplication, so nothing wraps: 18446744073709551615 is still
    // exact, and one digit more stays at UINT64_MAX.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  *command = line[0];
  *count = value;
  return true;
}

NodediffApplier::NodediffApplier(std::unique_ptr<LineSource> base,
                                 std::unique_ptr<TextFileReader> diff, bool sum)
    : base_(std::move(base)), diff_(std::move(diff)), sum_(sum) {}

// The fault sticks: every later ReadLine answers the same error without touching the files.
uint16_t NodediffApplier::Fail(NodediffFault fault, uint16_t error) {
  fault_ = fault;
  error_ = error;
  return error;
}

uint16_t NodediffApplier::ReadLine(std::string_view* line, bool* gotLine,
                                   const CrcChain* crcs) {
  *line = std::string_view();
  *gotLine = false;
  if (fault_ != NodediffFault::kNone) return error_;
  if (ended_) return 0;
  uint16_t rc = 0;
  bool got = false;
  if (!started_) {
    started_ = true;
    rc = diff_->ReadLine(line, &got);
    if (rc != 0) return Fail(NodediffFault::kDiffFailed, rc);
  }
  while (true) {
    // A loop, as a command with count 0 takes no lines and the next one must follow at once. The
    // nodediff may end here, between commands, but not inside an A.
    while (remaining_ == 0) {
      rc = diff_->ReadLine(line, &got);
      if (rc != 0) return Fail(NodediffFault::kDiffFailed, rc);
      if (!got) {
        ended_ = true;
        *line = std::string_view();
        return 0;
      }
      if (!ParseNodediffCommand(*line, &command_, &remaining_)) {
        return Fail(NodediffFault::kDamaged, platform::kErrInvalidData);
      }
    }
    if (command_ == 'D') {
      // A dropped line is no part of this result, but still of the old one.
      rc = base_->ReadLine(line, &got, nullptr);
      if (rc != 0) return Fail(NodediffFault::kBaseFailed, rc);
      if (!got) return Fail(NodediffFault::kPastEnd, platform::kErrInvalidData);
      --remaining_;
      continue;
    }
    // The result's own sum takes every line but its first.
    const CrcChain own{&crc_, crcs};
    // Chaining the caller's sums behind this one lets a single read feed the sums of all stacked
    // results.
    const CrcChain* sums = sum_ && produced_ > 0 ? &own : crcs;
    if (command_ == 'A') {
      rc = diff_->ReadLine(line, &got, sums);
      if (rc != 0) return Fail(NodediffFault::kDiffFailed, rc);
      if (!got) return Fail(NodediffFault::kDamaged, platform::kErrInvalidData);
    } else {
      rc = base_->ReadLine(line, &got, sums);
      if (rc != 0) return Fail(NodediffFault::kBaseFailed, rc);
      if (!got) return Fail(NodediffFault::kPastEnd, platform::kErrInvalidData);
    }
    --remaining_;
    if (produced_ == 0) firstLine_.assign(*line);
    ++produced_;
    *gotLine = true;
    return 0;
  }
}

uint16_t NodediffApplier::Finish() {
  std::string_view line;
  // Reading goes on from where the caller stopped; the sum is complete only after the last line.
  bool got = true;
  while (got) {
    const uint16_t rc = ReadLine(&line, &got);
    if (rc != 0) return rc;
  }
  uint16_t stated = 0;
  if (!StatedNodelistCrc(firstLine_, &stated) || stated != crc_) {
    return Fail(NodediffFault::kWrongCrc, platform::kErrInvalidData);
  }
  return 0;
}

}  // namespace tarvo
