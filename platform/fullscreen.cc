#include "platform/fullscreen.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <curses.h>
#include <term.h>

#include "platform/cp437.h"

namespace platform {
namespace {

// Set by the handler, acted on by the key loop: the handler itself may not
// touch curses.
volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t resized = 0;

extern "C" void NoteSignal(int sig) {
  if (sig == SIGWINCH) {
    resized = 1;
  } else {
    pendingSignal = sig;
  }
}

// The resize is ours too: curses notices its own only when a read is
// interrupted, not in a read that times out.
constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr size_t kCaughtCount = sizeof kCaughtSignals / sizeof kCaughtSignals[0];
struct sigaction savedActions[kCaughtCount];

void CatchSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = NoteSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a waiting read returns and sees the flag
  for (size_t i = 0; i < kCaughtCount; ++i) {
    sigaction(kCaughtSignals[i], &sa, &savedActions[i]);
  }
}

void ReleaseSignals() {
  for (size_t i = 0; i < kCaughtCount; ++i) {
    sigaction(kCaughtSignals[i], &savedActions[i], nullptr);
  }
}

bool TerminalSize(int* cols, int* rows) {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

// Glyphs go out as UTF-8: the environment's character type when it is
// UTF-8, C.UTF-8 otherwise.
void ChooseUtf8Locale() {
  const char* set = std::setlocale(LC_CTYPE, "");
  if (set != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

const char* StringCapability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

int KeyCodeOf(const char* name) {
  const char* sequence = StringCapability(name);
  if (sequence == nullptr) return 0;
  const int code = key_defined(sequence);
  return code > 0 ? code : 0;
}

// PC colour n (0-7) as the ANSI colour of the same meaning.
int AnsiColor(int pc) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

constexpr int kCursorHidden = 0, kCursorUnderline = 1, kCursorBlock = 2;

constexpr size_t kPendingReports = 256;

}  // namespace

FullScreenTerminal::FullScreenTerminal(Console* console) : console_(console) {}

FullScreenTerminal::~FullScreenTerminal() { Close(); }

std::unique_ptr<FullScreenTerminal> FullScreenTerminal::Open(Console* console,
                                                             std::string* problem) {
  std::unique_ptr<FullScreenTerminal> terminal(new FullScreenTerminal(console));
  if (!terminal->Start(problem)) return nullptr;
  return terminal;
}

bool FullScreenTerminal::Start(std::string* problem) {
  if (::isatty(STDIN_FILENO) != 1) {
    *problem = "standard input is not a terminal";
    return false;
  }
  if (::isatty(STDOUT_FILENO) != 1) {
    *problem = "standard output is not a terminal";
    return false;
  }
  int cols = 0, rows = 0;
  if (!TerminalSize(&cols, &rows)) {
    *problem = "its size cannot be read";
    return false;
  }
  if (cols < kScreenColumns || rows < kScreenRows) {
    *problem = "this one is " + std::to_string(cols) + " x " + std::to_string(rows);
    return false;
  }
  ChooseUtf8Locale();
  // The size comes from the terminal itself, never from LINES or COLUMNS.
  use_env(FALSE);
  use_tioctl(TRUE);
  CatchSignals();
  SCREEN* curses = newterm(nullptr, stdout, stdin);
  if (curses == nullptr) {
    ReleaseSignals();
    *problem = "its type is not known";
    return false;
  }
  set_term(curses);
  open_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(25);
  curs_set(0);
  cursorStyle_ = kCursorHidden;

  if (has_colors() && start_color() == OK) {
    colors_ = COLORS;
    colorPairs_ = COLOR_PAIRS;
    const int foregrounds = colors_ >= 16 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        const int pair = bg * foregrounds + fg + 1;
        if (pair >= colorPairs_) continue;
        const int ansiFg = AnsiColor(fg) + (fg >= 8 ? 8 : 0);
        init_pair(static_cast<short>(pair), static_cast<short>(ansiFg),
                  static_cast<short>(AnsiColor(bg)));
      }
    }
  }

  if (const char* ss = StringCapability("Ss")) {
    blockCursor_ = tiparm(ss, 2);      // steady block
    underlineCursor_ = tiparm(ss, 4);  // steady underline
    if (const char* se = StringCapability("Se")) defaultCursor_ = se;
  }
  extended_.ctrlLeft = KeyCodeOf("kLFT5");
  extended_.ctrlRight = KeyCodeOf("kRIT5");
  extended_.ctrlHome = KeyCodeOf("kHOM5");
  extended_.ctrlEnd = KeyCodeOf("kEND5");

  // Presses and releases as they happen (no click resolution by curses),
  // and the pointer's motion with or without a button held.
  mouseinterval(0);
  if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) != 0 && has_mouse()) {
    mouseReports_ = true;
    // curses asks an xterm-like terminal for button reports only (mode
    // 1000, with SGR coordinates where its description has them); motion
    // with no button held is mode 1003, ours to ask for and to end.
    const char* reportIntro = StringCapability("kmous");
    if (reportIntro != nullptr && std::strncmp(reportIntro, "\x1b[", 2) == 0) {
      putp("\x1b[?1003h");
      anyMotion_ = true;
    }
  }

  resized = 0;
  return true;
}

