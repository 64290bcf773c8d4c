#include "setup/config_screens.h"

#include <functional>
#include <utility>
#include <vector>

#include "common/text.h"
#include "setup/config_fields.h"
#include "tui/attributes.h"
#include "tui/color_codes.h"
#include "tui/field_editor.h"
#include "tui/menu.h"
#include "tui/screen_context.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {
namespace {

constexpr int kLabelColumn = 2;
constexpr int kMarkColumn = 22;  // the ">" over the label's last character
constexpr int kValueColumn = 24;
constexpr int kTextShown = 35;
constexpr int kAddressShown = 20;
constexpr uint8_t kValueForeground = 3;
constexpr uint8_t kDimmedForeground = 8;

// A row's field in the screens' colours: 15 on 1 while it is edited, the
// value's colour afterwards.
EditorOptions FieldOptions() {
  EditorOptions options;
  options.editForeground = 15;
  options.editBackground = 1;
  options.normalForeground = kValueForeground;
  options.normalBackground = 0;
  return options;
}

// How a row's value is typed and kept.
struct FieldRule {
  uint8_t maxLen = 0;    // characters typed
  size_t storeMax = 0;   // characters kept (colour codes can make more)
  EditorOptions options = FieldOptions();
};

// Text keeps its case, paths too: names on Linux have case.
FieldRule TextRule(const ConfigField& field) {
  FieldRule rule;
  rule.maxLen = static_cast<uint8_t>(field.typedMax != 0 ? field.typedMax : field.maxLength);
  rule.storeMax = field.maxLength;
  rule.options.viewWidth = kTextShown;
  rule.options.showColorCodes = field.showsColorCodes;
  return rule;
}

FieldRule NumberRule() {
  FieldRule rule;
  rule.maxLen = kNumberTextMax;
  rule.storeMax = kNumberTextMax;
  rule.options.numericOnly = true;
  rule.options.showColorCodes = true;
  rule.options.minValue = 1;
  rule.options.maxValue = 32767;
  return rule;
}

// A value in the value column. Cells are written directly, so a stored
// byte that the console would act on (a CR in a hand-made file) shows as
// its glyph.
void WriteValue(platform::Console& console, const WindowRect& interior, int row,
                const std::string& text) {
  WriteColored(console.screen(), interior.left + kValueColumn - 1, interior.top + row - 1,
               kValueForeground, 0, text);
}

// A stored value in its columns: padded to width, and, since its colour
// codes show as their characters, cut to width so it never runs past them.
std::string Shown(const std::string& value, int width) {
  return PadVisible(value, width).substr(0, static_cast<size_t>(width));
}

void WriteLabel(platform::Console& console, const WindowRect& interior, int row,
                const std::string& label, uint8_t fg) {
  console.Window(interior.left, interior.top, interior.right, interior.bottom);
  console.GotoXY(kLabelColumn, row);
  SetColors(console, fg, 0);
  console.Write(label);
}

// A row of the table behind each screen.
struct Row {
  MenuItem item;
  std::function<std::string()> shown;   // the value column; empty for none
  std::function<void(int row)> enter;   // row counts from 2
};

// Opens the window, writes the values, runs the menu until Esc.
void RunScreen(platform::Console& console, platform::KeySource& keys, const WindowFrame& frame,
               RegionBuffer& buffer, const std::vector<Row>& rows, MenuHooks hooks,
               MouseState* mouse) {
  OpenWindow(console, buffer, frame);
  const WindowRect interior = frame.Interior();
  std::vector<MenuItem> items;
  for (size_t i = 0; i < rows.size(); ++i) {
    items.push_back(rows[i].item);
    if (rows[i].shown) WriteValue(console, interior, static_cast<int>(i) + 2, rows[i].shown());
  }
  hooks.action = [&](int item) { rows[static_cast<size_t>(item - 1)].enter(item + 1); };
  VerticalMenu(console, keys, items, interior, hooks, mouse);
  CloseWindow(console, buffer);
}

std::string YesNo(uint8_t value) { return value != 0 ? "Yes" : "No "; }

// Builds the rows' actions over one record and one changed flag.
class RowMaker {
 public:
  RowMaker(const ScreenContext& screen, ConfigRecord& record, const WindowRect& interior,
           bool& changed)
      : screen_(screen), record_(record), interior_(interior), changed_(changed) {}

