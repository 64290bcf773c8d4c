#include "platform/terminal_output.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "platform/environment.h"

namespace platform {
namespace {

// The reset string for the signal handler, which may only call write(),
// and the terminal it goes to.
char signalReset[64];
size_t signalResetLength = 0;
int signalResetFd = STDOUT_FILENO;

extern "C" void RestoreTerminalOnSignal(int sig) {
  if (signalResetLength > 0) {
    ssize_t ignored = ::write(signalResetFd, signalReset, signalResetLength);
    (void)ignored;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void WriteStream(FILE* stream, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

std::string* tputsTarget = nullptr;
extern "C" int AppendTputsChar(int c) {
  tputsTarget->push_back(static_cast<char>(c));
  return c;
}

// Expands a terminfo string (padding included) into bytes.
std::string Expand(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  tputsTarget = &out;
  tputs(capability, 1, AppendTputsChar);
  tputsTarget = nullptr;
  return out;
}

const char* Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// The width of the terminal, as the terminal says it; its description's
// figure where it says nothing.
int TerminalColumns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const int cols = tigetnum(const_cast<char*>("cols"));
  return cols > 0 ? cols : kScreenColumns;
}

// Reads the terminal's description; nullptr when it has none usable.
std::unique_ptr<TerminalStrings> LoadTerminalStrings(int fd) {
  int err = 0;
  if (setupterm(nullptr, fd, &err) != OK) return nullptr;
  auto strings = std::make_unique<TerminalStrings>();
  strings->reset = Expand(Capability("sgr0"));
  strings->clearToEol = Expand(Capability("el"));
  const char* setaf = Capability("setaf");
  const char* setab = Capability("setab");
  const char* bold = Capability("bold");
  const char* blink = Capability("blink");
  // NO_COLOR: the terminal's own colours throughout, bright as bold.
  const int colors = NoColorAsked() ? 0 : tigetnum(const_cast<char*>("colors"));
  if (NoColorAsked()) setaf = setab = nullptr;
  for (int attr = 0; attr < 256; ++attr) {
    std::string seq = strings->reset;
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    if ((attr & 0x7F) == kDefaultAttribute) {
      // Light grey on black, the colour of plain text, is the terminal's
      // own: no black strips on a light theme.
    } else if (setaf != nullptr && setab != nullptr && colors >= 8) {
      int ansiFg = PcToAnsiColor(fg & 7);
      if (fg >= 8) {
        if (colors >= 16) {
          ansiFg += 8;
        } else {
          seq += Expand(bold);
        }
      }
      seq += Expand(tiparm(setaf, ansiFg));
      seq += Expand(tiparm(setab, PcToAnsiColor(bg)));
    } else if (fg >= 8) {
      seq += Expand(bold);
    }
    if ((attr & 0x80) != 0) seq += Expand(blink);
    strings->attribute[static_cast<size_t>(attr)] = seq;
  }

  // Moving along the line: to a column, else right from its start.
  const char* hpa = Capability("hpa");
  const char* cuf = Capability("cuf");
  strings->toColumn[1] = "\r";
  for (int c = 2; c <= kScreenColumns; ++c) {
    if (hpa != nullptr) {
      strings->toColumn[static_cast<size_t>(c)] = Expand(tiparm(hpa, c - 1));
    } else if (cuf != nullptr) {
      strings->toColumn[static_cast<size_t>(c)] = "\r" + Expand(tiparm(cuf, c - 1));
    }
  }
  strings->width = TerminalColumns(fd);
  strings->wrapsAtLastColumn = tigetflag(const_cast<char*>("am")) > 0 &&
                               tigetflag(const_cast<char*>("xenl")) <= 0;
  return strings;
}

}  // namespace

int PcToAnsiColor(int pcColor) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pcColor & 7];
}

StdoutDisplay::StdoutDisplay(Console* console, DisplayOptions options)
    : console_(console), options_(options) {
  const int fd = options_.onStandardError ? STDERR_FILENO : STDOUT_FILENO;
  FILE* stream = options_.onStandardError ? stderr : stdout;
  // What is held back is shown at the end, if at all: a transcript.
  if (!options_.heldBack && ::isatty(fd) == 1) terminal_ = LoadTerminalStrings(fd);
  if (terminal_ != nullptr) {
    signalResetLength = std::min(terminal_->reset.size(), sizeof(signalReset));
    std::memcpy(signalReset, terminal_->reset.data(), signalResetLength);
    signalResetFd = fd;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, RestoreTerminalOnSignal);
  }
  OutputSink sink = [stream](std::string_view bytes) { WriteStream(stream, bytes); };
  if (options_.heldBack) sink = [this](std::string_view bytes) { held_.append(bytes); };
  renderer_ = std::make_unique<LineRenderer>(&console_->screen(), sink, terminal_.get(),
                                             !LocaleIsUtf8());
  console_->SetObserver(renderer_.get());
}

StdoutDisplay::~StdoutDisplay() {
  Finish();
  console_->SetObserver(nullptr);
}

void StdoutDisplay::Finish(bool show) {
  if (finished_) return;
  finished_ = true;
  renderer_->Finish();
  if (options_.heldBack && show) WriteStream(options_.onStandardError ? stderr : stdout, held_);
  held_.clear();
}

std::string EscapeControlBytes(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

void WriteStandardError(const std::string& line) {
  const std::string shown = EscapeControlBytes(line);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool WriteStandardOutput(const std::string& text) {
  const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && written == text.size() && !std::ferror(stdout);
}

}  // namespace platform
