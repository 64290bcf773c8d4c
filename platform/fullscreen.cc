#include "platform/fullscreen.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <curses.h>
#include <term.h>

#include "platform/cp437.h"
#include "platform/environment.h"

namespace platform {
namespace {

// Set by the handler, acted on by the key loop: the handler itself may not
// touch curses. A handler is given no object of ours, so these two are the
// process's own, of the one type a handler may write.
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
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

std::string TerminalTypeName() {
  const char* type = std::getenv("TERM");
  return type != nullptr ? type : "";
}

// A terminal type full-screen drawing can use: one the terminal database
// knows, that moves the cursor and clears the screen (not "dumb").
bool UsableTerminalType(std::string* problem) {
  const std::string type = TerminalTypeName();
  if (type.empty()) {
    *problem = "no terminal type is set (TERM is empty)";
    return false;
  }
  int status = 0;
  if (setupterm(type.c_str(), STDOUT_FILENO, &status) != OK) {
    *problem = status == 1 ? "needs a terminal that can move the cursor and clear the screen "
                             "(TERM=" + type + " is a printing terminal)"
                           : "unknown terminal type '" + type + "'";
    return false;
  }
  const bool usable = StringCapability("cup") != nullptr && StringCapability("clear") != nullptr;
  del_curterm(cur_term);
  if (!usable) {
    *problem = "needs a terminal that can move the cursor and clear the screen (TERM=" + type +
               " cannot)";
  }
  return usable;
}

// PC colour n (0-7) as the ANSI colour of the same meaning.
int AnsiColor(int pc) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

constexpr int kCursorHidden = 0, kCursorUnderline = 1, kCursorBlock = 2;

constexpr size_t kPendingReports = 256;

// How long the rest of an escape sequence may take to come.
constexpr int kEscDelayMs = 25;
// A paste comes in one burst; this long without a byte and its closing
// marker is not coming: without the limit every key after a lone start
// marker, Ctrl+C too, would be taken as pasted text for ever.
constexpr int kPasteEndDelayMs = 2000;

}  // namespace

// What the catching replaced, put back when the terminal is given back.
struct FullScreenTerminal::SavedSignals {
  struct sigaction actions[kCaughtCount];
};

FullScreenTerminal::FullScreenTerminal(Console* console)
    : console_(console), savedSignals_(std::make_unique<SavedSignals>()) {}

void FullScreenTerminal::CatchSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = NoteSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a waiting read returns and sees the flag
  for (size_t i = 0; i < kCaughtCount; ++i) {
    sigaction(kCaughtSignals[i], &sa, &savedSignals_->actions[i]);
  }
}

void FullScreenTerminal::ReleaseSignals() {
  for (size_t i = 0; i < kCaughtCount; ++i) {
    sigaction(kCaughtSignals[i], &savedSignals_->actions[i], nullptr);
  }
}

FullScreenTerminal::~FullScreenTerminal() { Close(); }

std::unique_ptr<FullScreenTerminal> FullScreenTerminal::Open(Console* console,
                                                             std::string* problem) {
  std::unique_ptr<FullScreenTerminal> terminal(new FullScreenTerminal(console));
  if (!terminal->Start(problem)) return nullptr;
  return terminal;
}

