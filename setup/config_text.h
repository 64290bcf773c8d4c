// The text form of a configuration: what `tarvocfg --show` prints and
// `tarvocfg --set FILE --from TEXT` reads back. One field a line as
// NAME=VALUE (the names and values of config_fields); reading also takes
// blank lines and comments (lines whose first non-blank is #), lines
// that end in LF, CR LF or CR, and a UTF-8 byte-order mark at the start.
#ifndef TARVO_SETUP_CONFIG_TEXT_H_
#define TARVO_SETUP_CONFIG_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "platform/locale_text.h"

namespace tarvo {

// A text form longer than this is no configuration (a whole --show with
// comments is a few kilobytes).
constexpr size_t kConfigTextMax = 65536;

// Every field in record order, each line ended by LF, its code page 437
// characters in charset; a choice that has a name is followed by it as a
// comment ("messageFormat=1 # JAM").
std::string ConfigText(const ConfigRecord& record,
                       platform::LocaleCharset charset = platform::LocaleCharset::kBytes);

enum class AssignResult : uint8_t {
  kDone,
  kNotAssignment,  // no '=' in it
  kRefused,        // an unknown name or a value that does not fit
};
// Sets the field that NAME=VALUE names, VALUE in charset and stored as code
// page 437 (a character without a form there is refused). *error gets a
// one-line reason unless it is done.
AssignResult AssignField(std::string_view assignment, ConfigRecord* record, std::string* error,
                         platform::LocaleCharset charset = platform::LocaleCharset::kBytes);

// Applies the lines of text in order. At the first line that is neither
// blank, a comment nor an assignment that is done it stops and answers
// false with the line's number (from 1) and the reason; the record may then
// hold the lines before it, so callers write nothing.
bool ApplyConfigText(std::string_view text, ConfigRecord* record, uint32_t* lineNumber,
                     std::string* error,
                     platform::LocaleCharset charset = platform::LocaleCharset::kBytes);

}  // namespace tarvo

#endif  // TARVO_SETUP_CONFIG_TEXT_H_
