#include "setup/config_fields.h"

#include "common/text.h"

namespace tarvo {
namespace {

ConfigField Text(const char* name, std::string ConfigRecord::*member, size_t maxLength) {
  ConfigField f{name, FieldKind::kText, maxLength, 0};
  f.text = member;
  return f;
}

ConfigField NumberText(const char* name, std::string ConfigRecord::*member) {
  ConfigField f{name, FieldKind::kNumberText, kNumberTextMax, 0};
  f.text = member;
  return f;
}

ConfigField Choice(const char* name, uint8_t ConfigRecord::*member, uint8_t maxValue) {
  ConfigField f{name, FieldKind::kChoice, 0, maxValue};
  f.byte = member;
  return f;
}

ConfigField Address(const char* name, FidoAddress ConfigRecord::*member) {
  ConfigField f{name, FieldKind::kAddress, 0, 0};
  f.address = member;
  return f;
}

// Decimal digits only, no sign or blank; false when empty, not digits or
// above limit.
bool ParseDecimal(const std::string& text, uint32_t limit, uint32_t* value) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

}  // namespace

const std::vector<ConfigField>& ConfigFields() {
  static const std::vector<ConfigField> fields = {
      Text("description", &ConfigRecord::description, kDescriptionMax),
      NumberText("zoneNumber", &ConfigRecord::zoneNumber),
      NumberText("netNumber", &ConfigRecord::netNumber),
      Text("nodelistPath", &ConfigRecord::nodelistPath, kPathMax),
      Text("topFile", &ConfigRecord::topFile, kPathMax),
      Text("newNodesFile", &ConfigRecord::newNodesFile, kPathMax),
      Text("deletedNodesFile", &ConfigRecord::deletedNodesFile, kPathMax),
      Text("downNodesFile", &ConfigRecord::downNodesFile, kPathMax),
      Text("changedNodesFile", &ConfigRecord::changedNodesFile, kPathMax),
      Text("bottomFile", &ConfigRecord::bottomFile, kPathMax),
      Text("outputFile", &ConfigRecord::outputFile, kPathMax),
      Text("messageBase", &ConfigRecord::messageBase, kPathMax),
      Choice("messageFormat", &ConfigRecord::messageFormat, 2),
      Choice("messageType", &ConfigRecord::messageType, 2),
      Text("messageFrom", &ConfigRecord::messageFrom, kNameMax),
      Text("messageTo", &ConfigRecord::messageTo, kNameMax),
      Text("messageSubject", &ConfigRecord::messageSubject, kSubjectMax),
      Text("originLine", &ConfigRecord::originLine, kOriginLineMax),
      Address("originAddress", &ConfigRecord::originAddress),
      Address("destinationAddress", &ConfigRecord::destinationAddress),
      Choice("sendMessage", &ConfigRecord::sendMessage, 1),
  };
  return fields;
}

const ConfigField* FindConfigField(const std::string& name) {
  for (const ConfigField& field : ConfigFields()) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

std::string FieldValueText(const ConfigRecord& record, const ConfigField& field) {
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kNumberText:
      return record.*field.text;
    case FieldKind::kChoice:
      return std::to_string(record.*field.byte);
    case FieldKind::kAddress:
      return AddressText4D(record.*field.address);
  }
  return {};
}

bool SetFieldValue(const ConfigField& field, const std::string& value, ConfigRecord* record,
                   std::string* error) {
  switch (field.kind) {
    case FieldKind::kText:
      if (value.size() > field.maxLength) {
        *error = "value is " + std::to_string(value.size()) + " characters long, at most " +
                 std::to_string(field.maxLength) + " fit";
        return false;
      }
      record->*field.text = value;
      return true;
    case FieldKind::kNumberText: {
      uint32_t number = 0;
      // Empty is what a new record holds; otherwise the editor's range.
      if (!value.empty() && (!ParseDecimal(value, 32767, &number) || number == 0)) {
        *error = "'" + value + "' is not a number from 1 to 32767";
        return false;
      }
      record->*field.text = value;
      return true;
    }
    case FieldKind::kChoice: {
      uint32_t number = 0;
      if (!ParseDecimal(value, field.maxValue, &number)) {
        *error = "'" + value + "' is not a number from 0 to " + std::to_string(field.maxValue);
        return false;
      }
      record->*field.byte = static_cast<uint8_t>(number);
      return true;
    }
    case FieldKind::kAddress: {
      FidoAddress address;
      if (!ParseAddressField(value, &address)) {
        *error = "'" + value + "' is not an address of the form zone:net/node[.point]";
        return false;
      }
      record->*field.address = address;
      return true;
    }
  }
  return false;
}

}  // namespace tarvo
