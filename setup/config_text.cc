#include "setup/config_text.h"

#include "common/text.h"
#include "setup/config_fields.h"

namespace tarvo {
namespace {

bool IsBlankOrComment(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

// A tab, or any other control byte, in a text value is a slip of an editor
// (colour codes are printable, "%NNN%"); 1-based position, 0 when none.
size_t ControlByteAt(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7F) return i + 1;
  }
  return 0;
}

}  // namespace

std::string ConfigText(const ConfigRecord& record, platform::LocaleCharset charset) {
  std::string text;
  for (const ConfigField& field : ConfigFields()) {
    text += std::string(field.name) + "=" +
            platform::Cp437ToLocale(FieldValueText(record, field), charset);
    // The name of a choice, for the reader: "messageFormat=1 # JAM".
    const std::string name = ChoiceName(record, field);
    if (!name.empty()) text += " # " + name;
    text += "\n";
  }
  return text;
}

AssignResult AssignField(std::string_view assignment, ConfigRecord* record, std::string* error,
                         platform::LocaleCharset charset) {
  const size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) {
    *error = "'" + std::string(assignment) + "' is not NAME=VALUE";
    return AssignResult::kNotAssignment;
  }
  const std::string name(assignment.substr(0, equals));
  const ConfigField* field = FindConfigField(name);
  if (field == nullptr) {
    *error = "unknown field '" + name + "'";
    if (const ConfigField* nearest = NearestConfigField(name)) {
      *error += "; did you mean " + std::string(nearest->name) + "?";
    }
    return AssignResult::kRefused;
  }
  // Control bytes are judged on the text as written, before it becomes
  // code page 437, where 01h-1Fh are printable symbols a user may type.
  const std::string_view written = assignment.substr(equals + 1);
  if (field->kind == FieldKind::kText) {
    if (const size_t at = ControlByteAt(written)) {
      *error = name + ": control byte " + HexByte(static_cast<uint8_t>(written[at - 1])) +
               "h at character " + std::to_string(at) + " of the value";
      return AssignResult::kRefused;
    }
  }
  std::string value;
  platform::LocaleRefusal refusal;
  if (!platform::LocaleToCp437(written, charset, &value, &refusal)) {
    *error = name + ": " + platform::RefusalText(refusal);
    return AssignResult::kRefused;
  }
  std::string reason;
  if (!SetFieldValue(*field, value, record, &reason)) {
    *error = std::string(field->name) + ": " + reason;
    return AssignResult::kRefused;
  }
  return AssignResult::kDone;
}

bool ApplyConfigText(std::string_view text, ConfigRecord* record, uint32_t* lineNumber,
                     std::string* error, platform::LocaleCharset charset) {
  uint32_t number = 0;
  // A byte-order mark, which Windows editors put before UTF-8 text.
  size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (start < text.size()) {
    ++number;
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    if (IsBlankOrComment(line)) continue;
    if (AssignField(line, record, error, charset) != AssignResult::kDone) {
      *lineNumber = number;
      return false;
    }
  }
  return true;
}

}  // namespace tarvo
