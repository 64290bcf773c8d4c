// Fuzz harness: the nodelist reader over a file. The input's first line is
// "ZONE NET [BOUNDARY [MAXNODES]]", the rest is the edition. With BOUNDARY
// above 0 the file starts with comment lines that put the end of the
// reader's first 64 KB block BOUNDARY bytes into the edition, so small
// inputs meet lines, CR LF pairs and Ctrl-Z cut by a block's end.
//
// The file is read as the new and then as the old edition, and each table
// must hold what a plain reading of every line through the line parser
// gives: the reader's shortcuts (passing over lines outside the net, the
// block-wise search for Host and Zone lines) must not change the result.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/console.h"
#include "platform/platform_test_util.h"
#include "platform/screen.h"
#include "report/nodelist_reader.h"
#include "report/report_run.h"
#include "report/text_fuzz_util.h"

namespace {

using tarvo::NodeEntry;

constexpr size_t kBlockSize = 65536;  // the reader's block

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// A decimal number of at most 5 digits; the rest of the field is ignored.
uint32_t Decimal(std::string_view field) {
  uint32_t value = 0;
  for (size_t i = 0; i < field.size() && i < 5; ++i) {
    if (field[i] < '0' || field[i] > '9') break;
    value = value * 10 + static_cast<uint32_t>(field[i] - '0');
  }
  return value;
}

std::vector<std::string_view> Fields(std::string_view header) {
  std::vector<std::string_view> fields;
  while (fields.size() < 4) {
    const size_t blank = header.find(' ');
    fields.push_back(header.substr(0, blank));
    if (blank == std::string_view::npos) break;
    header.remove_prefix(blank + 1);
  }
  fields.resize(4);
  return fields;
}

// Comment lines of exactly length bytes, the last one ending in LF.
std::string Filler(size_t length) {
  std::string filler;
  filler.reserve(length);
  while (length - filler.size() > 80) filler += ";" + std::string(78, '-') + "\n";
  filler += ";" + std::string(length - filler.size() - 1, '-');
  filler.back() = '\n';
  return filler;
}

// The lines as the reader's rules define them, 255 characters of each kept.
std::vector<std::string_view> PlainLines(std::string_view text) {
  std::vector<std::string_view> lines = tarvo::WholeLines(text);
  for (std::string_view& line : lines) line = line.substr(0, tarvo::kMaxString);
  return lines;
}

// Every entry of the net, as LoadNodelist reads it but without a limit.
std::vector<NodeEntry> PlainRead(const std::vector<std::string_view>& lines,
                                 const tarvo::RunContext& ctx, tarvo::ReaderState* state,
                                 bool isNew) {
  state->inNet = false;
  state->netDone = false;
  if (isNew) state->inZone = false;
  std::vector<NodeEntry> entries;
  for (std::string_view line : lines) {
    if (state->netDone) break;
    NodeEntry e;
    const bool skip = tarvo::ParseNodelistLine(line, ctx.zoneText, ctx.netText, state, &e);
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

// A table filled in full must match the plain reading; one cut short by a
// limit must be the start of it.
void Compare(const tarvo::NodeTable& table, const std::vector<NodeEntry>& expected,
             bool complete) {
  const size_t count = static_cast<size_t>(table.count());
  if (complete ? count != expected.size() : count > expected.size()) {
    Fault("the reader kept another number of entries than the lines hold");
  }
  for (size_t i = 0; i < count; ++i) {
    if (!SameEntry(table.At(static_cast<int>(i + 1)), expected[i])) {
      Fault("the reader kept another entry than the line holds");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t headerEnd = input.find('\n');
  const std::vector<std::string_view> fields = Fields(input.substr(0, headerEnd));
  const std::string_view edition =
      headerEnd == std::string_view::npos ? std::string_view() : input.substr(headerEnd + 1);
  const uint32_t boundary = Decimal(fields[2]) % kBlockSize;
  const uint32_t maxNodes = Decimal(fields[3]);

  std::string text = boundary > 0 ? Filler(kBlockSize - boundary) : std::string();
  text.append(edition);
  testing_support::TempDir dir;
  const std::string name = dir.File("NODELIST.001");
  testing_support::WriteFileText(name, text);

  platform::Screen screen;
  platform::Console console(&screen);
  tarvo::RunContext ctx(&console);
  ctx.zoneText = std::string(fields[0].substr(0, 5));
  ctx.netText = std::string(fields[1].substr(0, 5));
  ctx.maxNodes = maxNodes >= 1 && maxNodes <= 32767 ? static_cast<int16_t>(maxNodes)
                                                    : tarvo::ComputeMaxNodes(1000000);

  const std::vector<std::string_view> lines = PlainLines(text);
  tarvo::ReaderState plain;
  const std::vector<NodeEntry> newEntries = PlainRead(lines, ctx, &plain, true);
  tarvo::RunStatus status = tarvo::LoadNodelist(ctx, tarvo::PlainEdition(name), tarvo::Edition::kNew);
  if (status.isFileError()) Fault("reading a whole file failed");
  Compare(ctx.newTable, newEntries, status.goOn());
  if (!status.goOn()) return 0;

  const std::vector<NodeEntry> oldEntries = PlainRead(lines, ctx, &plain, false);
  status = tarvo::LoadNodelist(ctx, tarvo::PlainEdition(name), tarvo::Edition::kOld);
  if (status.isFileError()) Fault("reading a whole file failed");
  Compare(ctx.oldTable, oldEntries, status.goOn());
  return 0;
}