  Row Text(MenuItem item, std::string ConfigRecord::*field, FieldRule rule,
           std::function<void(FieldRule&)> adjust = nullptr) {
    ConfigRecord& record = record_;
    Row row{item, [&record, field] { return Shown(record.*field, kTextShown); }, nullptr};
    row.enter = [this, label = item.label, field, rule, adjust](int r) {
      FieldRule s = rule;
      if (adjust) adjust(s);
      std::string& stored = record_.*field;
      const std::string text = EditValue(r, label, stored, s);
      if (text != stored) {
        changed_ = true;
        stored = text.substr(0, s.storeMax);
      }
    };
    return row;
  }

  // The row of a field of the table.
  Row Field(const ConfigField& field) {
    const MenuItem item{field.label, field.help};
    switch (field.kind) {
      case FieldKind::kText: {
        // A *.MSG base is a directory: it gets its separator.
        std::function<void(FieldRule&)> adjust;
        if (field.directoryWhenMsg) {
          adjust = [this](FieldRule& s) {
            s.options.appendSeparator = record_.messageFormat == 0;
          };
        }
        return Text(item, field.text, TextRule(field), adjust);
      }
      case FieldKind::kNumberText:
        return Number(item, field.text);
      case FieldKind::kAddress:
        return Address(item, field.address, static_cast<uint8_t>(field.maxLength));
      case FieldKind::kChoice:
        return field.shownNames != nullptr ? Cycle(item, field) : Toggle(item, field.byte);
    }
    return Row{item, nullptr, [](int) {}};
  }

  // Zone and net: shown as stored, typed as a number of 1-32767.
  Row Number(MenuItem item, std::string ConfigRecord::*field) {
    Row row = Text(item, field, NumberRule());
    ConfigRecord& record = record_;
    row.shown = [&record, field] { return record.*field; };
    return row;
  }

  // Parsed when the edit ends; an empty text clears the address, one that
  // is not a whole address with a zone leaves it as it was and says so on
  // the help line. Counts as a change even after Esc.
  Row Address(MenuItem item, FidoAddress ConfigRecord::*field, uint8_t typed) {
    ConfigRecord& record = record_;
    Row row{item, [&record, field] { return Shown(AddressFieldText(record.*field), kAddressShown); },
            nullptr};
    row.enter = [this, label = item.label, field, typed, shown = row.shown](int r) {
      FieldRule rule;
      rule.maxLen = typed;
      rule.options.addressChars = true;
      FidoAddress& stored = record_.*field;
      const std::string text = EditValue(r, label, AddressFieldText(stored), rule);
      FidoAddress parsed;
      if (text.empty()) {
        stored = FidoAddress{};
      } else if (ParseAddressField(text, &parsed) && parsed.zone != 0) {
        stored = parsed;
      } else {
        notice_ = "Not an address: " + text + " (zone:net/node[.point])";
      }
      changed_ = true;
      // The field shows what is kept, not a refused text.
      WriteValue(screen_.console, interior_, r, shown());
    };
    return row;
  }

  // What the last action refused, for the help line; asked once.
  std::string TakeNotice() { return std::exchange(notice_, std::string()); }

  // 0, 1, 2, 0, ...: any value but the last goes up by one.
  Row Cycle(MenuItem item, const ConfigField& field) {
    ConfigRecord& record = record_;
    Row row{item, [&record, &field] { return ShownChoiceName(field, record.*field.byte); },
            nullptr};
    row.enter = [this, &field](int r) {
      uint8_t& value = record_.*field.byte;
      value = value == field.maxValue ? 0 : static_cast<uint8_t>(value + 1);
      changed_ = true;
      WriteValue(screen_.console, interior_, r, ShownChoiceName(field, value));
    };
    return row;
  }

  // No and Yes: any value but 0 becomes 0.
  Row Toggle(MenuItem item, uint8_t ConfigRecord::*field) {
    ConfigRecord& record = record_;
    Row row{item, [&record, field] { return YesNo(record.*field); }, nullptr};
    row.enter = [this, field](int r) {
      uint8_t& value = record_.*field;
      value = value == 0 ? 1 : 0;
      changed_ = true;
      WriteValue(screen_.console, interior_, r, YesNo(value));
    };
    return row;
  }

  // The rows of the fields a screen edits, in order.
  std::vector<Row> FieldRows(ConfigScreen screen) {
    std::vector<Row> rows;
    for (const ConfigField* field : ScreenFields(screen)) rows.push_back(Field(*field));
    return rows;
  }

 private:
  // The field edit of a row (counted from 2): the label unhighlighted with
  // ">" after it, the value edited in the value column. Answers the edited
  // text.
  std::string EditValue(int row, const std::string& label, const std::string& value,
                        const FieldRule& rule) {
    platform::Console& console = screen_.console;
    WriteLabel(console, interior_, row, label, 7);
    console.GotoXY(kMarkColumn, row);
    SetColors(console, 9, 0);
    console.Write(">");
    console.GotoXY(kValueColumn, row);
    std::string text = value;
    EditField(screen_, rule.options, text, rule.maxLen);
    return text;
  }