bool FullScreenTerminal::Start(std::string* problem) {
  const std::string needsSize = "needs a terminal of at least 80 x 25 (";
  if (::isatty(STDIN_FILENO) != 1) {
    *problem = needsSize + "standard input is not a terminal)";
    return false;
  }
  if (::isatty(STDOUT_FILENO) != 1) {
    *problem = needsSize + "standard output is not a terminal)";
    return false;
  }
  if (!UsableTerminalType(problem)) return false;
  int cols = 0, rows = 0;
  if (!TerminalSize(&cols, &rows)) {
    *problem = needsSize + "its size cannot be read)";
    return false;
  }
  if (cols < kScreenColumns || rows < kScreenRows) {
    *problem = needsSize + "this one is " + std::to_string(cols) + " x " + std::to_string(rows) +
               ")";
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
    *problem = "unknown terminal type '" + TerminalTypeName() + "'";
    return false;
  }
  set_term(curses);
  open_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Curses reads no key (the decoder does): keypad mode only puts the
  // terminal's keys into the mode its description gives their sequences for.
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // Every refresh is finished, even with keys waiting.
  typeahead(-1);
  scrollok(stdscr, FALSE);
  curs_set(0);
  cursorStyle_ = kCursorHidden;

  // NO_COLOR: drawn as on a terminal without colours (reverse and bold).
  if (!NoColorAsked() && has_colors() && start_color() == OK) {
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
  hasDim_ = (termattrs() & A_DIM) != 0;
  alternateScreen_ = StringCapability("smcup") != nullptr;
  if (const char* cl = StringCapability("clear")) clearScreen_ = cl;

  if (const char* ss = StringCapability("Ss")) {
    blockCursor_ = tiparm(ss, 2);      // steady block
    underlineCursor_ = tiparm(ss, 4);  // steady underline
    if (const char* se = StringCapability("Se")) defaultCursor_ = se;
  }

  std::vector<NamedKey> named;
  for (const KeyCapability& key : KeyCapabilities()) {
    if (const char* sequence = StringCapability(key.name)) named.push_back({sequence, key.Bytes()});
  }
  decoder_ = KeyDecoder(named);

  // A terminal that reports the mouse xterm's way: button presses,
  // releases and the wheel (1000), in SGR form (1006) where it has that.
  // Motion is not asked for: the pointer acts only where it is clicked.
  // The decoder reads every form whatever was asked for.
  const char* reportIntro = StringCapability("kmous");
  if (reportIntro != nullptr && std::strncmp(reportIntro, "\x1b[", 2) == 0) {
    putp("\x1b[?1000h\x1b[?1006h");
    mouseReports_ = true;
  }
  // Bracketed paste, by the description's own strings where it has them.
  const char* be = StringCapability("BE");
  const char* bd = StringCapability("BD");
  pasteOn_ = be != nullptr && bd != nullptr ? be : "\x1b[?2004h";
  pasteOff_ = be != nullptr && bd != nullptr ? bd : "\x1b[?2004l";
  putp(pasteOn_.c_str());

  lastInput_ = std::chrono::steady_clock::now();
  resized = 0;
  return true;
}

void FullScreenTerminal::Close() {
  if (!open_) return;
  open_ = false;
  if (shapeChanged_ && !defaultCursor_.empty()) putp(defaultCursor_.c_str());
  putp(pasteOff_.c_str());
  if (mouseReports_) putp("\x1b[?1006l\x1b[?1000l");
  curs_set(1);
  endwin();
  // Without an alternate screen the last one would stay, the shell's
  // prompt on its bottom row: the terminal is left clear instead, the
  // cursor at the top-left. Through tputs, which keeps the padding.
  if (!alternateScreen_ && !clearScreen_.empty()) {
    tputs(clearScreen_.c_str(), 1, [](int c) { return std::putchar(c); });
  }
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
  // Without 16 colours a bright foreground is the dark one in bold; dark
  // grey, which is black made bright, is dimmed instead (plain where the
  // terminal cannot dim), so that it stays darker than ordinary text.
  const attr_t bright = fg == 8 ? (hasDim_ ? A_DIM : A_NORMAL) : A_BOLD;
  if (colors_ >= 8) {
    const int foregrounds = colors_ >= 16 ? 16 : 8;
    if (foregrounds == 8 && fg >= 8) style |= bright;
    pair = bg * foregrounds + (foregrounds == 16 ? fg : (fg & 7)) + 1;
    if (pair >= colorPairs_) pair = 0;
  } else {
    if (fg >= 8) style |= bright;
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
    keys_.MoveFrom(held_);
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
  int wait = timeoutMs;
  if (decoder_.Waiting() || decoder_.Pasting()) {
    // The rest of a sequence comes at once or not at all: Esc alone is
    // the Esc key when nothing follows within the delay.
    const bool pasting = decoder_.Pasting();
    const int delay = pasting ? kPasteEndDelayMs : kEscDelayMs;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - lastInput_)
                           .count();
    const int left = since >= delay ? 0 : delay - static_cast<int>(since);
    if (left == 0) {
      if (pasting) {
        decoder_.EndPaste();
      } else {
        decoder_.Expire();
      }
      TakeDecoded();
      return true;
    }
    if (wait < 0 || wait > left) wait = left;
  }
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, wait) <= 0) return false;  // nothing, or a signal to look at
  char bytes[4096];
  const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // The end of the input, or an error that stays: the terminal is gone,
  // and nobody will press a key again. Ended as on a hangup.
  if (got <= 0) Exit(128 + SIGHUP);
  lastInput_ = std::chrono::steady_clock::now();
  decoder_.Feed(std::string_view(bytes, static_cast<size_t>(got)));
  TakeDecoded();
  return true;
}

void FullScreenTerminal::TakeDecoded() {
  TerminalInput input;
  while (decoder_.Next(&input)) {
    KeyBuffer& into = tooSmall_ ? held_ : keys_;
    switch (input.kind) {
      case TerminalInput::Kind::kKey:
        if (input.bytes == "\x03") Exit(130);  // Ctrl+C: at once, nothing saved
        into.Push(input.bytes);
        break;
      case TerminalInput::Kind::kPaste:
        into.PushPaste(std::move(input.bytes));
        break;
      case TerminalInput::Kind::kMouse:
        TakeMouseReport(input.mouse);
        break;
    }
  }
}

void FullScreenTerminal::TakeMouseReport(const MouseReport& report) {
  if (!mouseReports_) return;  // not asked for: nobody reads them
  uint8_t held = mouseButtons_;
  if (!report.motion && !report.wheel) {
    const uint8_t button =
        report.button == 0 ? kMouseLeft : report.button == 2 ? kMouseRight : 0;
    if (report.release) {
      // An X10 release does not say which button.
      held = report.button == 3 ? 0 : static_cast<uint8_t>(held & ~button);
    } else {
      held = static_cast<uint8_t>(held | button);
    }
  }
  mouseButtons_ = held;
  if (tooSmall_) return;  // nothing to point at meanwhile
  // Nobody reads the mouse while a menu runs: keep the latest reports only.
  while (mouse_.size() >= kPendingReports) mouse_.pop_front();
  MouseEvent event;
  event.column = report.column;
  event.row = report.row;
  event.held = held;
  // Buttons 4 and 5 are the wheel's two ways; 6 and 7 (sideways) are none.
  if (report.wheel && !report.motion && !report.release && report.button <= 1) {
    event.wheel = report.button == 0 ? -1 : 1;
  }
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
    if (!tooSmall_ && !keys_.empty()) return keys_.Pop();
    if (!open_) return kKeyEsc;
    // A bounded wait, so that a signal is seen even where the read restarts.
    Poll(100);
  }
}

}  // namespace platform
