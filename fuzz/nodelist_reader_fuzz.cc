// Fuzz harness: the nodelist reader over a file. The input's first line is
// "ZONE NET [BOUNDARY [MAXNODES [BLOCK]]]", the rest is the edition. With
// BOUNDARY above 0 the file starts with comment lines that put the end of
// the reader's first block BOUNDARY bytes into the edition, so small inputs
// meet lines, CR LF pairs and Ctrl-Z cut by a block's end. Without BLOCK
// the edition is read by LoadNodelist with its 64 KB blocks; with BLOCK
// (1-65536) the reader takes blocks of that size, handed out in pieces of
// at most BLOCK / 3 + 1 bytes, so every line meets block ends.
//
// The file is read as the new and then as the old edition, and each table
// must hold what a plain reading of every line through the line parser
// gives: the reader's shortcuts (passing over lines outside the net, the
// block-wise search for Host and Zone lines, a Host line told by its first
// fields) must not change the result.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/console.h"
#include "testing/platform_test_util.h"
#include "platform/screen.h"
#include "report/reading/nodelist_reader.h"
#include "report/report_run.h"
#include "testing/plain_reading_test_util.h"

namespace {

using tarvo::NodeEntry;
namespace plain = tarvo::plain_reading;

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
  while (fields.size() < 5) {
    const size_t blank = header.find(' ');
    fields.push_back(header.substr(0, blank));
    if (blank == std::string_view::npos) break;
    header.remove_prefix(blank + 1);
  }
  fields.resize(5);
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

// A table filled in full must match the plain reading; one cut short by a
// limit must be the start of it.
void Compare(const tarvo::NodeTable& table, const std::vector<NodeEntry>& expected,
             bool complete) {
  const size_t count = static_cast<size_t>(table.count());
  if (complete ? count != expected.size() : count > expected.size()) {
    Fault("the reader kept another number of entries than the lines hold");
  }
  for (size_t i = 0; i < count; ++i) {
    if (!plain::SameEntry(table.At(static_cast<int>(i + 1)), expected[i])) {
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
  const uint32_t maxNodes = Decimal(fields[3]);
  const size_t block = Decimal(fields[4]) % (tarvo::TextFileReader::kBlockSize + 1);
  const size_t blockSize = block > 0 ? block : tarvo::TextFileReader::kBlockSize;
  const size_t boundary = Decimal(fields[2]) % blockSize;

  std::string text = boundary > 0 ? Filler(blockSize - boundary) : std::string();
  text.append(edition);
  testing_support::TempDir dir;
  const std::string name = dir.File("NODELIST.001");
  if (block == 0) testing_support::WriteFileText(name, text);

  platform::Screen screen;
  platform::Console console(&screen);
  tarvo::RunContext ctx(&console);
  ctx.zoneText = std::string(fields[0].substr(0, 5));
  ctx.netText = std::string(fields[1].substr(0, 5));
  ctx.maxNodes = maxNodes >= 1 && maxNodes <= 32767 ? static_cast<int16_t>(maxNodes)
                                                    : tarvo::ComputeMaxNodes(1000000);
  auto read = [&](tarvo::Edition which) {
    if (block == 0) return tarvo::LoadNodelist(ctx, tarvo::PlainEdition(name), which);
    tarvo::TextFileReader reader(blockSize);
    reader.Open(std::make_unique<plain::MemorySource>(text, static_cast<uint32_t>(block / 3 + 1)));
    return tarvo::ReadNetEntries(ctx, reader, name, which);
  };

  const std::vector<std::string_view> lines = plain::KeptLines(text);
  tarvo::ReaderState plainState;
  const std::vector<NodeEntry> newEntries = plain::PlainRead(lines, ctx, &plainState, true);
  tarvo::RunStatus status = read(tarvo::Edition::kNew);
  if (status.isFileError()) Fault("reading a whole file failed");
  Compare(ctx.newTable, newEntries, status.goOn());
  if (!status.goOn()) return 0;

  const std::vector<NodeEntry> oldEntries = plain::PlainRead(lines, ctx, &plainState, false);
  status = read(tarvo::Edition::kOld);
  if (status.isFileError()) Fault("reading a whole file failed");
  Compare(ctx.oldTable, oldEntries, status.goOn());
  return 0;
}
