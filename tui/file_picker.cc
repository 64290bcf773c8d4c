#include "tui/file_picker.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "platform/date_time.h"
#include "platform/dir.h"
#include "platform/memory.h"
#include "tui/key_help.h"
#include "tui/mouse.h"
#include "tui/video.h"
#include "tui/windows.h"

namespace tarvo {

namespace {

constexpr size_t kPatternLimit = 80;
constexpr int kEntryWidth = 14;    // a blank, 12 columns of name, a blank
constexpr int kNameColumns = 12;
constexpr char kLongNameMark = '\xAF';  // »: the name goes on
constexpr uint8_t kBlink = 0x80;
// What the list costs on the heap: each entry a block of this size and its
// name; reading stops when the heap would run out.
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kReadReserve = 64;
// The search finds normal, read-only and archive files; hidden files,
// system files and directories stay out.
constexpr uint8_t kSearchAttributes = platform::kAttrReadOnly | platform::kAttrArchive;

struct Entry {
  std::string name;  // the whole name, as it is on disk
  uint32_t size = 0;
  uint32_t time = 0;  // packed DOS date-time
  uint8_t attr = 0;
};

struct Picker {
  Picker(platform::Console& c, const VideoState& v, const PickerSettings& s)
      : console(c), settings(s), screenRows(v.screenRows) {}

  platform::Console& console;
  const PickerSettings& settings;
  const int screenRows;
  std::string directory;  // ends with a separator
  std::string mask;
  std::vector<Entry> entries;  // in the order the search returned them
  uint64_t totalSize = 0;
  uint32_t heapFree = 0;
  // Entries count from 1; the page shows first..last.
  int current = 0, first = 0, last = 0;
  bool detailed = true;
  int columns = 1;
  int rows = 8, left = 0, right = 0, top = 0, bottom = 0;
  RegionBuffer window;
  bool windowOpen = false;
  std::vector<uint8_t> screenCopy;
  int cursorColumn = 1, cursorRow = 1;
  uint8_t cursorStart = 0, cursorEnd = 0;

