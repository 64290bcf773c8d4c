// For the tests and fuzz harnesses of the nodelist reader and the nodediff
// applier: a text's lines and a net's entries taken a second, plain way,
// every line of the text in memory and each through the line parser, with
// none of the reader's shortcuts.
#ifndef TARVO_TESTING_PLAIN_READING_TEST_UTIL_H_
#define TARVO_TESTING_PLAIN_READING_TEST_UTIL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/reading/node_table.h"
#include "report/run_context.h"
#include "report/text_file.h"

namespace tarvo::plain_reading {

// The whole lines by the text reader's rules: CR, LF or CR LF end a line,
// Ctrl-Z ends the text, a last line without its end is one all the same.
std::vector<std::string_view> WholeLines(std::string_view text);

// The lines as the nodelist reader keeps them: 255 characters of each.
std::vector<std::string_view> KeptLines(std::string_view text);

// Every entry of the net, as LoadNodelist reads it but without a limit;
// *state goes on from one edition to the next as the reader's does.
std::vector<NodeEntry> PlainRead(const std::vector<std::string_view>& lines,
                                 const RunContext& ctx, ReaderState* state, bool isNew);

bool SameEntry(const NodeEntry& a, const NodeEntry& b);
// One line per entry, its fields between bars: what a test shows of a table.
std::string EntriesText(const std::vector<NodeEntry>& entries);

// The entries of a table, from index 1 on.
std::vector<NodeEntry> TableEntries(const NodeTable& table);

// A text in memory, handed out at most chunk bytes a read (as an archive
// member may come).
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string text, uint32_t chunk = UINT32_MAX)
      : text_(std::move(text)), chunk_(chunk) {}
  uint16_t Read(char* buffer, uint32_t count, uint32_t* got) override;
  uint16_t Close() override { return 0; }

 private:
  std::string text_;
  uint32_t chunk_;
  size_t at_ = 0;
};

}  // namespace tarvo::plain_reading

#endif  // TARVO_TESTING_PLAIN_READING_TEST_UTIL_H_