  const ScreenContext screen_;
  ConfigRecord& record_;
  const WindowRect interior_;
  bool& changed_;
  std::string notice_;
};

const char kEditConfigTitle[] = "Edit Config";
constexpr int kSendMessageItem = 5;  // on row 6
constexpr int kMessageBaseItem = 6;  // on row 7

const std::string kMessageBaseSetupLabel = "Message Base Setup   ";

// A screen of fields alone, in its window until Esc; what an address row
// refuses shows on the help line.
bool EditFieldScreen(platform::Console& console, platform::KeySource& keys,
                     const VideoState& video, ConfigRecord& record, MouseState* mouse,
                     const WindowFrame& frame, ConfigScreen screen) {
  bool changed = false;
  RowMaker make({console, keys, video}, record, frame.Interior(), changed);
  const std::vector<Row> rows = make.FieldRows(screen);
  MenuHooks hooks;
  hooks.notice = [&make] { return make.TakeNotice(); };
  RegionBuffer buffer;
  RunScreen(console, keys, frame, buffer, rows, hooks, mouse);
  return changed;
}

}  // namespace

bool EditMessageBase(platform::Console& console, platform::KeySource& keys,
                     const VideoState& video, ConfigRecord& record, MouseState* mouse) {
  return EditFieldScreen(console, keys, video, record, mouse,
                         {.left = 12, .top = 11, .right = 72, .bottom = 23,
                          .title = "Edit Message Base"},
                         ConfigScreen::kMessageBase);
}

bool EditFilenames(platform::Console& console, platform::KeySource& keys, const VideoState& video,
                   ConfigRecord& record, MouseState* mouse) {
  return EditFieldScreen(console, keys, video, record, mouse,
                         {.left = 12, .top = 11, .right = 72, .bottom = 21,
                          .title = "Edit Filenames"},
                         ConfigScreen::kFilenames);
}

bool RunEditConfigScreen(platform::Console& console, platform::KeySource& keys,
                         const VideoState& video, ConfigRecord& record,
                         const std::string& fileName, MouseState* mouse) {
  WindowFrame frame{.left = 10, .top = 9, .right = 70, .bottom = 19, .title = kEditConfigTitle};
  if (!fileName.empty()) frame.title += " (" + fileName + ")";
  WindowFrame dimmed = frame;
  dimmed.fg = kDimmedForeground;
  const WindowRect interior = frame.Interior();
  bool changed = false;
  RowMaker make({console, keys, video}, record, interior, changed);
  RegionBuffer buffer;

  // A sub-screen opens over this one, whose frame is dimmed meanwhile.
  auto subScreen = [&](bool (*run)(platform::Console&, platform::KeySource&, const VideoState&,
                                   ConfigRecord&, MouseState*)) {
    return [&, run](int) {
      DimWindowFrame(console, dimmed);
      if (run(console, keys, video, record, mouse)) changed = true;
      ActivateWindowFrame(console, frame);
      console.Window(interior.left, interior.top, interior.right, interior.bottom);
    };
  };
  auto postingOff = [&record] { return record.sendMessage == 0; };

  std::vector<Row> rows = make.FieldRows(ConfigScreen::kEditConfig);
  // Posting on or off: the row of its setup shows whether it can be chosen.
  Row& sendMessage = rows[kSendMessageItem - 1];
  sendMessage.enter = [&, toggle = sendMessage.enter](int row) {
    toggle(row);
    WriteLabel(console, interior, row + 1, kMessageBaseSetupLabel,
               postingOff() ? kDimmedForeground : 7);
  };
  rows.push_back(Row{{kMessageBaseSetupLabel,
                      "Message base definition for the optional message sending"},
                     nullptr, subScreen(EditMessageBase)});
  rows.push_back(Row{{"File Definitions     ",
                      "Define the path/name of the optional files              "},
                     nullptr, subScreen(EditFilenames)});
  MenuHooks hooks;
  hooks.skip = [&](int item) { return item == kMessageBaseItem && postingOff(); };
  hooks.labelForeground = [&](int item) -> uint8_t {
    return item == kMessageBaseItem && postingOff() ? kDimmedForeground : 7;
  };
  RunScreen(console, keys, frame, buffer, rows, hooks, mouse);
  return changed;
}

}  // namespace tarvo