void FullScreenTerminal::Close() {
  if (!open_) return;
  open_ = false;
  if (shapeChanged_ && !defaultCursor_.empty()) putp(defaultCursor_.c_str());
  if (anyMotion_) putp("\x1b[?1003l");
  if (mouseReports_) mousemask(0, nullptr);
  curs_set(1);
  endwin();
  std::fflush(stdout);
  delscreen(set_term(nullptr));
  ReleaseSignals();
}

void FullScreenTerminal::Exit(int exitCode) {
  Close();
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

void FullScreenTerminal::CheckSignals() {
  const int sig = pendingSignal;
  if (sig != 0) Exit(128 + sig);
}

void FullScreenTerminal::DrawCell(int column, int row) {
  const Screen& screen = console_->screen();
  const uint8_t attr = screen.Attr(column, row);
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  attr_t style = A_NORMAL;
  int pair = 0;
  if (colors_ >= 8) {
    const int foregrounds = colors_ >= 16 ? 16 : 8;
    if (foregrounds == 8 && fg >= 8) style |= A_BOLD;
    pair = bg * foregrounds + (foregrounds == 16 ? fg : (fg & 7)) + 1;
    if (pair >= colorPairs_) pair = 0;
  } else {
    if (fg >= 8) style |= A_BOLD;
    if (bg != 0) style |= A_REVERSE;
  }
  if ((attr & 0x80) != 0) style |= A_BLINK;
  const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437CodePoint(screen.Char(column, row))), 0};
  cchar_t cell;
  setcchar(&cell, glyph, style, static_cast<short>(pair), nullptr);
  mvwadd_wch(stdscr, row - 1, column - 1, &cell);
}

void FullScreenTerminal::UpdateCursor() {
  const Screen& screen = console_->screen();
  int style = kCursorHidden;
  if (!screen.CursorHidden()) {
    const int start = (screen.CursorShape() >> 8) & 0x0F;
    const int end = screen.CursorShape() & 0x0F;
    // Half the cell or more (insert mode) is a block; a line or two an underline.
    style = end - start >= 3 ? kCursorBlock : kCursorUnderline;
    const int column = std::min(std::max(console_->CursorColumn(), 1), kScreenColumns);
    const int row = std::min(std::max(console_->CursorRow(), 1), kScreenRows);
    wmove(stdscr, row - 1, column - 1);
  }
  if (style == cursorStyle_) return;
  if (style == kCursorHidden) {
    curs_set(0);
  } else {
    if (cursorStyle_ == kCursorHidden) curs_set(1);
    const std::string& shape = style == kCursorBlock ? blockCursor_ : underlineCursor_;
    if (!shape.empty()) {
      putp(shape.c_str());
      shapeChanged_ = true;
    }
  }
  cursorStyle_ = style;
}

void FullScreenTerminal::Refresh() {
  CheckSignals();
  if (!open_ || tooSmall_) return;
  const uint8_t* grid = console_->screen().Bytes();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const size_t at = (static_cast<size_t>(row - 1) * kScreenColumns + (column - 1)) * 2;
      if (shownValid_ && grid[at] == shown_[at] && grid[at + 1] == shown_[at + 1]) continue;
      DrawCell(column, row);
    }
  }
  std::memcpy(shown_.data(), grid, shown_.size());
  shownValid_ = true;
  UpdateCursor();
  wnoutrefresh(stdscr);
  doupdate();
  std::fflush(stdout);
}

