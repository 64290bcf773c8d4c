// Fuzz harness: the nodelist line parser. The input's first line names the
// zone and net ("2,250"); every further line (cut to 255 characters, as the
// reader keeps them) is parsed in turn with one reader state.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/text.h"
#include "report/reading/nodelist_reader.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// A template because the name fields checked below may differ in their capacity N.
template <size_t N>
void CheckName(const tarvo::ShortString<N>& field) {
  if (field.view().find('_') != std::string_view::npos) Fault("an underscore left in a name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t headerEnd = text.find('\n');
  const std::string_view header = text.substr(0, headerEnd);
  // Without the npos test, npos + 1 would wrap to 0 and the header would be parsed as a nodelist
  // line.
  text = headerEnd == std::string_view::npos ? std::string_view() : text.substr(headerEnd + 1);
  const size_t comma = header.find(',');
  // With no comma the whole header, cut to 5 characters, is the zone and the net stays empty.
  const std::string_view zone = header.substr(0, comma).substr(0, 5);
  const std::string_view net =
      comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1).substr(0, 5);

  tarvo::ReaderState state;
  tarvo::NodeEntry entry;
  while (!text.empty()) {
    // CR and LF each end a line, so "a\r\nb" gives "a", an empty line and "b"; the empty one is
    // parsed too.
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end).substr(0, tarvo::kMaxString);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    const bool skip = tarvo::ParseNodelistLine(line, zone, net, &state, &entry);
    // A semicolon anywhere in the kept 255 characters must make the parser skip the line, and
    // nothing else may.
    if (skip != (line.find(';') != std::string_view::npos)) Fault("a comment not skipped");
    if (skip) continue;
    if (line.substr(0, entry.keyword.length) != entry.keyword.view()) {
      Fault("the keyword is not the start of the line");
    }
    CheckName(entry.bbsName);
    CheckName(entry.location);
    CheckName(entry.sysopName);
    // The state carries over from line to line, so inNet must still be set once netDone is.
    if (state.netDone && !state.inNet) Fault("a net ended that was never entered");
  }
  return 0;
}
