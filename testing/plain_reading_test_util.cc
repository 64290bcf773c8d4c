/*
 * Splits a nodelist text into lines and parses them into entries the slow way, so that a test can
 * hold the result against another reading of the same text. WholeLines cuts the text, KeptLines
 * shortens each line, and PlainRead passes the lines one by one to ParseNodelistLine, whose
 * changes to the shared state decide which entries belong to the net. The lines are views into the
 * caller's text, which must outlive them.
 */
#include "testing/plain_reading_test_util.h"

#include <cstring>

#include "common/text.h"
#include "report/reading/nodelist_reader.h"

namespace tarvo::plain_reading {

std::vector<std::string_view> WholeLines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
    // CR LF is one end but LF CR is two: "a\r\nb" gives a and b, while "a\n\rb" gives a, an empty
    // line and b.
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

std::vector<std::string_view> KeptLines(std::string_view text) {
  std::vector<std::string_view> lines = WholeLines(text);
  for (std::string_view& line : lines) line = line.substr(0, kMaxString);
  return lines;
}

std::vector<NodeEntry> PlainRead(const std::vector<std::string_view>& lines,
                                 const RunContext& ctx, ReaderState* state, bool isNew) {
  // The net flags start afresh on every call; inZone carries over from the last edition unless
  // isNew is set.
  state->inNet = false;
  state->netDone = false;
  if (isNew) state->inZone = false;
  std::vector<NodeEntry> entries;
  for (std::string_view line : lines) {
    if (state->netDone) break;
    NodeEntry e;
    const bool skip = ParseNodelistLine(line, ctx.zoneText, ctx.netText, state, &e);
    // The parser may set netDone on this very line, which then belongs to the net no more, so the
    // flag is tested again before the entry is kept.
    if (skip || !state->inNet || state->netDone) continue;
    entries.push_back(e);
  }
  return entries;
}

bool SameEntry(const NodeEntry& a, const NodeEntry& b) {
  return a.keyword.view() == b.keyword.view() && a.node.view() == b.node.view() &&
         a.bbsName.view() == b.bbsName.view() && a.location.view() == b.location.view() &&
         a.sysopName.view() == b.sysopName.view() && a.phone.view() == b.phone.view() &&
         a.speed.view() == b.speed.view() && a.flags.view() == b.flags.view();
}

std::string EntriesText(const std::vector<NodeEntry>& entries) {
  std::string text;
  for (const NodeEntry& e : entries) {
    for (std::string_view field : {e.keyword.view(), e.node.view(), e.bbsName.view(),
                                   e.location.view(), e.sysopName.view(), e.phone.view(),
                                   e.speed.view(), e.flags.view()}) {
      text.append(field);
      text += '|';
    }
    text += '\n';
  }
  return text;
}

std::vector<NodeEntry> TableEntries(const NodeTable& table) {
  std::vector<NodeEntry> entries;
  for (int i = 1; i <= table.count(); ++i) entries.push_back(table.At(i));
  return entries;
}

uint16_t MemorySource::Read(char* buffer, uint32_t count, uint32_t* got) {
  size_t n = text_.size() - at_;
  if (n > count) n = count;
  // With 10 bytes of text, a chunk of 4 and a count of 8, successive reads give 4, 4, 2 and then
  // 0; the end shows only as a zero count, with the status still 0.
  if (n > chunk_) n = chunk_;
  std::memcpy(buffer, text_.data() + at_, n);
  at_ += n;
  *got = static_cast<uint32_t>(n);
  return 0;
}

}  // namespace tarvo::plain_reading
