// The one table of the configuration record's fields: by name and as
// text, what `tarvocfg --show` prints and `tarvocfg --set` reads, and
// where and how the screens edit each of them.
#ifndef TARVO_SETUP_CONFIG_FIELDS_H_
#define TARVO_SETUP_CONFIG_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_record.h"

namespace tarvo {

enum class FieldKind : uint8_t {
  kText,        // any bytes, up to the field's capacity
  kNumberText,  // decimal text of 1 to 32767, or empty (zoneNumber, netNumber)
  kChoice,      // a byte from 0 to its maximum, or (where it has them) its name
  kAddress,     // zone:net/node or zone:net/node.point
};

// The three screens of tarvocfg that edit a record: "Edit Config", and
// over it "Edit Message Base" and "Edit Filenames".
enum class ConfigScreen : uint8_t { kEditConfig, kMessageBase, kFilenames };

// One field of the record, for the text form and the screens alike.
struct ConfigField {
  const char* name;
  FieldKind kind;
  // kText, kNumberText: capacity in characters; kAddress: the characters
  // the screen lets one type.
  size_t maxLength;
  uint8_t maxValue;  // kChoice
  std::string ConfigRecord::*text = nullptr;
  uint8_t ConfigRecord::*byte = nullptr;
  FidoAddress ConfigRecord::*address = nullptr;
  // kChoice: the names of the values 0 to maxValue, or nullptr for none.
  const char* const* choiceNames = nullptr;

  // Where the screens edit it: the screen, its row there (from 1), the
  // label as the screen shows it and the help line.
  ConfigScreen screen = ConfigScreen::kEditConfig;
  int row = 0;
  const char* label = "";
  const char* help = "";
  // kText: the characters one may type, where fewer than maxLength (0:
  // maxLength); whether the edit shows colour codes as they are typed;
  // whether a *.MSG base's directory gets its separator.
  size_t typedMax = 0;
  bool showsColorCodes = false;
  bool directoryWhenMsg = false;
  // kChoice: the names the screen shows for the values 0 to maxValue, all
  // of one width, with the one for any other value after them; nullptr for
  // a field the screen toggles as Yes and No.
  const char* const* shownNames = nullptr;
};

// Every field but the reserved bytes, in record order.
const std::vector<ConfigField>& ConfigFields();
// The fields a screen edits, in the order of its rows.
std::vector<const ConfigField*> ScreenFields(ConfigScreen screen);
// The name a screen shows for a kChoice field's value.
std::string ShownChoiceName(const ConfigField& field, uint8_t value);
// nullptr when no field has that name (compared without regard to the
// case of A-Z).
const ConfigField* FindConfigField(const std::string& name);
// The field whose name is nearest to a name no field has (a letter or two
// missing, extra, changed or swapped), or nullptr when none is that near.
const ConfigField* NearestConfigField(const std::string& name);
// The name of a kChoice field's value, or empty when it has none.
std::string ChoiceName(const ConfigRecord& record, const ConfigField& field);

// The value as --show prints it: texts as stored, numbers in decimal,
// addresses as zone:net/node.point.
std::string FieldValueText(const ConfigRecord& record, const ConfigField& field);
// Parses value and stores it; false and a one-line reason (without the
// field name) when the value does not fit the field. Nothing is cut. A
// kChoice value takes its name in any case, and may be followed by blanks
// and a comment from '#' on (as --show prints it).
bool SetFieldValue(const ConfigField& field, const std::string& value, ConfigRecord* record,
                   std::string* error);

}  // namespace tarvo

#endif  // TARVO_SETUP_CONFIG_FIELDS_H_
