#include "platform/terminal_output.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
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

// The functions of terminfo used here. The library is loaded when a
// console really is a terminal, not at the program's start: tarvo mostly
// runs from cron, into a log, and every start counts.
#define TARVO_TERMINFO_FUNCTIONS(X) \
  X(setupterm) X(tigetstr) X(tigetnum) X(tigetflag) X(tiparm)

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

// The library as the console that reads the terminal's description holds
// it. It stays mapped once loaded (RTLD_NODELETE): the description that
// setupterm read lives in its memory, and a later console only finds it
// again.
struct Terminfo {
  std::unique_ptr<void, LibraryCloser> handle;
#define TARVO_POINTER(name) decltype(&::name) name = nullptr;
  TARVO_TERMINFO_FUNCTIONS(TARVO_POINTER)
#undef TARVO_POINTER
  bool complete = false;  // the library and every function were found
};

// complete is false when the library or one of its functions is missing:
// the terminal then gets the plain transcript.
Terminfo LoadTerminfo() {
  Terminfo library;
  library.handle.reset(dlopen(TARVO_TERMINFO_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (library.handle == nullptr) return library;
  void* handle = library.handle.get();
  bool complete = true;
#define TARVO_RESOLVE(name)                                                 \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && library.name != nullptr;
  TARVO_TERMINFO_FUNCTIONS(TARVO_RESOLVE)
#undef TARVO_RESOLVE
  library.complete = complete;
  return library;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Done here rather than through tputs, whose output callback takes no
// argument of ours; and a batch program never sleeps for padding.
std::string ExpandTerminfoString(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (*p != '$') {
      out.push_back(*p);
      continue;
    }
    ++p;
    if (*p != '<') {
      out.push_back('$');
      if (*p == '\0') break;
      out.push_back(*p);
      continue;
    }
    ++p;
    // Not a delay after all: "$<" stays as it stands.
    if ((!IsDigit(*p) && *p != '.') || std::strchr(p, '>') == nullptr) {
      out += "$<";
      --p;  // the character after "<" is looked at again
      continue;
    }
    while (IsDigit(*p)) ++p;
    if (*p == '.') {
      ++p;
      while (IsDigit(*p)) ++p;
    }
    while (*p == '*' || *p == '/') ++p;
    // p is at the closing '>' (the loop steps over it).
    if (*p == '\0') break;
  }
  return out;
}

namespace {

const char* Capability(const Terminfo& ti, const char* name) {
  char* value = ti.tigetstr(const_cast<char*>(name));
  if (value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// The width of the terminal, as the terminal says it; its description's
// figure where it says nothing.
int TerminalColumns(const Terminfo& ti, int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const int cols = ti.tigetnum(const_cast<char*>("cols"));
  return cols > 0 ? cols : kScreenColumns;
}

// Reads the terminal's description; nullptr when it has none usable.
std::unique_ptr<TerminalStrings> LoadTerminalStrings(int fd) {
  const Terminfo library = LoadTerminfo();
  if (!library.complete) return nullptr;
  const Terminfo& ti = library;
  int err = 0;
  if (ti.setupterm(nullptr, fd, &err) != OK) return nullptr;
  auto strings = std::make_unique<TerminalStrings>();
  strings->reset = ExpandTerminfoString(Capability(ti, "sgr0"));
  strings->clearToEol = ExpandTerminfoString(Capability(ti, "el"));
  const char* setaf = Capability(ti, "setaf");
  const char* setab = Capability(ti, "setab");
  const char* bold = Capability(ti, "bold");
  const char* blink = Capability(ti, "blink");
  // NO_COLOR: the terminal's own colours throughout, bright as bold.
  const int colors = NoColorAsked() ? 0 : ti.tigetnum(const_cast<char*>("colors"));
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
          seq += ExpandTerminfoString(bold);
        }
      }
      seq += ExpandTerminfoString(ti.tiparm(setaf, ansiFg));
      seq += ExpandTerminfoString(ti.tiparm(setab, PcToAnsiColor(bg)));
    } else if (fg >= 8) {
      seq += ExpandTerminfoString(bold);
    }
    if ((attr & 0x80) != 0) seq += ExpandTerminfoString(blink);
    strings->attribute[static_cast<size_t>(attr)] = seq;
  }

  // Moving along the line: to a column, else right from its start.
  const char* hpa = Capability(ti, "hpa");
  const char* cuf = Capability(ti, "cuf");
  strings->toColumn[1] = "\r";
  for (int c = 2; c <= kScreenColumns; ++c) {
    if (hpa != nullptr) {
      strings->toColumn[static_cast<size_t>(c)] = ExpandTerminfoString(ti.tiparm(hpa, c - 1));
    } else if (cuf != nullptr) {
      strings->toColumn[static_cast<size_t>(c)] = "\r" + ExpandTerminfoString(ti.tiparm(cuf, c - 1));
    }
  }
  strings->width = TerminalColumns(ti, fd);
  strings->wrapsAtLastColumn = ti.tigetflag(const_cast<char*>("am")) > 0 &&
                               ti.tigetflag(const_cast<char*>("xenl")) <= 0;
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