  int count() const { return static_cast<int>(entries.size()); }
  int perPage() const { return rows * columns; }
  int screenCells() const { return screenRows * platform::kScreenColumns; }
  // The window, titled with the directory and mask.
  WindowFrame frame() const {
    return {.left = left, .top = top, .right = right, .bottom = bottom, .title = directory + mask};
  }
  // Wider than five names the window would not fit the screen.
  int compactColumns() const { return std::clamp(settings.pickerColumns, 1, 5); }
};

void ComputeLayout(Picker& p) {
  const PickerSettings& s = p.settings;
  const int width = p.detailed ? 54 : p.compactColumns() * kEntryWidth + 1;
  if (s.pickerLeft < 1 || s.pickerLeft > platform::kScreenColumns) {
    p.left = (platform::kScreenColumns - width) / 2;
  } else {
    p.left = std::min(s.pickerLeft, platform::kScreenColumns - width);
  }
  p.right = p.left + width;
  p.top = s.pickerTop >= 1 && s.pickerTop <= p.screenRows - 2 ? s.pickerTop : 5;
  p.rows = s.pickerRows >= 1 && s.pickerRows <= 23 ? s.pickerRows : 8;
  p.bottom = p.top + p.rows + 1;
  if (p.bottom > p.screenRows) {
    p.bottom = p.screenRows;
    p.top = p.bottom - p.rows - 1;
  }
}

// A mask alone is looked for in the current directory; a pattern ending in
// a separator lists everything in that directory.
void SplitPattern(const std::string& pattern, const std::string& currentDir, std::string* dir,
                  std::string* mask) {
  *dir = DirectoryPart(pattern);
  if (dir->empty()) {
    *mask = pattern;
    // Added here whatever the path's length: the whole path is the result's.
    *dir = currentDir;
    if (dir->empty()) dir->push_back('/');
    platform::AppendSeparator(*dir);
  } else if (dir->size() == pattern.size()) {
    *mask = "*.*";
  } else {
    *mask = FileNamePart(pattern);
  }
}

std::string Digits(unsigned v) { return LongToText(static_cast<int32_t>(v)); }

// A name longer than its columns shows its first 11 characters and "»".
std::string NameColumn(const std::string& name) {
  if (name.size() > kNameColumns) return name.substr(0, kNameColumns - 1) + kLongNameMark;
  return PadRight(name, ' ', kNameColumns);
}

std::string EntryText(const Entry& e, bool detailed) {
  std::string text = NameColumn(e.name);
  if (!detailed) return text;
  // The size in 8 columns and four blanks; a size of more digits takes
  // blanks from the gap, so the line keeps its width (32 bits are at most
  // 10 digits).
  std::string size = std::to_string(e.size);
  if (size.size() < 8) size = PadLeft(size, ' ', 8);
  text += size + std::string(12 - size.size(), ' ');
  const platform::DateTime t = platform::UnpackDateTime(e.time);
  if (t.month >= 1 && t.month <= 12) text += MonthAbbrev(t.month) + " ";
  text += TwoDigits(Digits(t.day)) + "," + Digits(t.year) + "    ";
  const unsigned hour = t.hour;
  const unsigned shown = hour >= 13 && hour <= 23 ? hour - 12 : hour;
  text += PadLeft(Digits(shown), ' ', 2) + ":" + TwoDigits(Digits(t.minute)) +
          (hour > 12 ? "p" : "a") + "  ";
  text += (e.attr & platform::kAttrReadOnly) != 0 ? 'R' : ' ';
  text += (e.attr & platform::kAttrHidden) != 0 ? 'H' : ' ';
  text += (e.attr & platform::kAttrSystem) != 0 ? 'S' : ' ';
  text += (e.attr & platform::kAttrArchive) != 0 ? 'A' : ' ';
  return text;
}

// Writes inside the window's interior only.
void WriteInside(Picker& p, int col, int row, uint8_t attr, const std::string& text) {
  const int room = p.right - col;
  if (room <= 0 || row <= p.top || row >= p.bottom) return;
  WriteAt(p.console.screen(), col, row, attr,
          std::string_view(text).substr(0, static_cast<size_t>(room)));
}

int RowOf(const Picker& p, int n) { return p.top + 1 + (n - p.first) / p.columns; }

void DrawEntry(Picker& p, int n, uint8_t attr) {
  if (n < p.first || n > p.last) return;
  const int col = p.left + 1 + ((n - p.first) % p.columns) * kEntryWidth;
  WriteInside(p, col, RowOf(p, n), attr,
              " " + EntryText(p.entries[static_cast<size_t>(n - 1)], p.detailed) + " ");
}

void DrawPage(Picker& p) {
  // A page that ends with the list may leave rows of the one before: blank
  // them.
  if (p.last == p.count()) {
    const std::string blanks(static_cast<size_t>(p.right - p.left - 1), ' ');
    for (int row = RowOf(p, p.last); row <= p.bottom - 1; ++row) {
      WriteInside(p, p.left + 1, row, p.settings.pickerFileAttr, blanks);
    }
  }
  for (int n = p.first; n <= p.last; ++n) {
    if (n != p.current) DrawEntry(p, n, p.settings.pickerFileAttr);
  }
  DrawEntry(p, p.current, p.settings.pickerHighlightAttr);
}

void SetPage(Picker& p, int first) {
  p.first = first;
  p.last = std::min(first + p.perPage() - 1, p.count());
}

// The page that ends with the last entry, its rows aligned as the others.
void SetLastPage(Picker& p) {
  const int lastRowStart = (p.count() - 1) / p.columns * p.columns + 1;
  SetPage(p, std::max(1, lastRowStart - p.columns * (p.rows - 1)));
}

void Highlight(Picker& p, int n) {
  DrawEntry(p, p.current, p.settings.pickerFileAttr);
  p.current = n;
  DrawEntry(p, p.current, p.settings.pickerHighlightAttr);
}

// To an entry at most one row off the page, scrolling one row if needed.
void Step(Picker& p, int n) {
  if (n < p.first) {
    p.current = n;
    SetPage(p, p.first - p.columns);
    DrawPage(p);
  } else if (n > p.last) {
    p.current = n;
    SetPage(p, p.first + p.columns);
    DrawPage(p);
  } else {
    Highlight(p, n);
  }
}

void ToFirst(Picker& p) {
  if (p.first == 1) {
    Highlight(p, 1);
    return;
  }
  p.current = 1;
  SetPage(p, 1);
  DrawPage(p);
}

void ToLast(Picker& p) {
  if (p.last == p.count()) {
    Highlight(p, p.count());
    return;
  }
  p.current = p.count();
  SetLastPage(p);
  DrawPage(p);
}

void PageUp(Picker& p) {
  if (p.current <= 1) return;
  p.current = std::max(1, p.current - p.perPage());
  SetPage(p, std::max(1, p.first - p.perPage()));
  DrawPage(p);
}

void PageDown(Picker& p) {
  if (p.current >= p.count()) return;
  if (p.last == p.count()) {  // on the last page already
    Highlight(p, std::min(p.current + p.perPage(), p.count()));
    return;
  }
  p.current += p.perPage();
  SetPage(p, p.first + p.perPage());
  if (p.first + p.perPage() - 1 > p.count()) SetLastPage(p);
  while (p.current < p.first) p.current += p.columns;
  if (p.current > p.last) p.current = p.last;
  DrawPage(p);
}

// The window opens untitled; Retitle puts the path on it.
void OpenPickerWindow(Picker& p) {
  WindowFrame untitled = p.frame();
  untitled.title.clear();
  OpenWindow(p.console, p.window, untitled);
  p.windowOpen = true;
}

// The window's title edge shows the directory and mask, cut at the front
// with a triangle when too long.
void Retitle(Picker& p) { RetitleWindow(p.console, p.frame()); }

void SwitchView(Picker& p) {
  p.detailed = !p.detailed;
  p.columns = p.detailed ? 1 : p.compactColumns();
  CopyToScreen(p.screenCopy.data(), p.console.screen(), p.screenCells());
  ComputeLayout(p);
  int first = 1;
  while (first + p.perPage() - 1 < p.current) first += p.perPage();
  SetPage(p, first);
  OpenPickerWindow(p);
  Retitle(p);
  DrawPage(p);
}

// Reads the listing; false when the heap ran out (what was read stays).
bool ReadListing(Picker& p) {
  if (p.heapFree < kReadReserve) return false;
  WriteInside(p, p.left + 2, p.top + 1,
              static_cast<uint8_t>(p.settings.pickerReadingAttr | kBlink),
              "Reading files");
  platform::DirSearch search;
  platform::DirEntry found;
  uint16_t rc = search.First(p.directory + p.mask, kSearchAttributes, &found);
  while (rc == 0) {
    if (found.name != ".") {
      const uint64_t cost = kEntryBytes + static_cast<uint64_t>(found.name.size());
      if (p.heapFree < cost) return false;
      p.heapFree -= static_cast<uint32_t>(cost);
      p.totalSize += found.size;
      p.entries.push_back(Entry{found.name, found.size, found.time, found.attr});
    }
    if (p.heapFree < kEntryBytes) return false;
    rc = search.Next(&found);
  }
  return true;
}

bool LoadAndShow(Picker& p) {
  OpenPickerWindow(p);
  const bool complete = ReadListing(p);
  Retitle(p);
  if (p.count() > 0) {
    p.current = 1;
    SetPage(p, 1);
    DrawPage(p);
  } else {
    WriteInside(p, p.left + 2, p.top + 1,
                static_cast<uint8_t>(p.settings.pickerReadingAttr & ~kBlink),
                "No files ... ");
  }
  return complete;
}

// Closing the window sends the console's cursor home, so the cursor is
// put back after it.
void Restore(Picker& p) {
  if (p.windowOpen) CloseWindow(p.console, p.window);
  if (p.settings.restoreScreen) {
    CopyToScreen(p.screenCopy.data(), p.console.screen(), p.screenCells());
  }
  SetCursorPos(p.console, p.cursorColumn, p.cursorRow);
  SetCursorShape(p.console, p.cursorStart, p.cursorEnd);
  p.entries.clear();
  p.screenCopy.clear();
}

// The entry shown in the cell, 0 for none (the frame, a blank row, the
// gap right of the names).
int EntryAt(const Picker& p, int column, int row) {
  if (row <= p.top || row >= p.bottom || column <= p.left || column >= p.right) return 0;
  // A detailed entry is the whole row; names only stand kEntryWidth apart.
  const int place = p.detailed ? 0 : (column - p.left - 1) / kEntryWidth;
  if (place >= p.columns) return 0;
  const int n = p.first + (row - p.top - 1) * p.columns + place;
  return n <= p.last ? n : 0;
}

void RunKeys(Picker& p, platform::KeySource& keys, MouseState& mouse, std::string* result,
             uint16_t* status) {
  for (;;) {
    const uint8_t code = GetKey(keys, mouse);
    const int c = p.columns;
    // A click selects the entry under it and chooses it when it is the
    // one selected already; one beside the entries does nothing.
    if (code == kCodeLeftButton && mouse.click.valid) {
      const int n = EntryAt(p, mouse.click.column, mouse.click.row);
      if (n == 0) continue;
      if (n != p.current) {
        Highlight(p, n);
        continue;
      }
    }
    if (code == kCodeRightButton && mouse.click.valid &&
        (mouse.click.column < p.left || mouse.click.column > p.right ||
         mouse.click.row < p.top || mouse.click.row > p.bottom)) {
      continue;  // outside the window
    }
    switch (code) {
      case platform::kKeyEnter:
      case kCodeLeftButton:
        *result = p.directory + p.entries[static_cast<size_t>(p.current - 1)].name;
        return;
      case kCodeF1:
        ShowKeyHelp(p.console, keys, &mouse, PickerKeyHelp());
        break;
      case platform::kKeyEsc:
      case kCodeRightButton:
        if (p.settings.allowEscape) {
          *status = kPickCancelled;
          return;
        }
        break;
      case ' ':
        if (p.settings.allowViewToggle) SwitchView(p);
        break;
      case kCodeUp:
        if (p.current - c >= 1) Step(p, p.current - c);
        break;
      case kCodeDown:
        if (p.current + c <= p.count()) Step(p, p.current + c);
        break;
      case kCodeLeft:
        if (p.current > 1) Step(p, p.current - 1);
        break;
      case kCodeRight:
        if (p.current < p.count()) Step(p, p.current + 1);
        break;
      case kCodeHome:
        if (p.detailed) {
          ToFirst(p);
        } else {
          Highlight(p, p.current - (p.current - 1) % c);
        }
        break;
      case kCodeEnd:
        if (p.detailed) {
          ToLast(p);
        } else {
          Highlight(p, std::min(p.current - (p.current - 1) % c + c - 1, p.last));
        }
        break;
      case kCodePgUp:
        PageUp(p);
        break;
      case kCodePgDn:
        PageDown(p);
        break;
      case kCodeCtrlEnd:
        ToLast(p);
        break;
      case kCodeCtrlHome:
        ToFirst(p);
        break;
      default:
        break;
    }
  }
}

}  // namespace

PickerSettings InitFilePicker(const VideoState& video, MouseState& mouse) {
  PickerSettings settings;
  if (!video.colorAdapter) {
    settings.pickerFileAttr = MakeAttr(15, 0);
    settings.pickerHighlightAttr = MakeAttr(0, 7);
    settings.pickerNoFilesAttr = MakeAttr(7, 0);
    settings.pickerReadingAttr = MakeAttr(15, 0);
  }
  mouse.horizontalThreshold = 3;
  return settings;
}

PickedFile PickFile(const ScreenContext& screen, MouseState& mouse, const PickerSettings& settings,
                    const std::string& pattern) {
  platform::Console& console = screen.console;
  PickedFile picked;
  Picker p(console, screen.video, settings);
  p.detailed = settings.startDetailed;
  p.columns = p.detailed ? 1 : p.compactColumns();

  const uint32_t screenBytes = static_cast<uint32_t>(p.screenCells()) * 2;
  const uint32_t heap = platform::AvailableMemory();
  if (heap < screenBytes) {
    picked.status = kPickNoMemory;
    return picked;
  }
  p.heapFree = heap - screenBytes;
  p.screenCopy.resize(screenBytes);
  CopyFromScreen(console.screen(), p.screenCopy.data(), p.screenCells());
  GetCursor(console, &p.cursorColumn, &p.cursorRow, &p.cursorStart, &p.cursorEnd);
  HideCursor(console);
  DiscardMouseReports(mouse);

  const std::string currentDir = platform::CurrentDirectory();
  if (currentDir.empty()) {
    Restore(p);
    picked.status = kPickNoDirectory;
    return picked;
  }
  SplitPattern(pattern.substr(0, kPatternLimit), currentDir, &p.directory, &p.mask);
  ComputeLayout(p);
  if (!LoadAndShow(p)) {
    Restore(p);
    picked.status = kPickNoMemory;
    return picked;
  }
  if (p.count() == 0) {
    picked.status = kPickNoFiles;
    WriteInside(p, p.left + 1, p.top + 1, settings.pickerNoFilesAttr,
                "No files found.... press any key");
    GetKey(screen.keys, mouse);
  } else {
    RunKeys(p, screen.keys, mouse, &picked.name, &picked.status);
  }
  Restore(p);
  return picked;
}

}  // namespace tarvo
