// Nodediffs: the weekly edit commands that turn one nodelist edition into
// the next (docs/nodediff.md). The first line of a nodediff is the first
// line of the edition it changes; then each command stands alone on a
// line: "An" adds the n lines that follow it, "Cn" copies the next n lines
// of the old edition, "Dn" drops the next n lines of it.
#ifndef TARVO_REPORT_EDITIONS_NODEDIFF_H_
#define TARVO_REPORT_EDITIONS_NODEDIFF_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "report/text_file.h"

namespace tarvo {

// A command line: 'A', 'C' or 'D' and a decimal count, nothing else. A
// count beyond what any file holds stays at its largest value.
bool ParseNodediffCommand(std::string_view line, char* command, uint64_t* count);

// What went wrong in applying a nodediff.
enum class NodediffFault : uint8_t {
  kNone,
  kDamaged,     // a line where a command belongs, or the added lines cut short
  kPastEnd,     // a C or D command runs past the end of the old edition
  kWrongCrc,    // the result is not what its first line's CRC says
  kBaseFailed,  // reading the old edition failed (error())
  kDiffFailed,  // reading the nodediff itself failed (error())
};

// The new edition's lines, made as they are read from the old edition's
// and the nodediff's: nothing is kept but the line at hand and the result's
// first line.
class NodediffApplier final : public LineSource {
 public:
  // diff is the nodediff from its first line on. With sum, the result's
  // CRC is summed as its lines pass, for Finish to check.
  NodediffApplier(std::unique_ptr<LineSource> base, std::unique_ptr<TextFileReader> diff,
                  bool sum);

  uint16_t ReadLine(std::string_view* line, bool* gotLine, const CrcChain* crcs) override;
  uint16_t ReadLine(std::string_view* line, bool* gotLine) {
    return ReadLine(line, gotLine, nullptr);
  }
  // The nodelist reader's shortcuts over lines outside the net; a result has
  // no blocks to search, so it stops at once (which the shortcut allows) and
  // shows nothing ahead.
  uint16_t SkipToLineStarting(std::string_view, std::string_view = {}) { return 0; }
  std::string_view Ahead() const { return {}; }
  void PassOver(size_t) {}
  // Reads the rest of the result and checks it against the CRC its first
  // line states (made with sum). Answers 0, 13 for a fault of the
  // nodediff, or the error of reading one of the files.
  uint16_t Finish();

  NodediffFault fault() const { return fault_; }
  // The error number behind kBaseFailed and kDiffFailed.
  uint16_t error() const { return error_; }
  LineSource& base() { return *base_; }
  // The result's first line and the sum of the rest of it so far.
  const std::string& resultFirstLine() const { return firstLine_; }
  uint16_t resultCrc() const { return crc_; }

 private:
  uint16_t Fail(NodediffFault fault, uint16_t error);

  std::unique_ptr<LineSource> base_;
  std::unique_ptr<TextFileReader> diff_;
  const bool sum_;
  bool started_ = false;  // the nodediff's first line is read
  bool ended_ = false;    // its last command is done
  char command_ = 0;
  uint64_t remaining_ = 0;  // lines the command still takes
  uint64_t produced_ = 0;   // lines of the result so far
  std::string firstLine_;   // of the result
  uint16_t crc_ = 0;        // of the result after its first line
  NodediffFault fault_ = NodediffFault::kNone;
  uint16_t error_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_NODEDIFF_H_
