#include "setup/config_text.h"

#include "setup/config_fields.h"

namespace tarvo {
namespace {

bool IsBlankOrComment(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::string ConfigText(const ConfigRecord& record, platform::LocaleCharset charset) {
  std::string text;
  for (const ConfigField& field : ConfigFields()) {
    text += std::string(field.name) + "=" +
            platform::Cp437ToLocale(FieldValueText(record, field), charset) + "\n";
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
    return AssignResult::kRefused;
  }
  std::string value;
  platform::LocaleRefusal refusal;
  if (!platform::LocaleToCp437(assignment.substr(equals + 1), charset, &value, &refusal)) {
    *error = name + ": " + platform::RefusalText(refusal);
    return AssignResult::kRefused;
  }
  std::string reason;
  if (!SetFieldValue(*field, value, record, &reason)) {
    *error = name + ": " + reason;
    return AssignResult::kRefused;
  }
  return AssignResult::kDone;
}

bool ApplyConfigText(std::string_view text, ConfigRecord* record, uint32_t* lineNumber,
                     std::string* error, platform::LocaleCharset charset) {
  uint32_t number = 0;
  size_t start = 0;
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
