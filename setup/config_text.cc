#include "setup/config_text.h"

#include "setup/config_fields.h"

namespace tarvo {
namespace {

bool IsBlankOrComment(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::string ConfigText(const ConfigRecord& record) {
  std::string text;
  for (const ConfigField& field : ConfigFields()) {
    text += std::string(field.name) + "=" + FieldValueText(record, field);
    // The name of a choice, for the reader: "messageFormat=1 # JAM".
    const std::string name = ChoiceName(record, field);
    if (!name.empty()) text += " # " + name;
    text += "\n";
  }
  return text;
}

AssignResult AssignField(std::string_view assignment, ConfigRecord* record, std::string* error) {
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
  std::string reason;
  if (!SetFieldValue(*field, std::string(assignment.substr(equals + 1)), record, &reason)) {
    *error = std::string(field->name) + ": " + reason;
    return AssignResult::kRefused;
  }
  return AssignResult::kDone;
}

bool ApplyConfigText(std::string_view text, ConfigRecord* record, uint32_t* lineNumber,
                     std::string* error) {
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
    if (AssignField(line, record, error) != AssignResult::kDone) {
      *lineNumber = number;
      return false;
    }
  }
  return true;
}

}  // namespace tarvo