void FullScreenTerminal::ShowTooSmall() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  werase(stdscr);
  const std::string notice = "The terminal is too small: 80 x 25 needed, " +
                             std::to_string(cols) + " x " + std::to_string(rows) + " now.";
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), cols);
  if (cursorStyle_ != kCursorHidden) {
    curs_set(0);
    cursorStyle_ = kCursorHidden;
  }
  wrefresh(stdscr);
}

void FullScreenTerminal::HandleResize() {
  int rows = 0, cols = 0;
  if (TerminalSize(&cols, &rows)) resizeterm(rows, cols);
  getmaxyx(stdscr, rows, cols);
  if (cols < kScreenColumns || rows < kScreenRows) {
    tooSmall_ = true;
    ShowTooSmall();
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    keys_.insert(keys_.end(), held_.begin(), held_.end());
    held_.clear();
  }
  // The terminal may have lost or moved anything: draw it all again.
  werase(stdscr);
  clearok(stdscr, TRUE);
  shownValid_ = false;
  Refresh();
}

bool FullScreenTerminal::Poll(int timeoutMs) {
  if (resized != 0) {
    resized = 0;
    HandleResize();
  }
  wtimeout(stdscr, timeoutMs);
  wint_t key = 0;
  const int kind = wget_wch(stdscr, &key);
  if (kind == ERR) return false;
  const bool functionKey = kind == KEY_CODE_YES;
  // resizeterm's own notice of the resize that HandleResize dealt with.
  if (functionKey && key == KEY_RESIZE) return true;
  if (functionKey && key == KEY_MOUSE) {
    TakeMouseReport();
    return true;
  }
  if (!functionKey && key == 0x03) Exit(130);  // Ctrl+C: at once, nothing saved
  std::string bytes;
  if (TranslateKey(static_cast<uint32_t>(key), functionKey, extended_, &bytes)) {
    std::deque<uint8_t>& into = tooSmall_ ? held_ : keys_;
    for (char b : bytes) into.push_back(static_cast<uint8_t>(b));
  }
  return true;
}

void FullScreenTerminal::TakeMouseReport() {
  MEVENT report;
  if (getmouse(&report) != OK) return;
  const mmask_t state = report.bstate;
  uint8_t held = mouseButtons_;
  if ((state & BUTTON1_PRESSED) != 0) held |= kMouseLeft;
  if ((state & BUTTON3_PRESSED) != 0) held |= kMouseRight;
  if ((state & BUTTON1_RELEASED) != 0) held = static_cast<uint8_t>(held & ~kMouseLeft);
  if ((state & BUTTON3_RELEASED) != 0) held = static_cast<uint8_t>(held & ~kMouseRight);
  // A click curses put together anyway is a press and a release.
  uint8_t clicked = 0;
  if ((state & (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED)) != 0) {
    clicked |= kMouseLeft;
  }
  if ((state & (BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED)) != 0) {
    clicked |= kMouseRight;
  }
  mouseButtons_ = held;
  if (tooSmall_) return;  // nothing to point at meanwhile
  // Nobody reads the mouse while a menu runs: keep the latest reports only.
  while (mouse_.size() >= kPendingReports) mouse_.pop_front();
  MouseEvent event;
  event.column = report.x + 1;
  event.row = report.y + 1;
  if (clicked != 0) {
    event.held = static_cast<uint8_t>(held | clicked);
    mouse_.push_back(event);
  }
  event.held = held;
  mouse_.push_back(event);
}

bool FullScreenTerminal::ReadMouse(MouseEvent* event) {
  if (open_) {
    while (Poll(0)) CheckSignals();
  }
  if (tooSmall_ || mouse_.empty()) return false;
  *event = mouse_.front();
  mouse_.pop_front();
  return true;
}

bool FullScreenTerminal::WaitForInput() {
  for (;;) {
    Refresh();
    if (!open_) return false;
    if (!tooSmall_ && (!keys_.empty() || !mouse_.empty())) return true;
    // A bounded wait, so that a signal is seen even where the read restarts.
    Poll(100);
  }
}

bool FullScreenTerminal::KeyPressed() {
  Refresh();
  if (open_) {
    while (Poll(0)) CheckSignals();
  }
  return !tooSmall_ && !keys_.empty();
}

uint8_t FullScreenTerminal::ReadKey() {
  for (;;) {
    Refresh();
    if (!tooSmall_ && !keys_.empty()) {
      const uint8_t key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (!open_) return kKeyEsc;
    // A bounded wait, so that a signal is seen even where the read restarts.
    Poll(100);
  }
}

}  // namespace platform
