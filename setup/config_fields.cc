#include "setup/config_fields.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"

namespace tarvo {
namespace {

constexpr size_t kAddressTyped = 19;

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

ConfigField Choice(const char* name, uint8_t ConfigRecord::*member, uint8_t maxValue,
                   const char* const* names = nullptr) {
  ConfigField f{name, FieldKind::kChoice, 0, maxValue};
  f.byte = member;
  f.choiceNames = names;
  return f;
}

// In the order of their values, as the record keeps them.
constexpr const char* kFormatNames[] = {"MSG", "JAM", "Squish"};
constexpr const char* kTypeNames[] = {"local", "echomail", "netmail"};

bool SameName(const std::string& a, const char* b) {
  const std::string_view other(b);
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(other[i])) return false;
  }
  return true;
}

// The optimal string alignment distance of a and b, case aside: the edits
// (a character inserted, deleted, changed, or two neighbours swapped) that
// make one the other.
size_t NameDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = LowerChar(a[i - 1]) == LowerChar(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && LowerChar(a[i - 1]) == LowerChar(b[j - 2]) &&
          LowerChar(a[i - 2]) == LowerChar(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The value without the blanks and the comment --show puts after it.
std::string WithoutComment(const std::string& value) {
  std::string v = value.substr(0, value.find('#'));
  const size_t end = v.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : v.substr(0, end + 1);
}

ConfigField Address(const char* name, FidoAddress ConfigRecord::*member) {
  ConfigField f{name, FieldKind::kAddress, kAddressTyped, 0};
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

// Where a field is edited, for the screens.
ConfigField On(ConfigField f, ConfigScreen screen, int row, const char* label, const char* help) {
  f.screen = screen;
  f.row = row;
  f.label = label;
  f.help = help;
  return f;
}

// A text edited with its colour codes shown.
ConfigField ShowingCodes(ConfigField f, size_t typedMax = 0) {
  f.showsColorCodes = true;
  f.typedMax = typedMax;
  return f;
}

ConfigField Shown(ConfigField f, const char* const* names) {
  f.shownNames = names;
  return f;
}

constexpr const char* kShownFormatNames[] = {"*.MSG ", "JAM   ", "Squish", "ERROR!"};
constexpr const char* kShownTypeNames[] = {"Local   ", "Echomail", "Netmail ", "ERROR!  "};

constexpr size_t kNodelistPathTyped = 78;  // one short of what the record holds

}  // namespace

const std::vector<ConfigField>& ConfigFields() {
  using enum ConfigScreen;
  static const std::vector<ConfigField> fields = [] {
    ConfigField messageBase =
        On(ShowingCodes(Text("messageBase", &ConfigRecord::messageBase, kPathMax)), kMessageBase,
           2, "Message Base        :",
           "For *.MSG the directory of the messages, for JAM/Squish path/name");
    messageBase.directoryWhenMsg = true;
    return std::vector<ConfigField>{
        On(ShowingCodes(Text("description", &ConfigRecord::description, kDescriptionMax)),
           kEditConfig, 1, "Network Description :",
           "Description of this network placed on first line of file"),
        On(NumberText("zoneNumber", &ConfigRecord::zoneNumber), kEditConfig, 2,
           "Zone Number         :", "Zone number this network is located in                  "),
        On(NumberText("netNumber", &ConfigRecord::netNumber), kEditConfig, 3,
           "Network Number      :", "Network number for this network                         "),
        On(ShowingCodes(Text("nodelistPath", &ConfigRecord::nodelistPath, kPathMax),
                        kNodelistPathTyped),
           kEditConfig, 4, "Nodelist Path/File  :",
           "path/name of your nodelists, without the extension      "),
        On(ShowingCodes(Text("topFile", &ConfigRecord::topFile, kPathMax)), kFilenames, 1,
           "Top File            :", "This file is placed at the top of the report"),
        On(ShowingCodes(Text("newNodesFile", &ConfigRecord::newNodesFile, kPathMax)), kFilenames,
           2, "New Nodes File      :", "This file is placed in the report when there are new nodes"),
        On(ShowingCodes(Text("deletedNodesFile", &ConfigRecord::deletedNodesFile, kPathMax)),
           kFilenames, 3, "Deleted Nodes File  :",
           "This file is placed in the report when there are deleted nodes"),
        On(ShowingCodes(Text("downNodesFile", &ConfigRecord::downNodesFile, kPathMax)),
           kFilenames, 4, "Down Nodes File     :",
           "This file is placed in the report when there are down nodes"),
        On(ShowingCodes(Text("changedNodesFile", &ConfigRecord::changedNodesFile, kPathMax)),
           kFilenames, 5, "Changed Nodes File  :",
           "This file is placed in the report when nodes have had changes"),
        On(ShowingCodes(Text("bottomFile", &ConfigRecord::bottomFile, kPathMax)), kFilenames, 6,
           "Bottom File         :", "This file is placed at the bottom of the report"),
        On(ShowingCodes(Text("outputFile", &ConfigRecord::outputFile, kPathMax)), kFilenames, 7,
           "Output File         :",
           "If this entry is NOT blank, the report will be saved to this file"),
        messageBase,
        On(Shown(Choice("messageFormat", &ConfigRecord::messageFormat, 2, kFormatNames),
                 kShownFormatNames),
           kMessageBase, 1, "Message Format      :", "JAM, Squish, or *.MSG"),
        On(Shown(Choice("messageType", &ConfigRecord::messageType, 2, kTypeNames),
                 kShownTypeNames),
           kMessageBase, 3, "Message Base Type   :", "Local, Echomail, or Netmail"),
        On(Text("messageFrom", &ConfigRecord::messageFrom, kNameMax), kMessageBase, 4,
           "Message From        :", "Name placed in the FROM field of the message"),
        On(Text("messageTo", &ConfigRecord::messageTo, kNameMax), kMessageBase, 5,
           "Message To          :", "Name placed in the TO field of the message"),
        On(Text("messageSubject", &ConfigRecord::messageSubject, kSubjectMax), kMessageBase, 6,
           "Message Subject     :", "Text placed in the SUBJECT field of the message"),
        On(Text("originLine", &ConfigRecord::originLine, kOriginLineMax), kMessageBase, 7,
           "Origin Line         :", "Text used as the ORIGIN line in the message (Echomail only)"),
        On(Address("originAddress", &ConfigRecord::originAddress), kMessageBase, 8,
           "Origin Address      :", "Origin Address that this message is from (Echomail, Netmail)"),
        On(Address("destinationAddress", &ConfigRecord::destinationAddress), kMessageBase, 9,
           "Destination Address :", "Destination Address that this message is to (Netmail)"),
        On(Choice("sendMessage", &ConfigRecord::sendMessage, 1), kEditConfig, 5,
           "Send Message?       :", "Should Tarvo post the results in a message?             "),
    };
  }();
  return fields;
}

std::vector<const ConfigField*> ScreenFields(ConfigScreen screen) {
  std::vector<const ConfigField*> fields;
  for (const ConfigField& field : ConfigFields()) {
    if (field.screen == screen) fields.push_back(&field);
  }
  std::sort(fields.begin(), fields.end(),
            [](const ConfigField* a, const ConfigField* b) { return a->row < b->row; });
  return fields;
}

std::string ShownChoiceName(const ConfigField& field, uint8_t value) {
  return field.shownNames[value <= field.maxValue ? value : field.maxValue + 1];
}

const ConfigField* FindConfigField(const std::string& name) {
  for (const ConfigField& field : ConfigFields()) {
    if (SameName(name, field.name)) return &field;
  }
  return nullptr;
}

const ConfigField* NearestConfigField(const std::string& name) {
  // Two edits for the long names, one for a name of up to five letters:
  // nearer than that, a suggestion is a guess.
  const size_t limit = name.size() > 5 ? 2 : 1;
  const ConfigField* nearest = nullptr;
  size_t best = limit + 1;
  for (const ConfigField& field : ConfigFields()) {
    // The lengths' difference is a floor of the distance: a long line of
    // a text form is not compared letter by letter.
    const size_t length = std::string_view(field.name).size();
    if (name.size() > length + limit || length > name.size() + limit) continue;
    const size_t distance = NameDistance(name, field.name);
    if (distance < best) {
      best = distance;
      nearest = &field;
    }
  }
  return nearest;
}

std::string ChoiceName(const ConfigRecord& record, const ConfigField& field) {
  if (field.kind != FieldKind::kChoice || field.choiceNames == nullptr) return {};
  const uint8_t value = record.*field.byte;
  return value <= field.maxValue ? field.choiceNames[value] : std::string();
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
      const std::string bare = WithoutComment(value);
      uint32_t number = 0;
      bool named = false;
      for (uint32_t i = 0; field.choiceNames != nullptr && i <= field.maxValue; ++i) {
        if (SameName(bare, field.choiceNames[i])) {
          number = i;
          named = true;
        }
      }
      if (!named && !ParseDecimal(bare, field.maxValue, &number)) {
        *error = "'" + value + "' is not a number from 0 to " + std::to_string(field.maxValue);
        if (field.choiceNames != nullptr) {
          *error += " or a name (";
          for (uint32_t i = 0; i <= field.maxValue; ++i) {
            *error += std::string(i == 0 ? "" : ", ") + field.choiceNames[i];
          }
          *error += ")";
        }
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
