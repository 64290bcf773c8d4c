// For the fuzz harnesses of the nodelist reader and the nodediff applier:
// a text's lines taken apart a second, plain way.
#ifndef TARVO_REPORT_TEXT_FUZZ_UTIL_H_
#define TARVO_REPORT_TEXT_FUZZ_UTIL_H_

#include <string_view>
#include <vector>

namespace tarvo {

// The whole lines by the text reader's rules: CR, LF or CR LF end a line,
// Ctrl-Z ends the text, a last line without its end is one all the same.
std::vector<std::string_view> WholeLines(std::string_view text);

}  // namespace tarvo

#endif  // TARVO_REPORT_TEXT_FUZZ_UTIL_H_
