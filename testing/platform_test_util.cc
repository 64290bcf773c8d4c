/*
 * Gives tests surroundings they control and can put back: temporary directories, environment
 * variables, the current directory, the clock and a file size limit, each changed by a constructor
 * and undone by its destructor. Around these stand plain file access and functions that fork, run
 * a program or a test body, and collect output and exit codes. The settings belong to the whole
 * process and pass to forked children, so guards of one kind must end in the reverse order of
 * their making. A static object gives the process its own state directory before the tests use it.
 */
#include "testing/platform_test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/clock.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(std::string()) {}

TempDir::TempDir(const std::string& under) {
  std::error_code ec;
  fs::path base = under;
  // A wish that is empty, no directory or not writable falls back to the system's temporary
  // directory, and to /tmp when that cannot be told either.
  if (under.empty() || !fs::is_directory(base, ec) || access(under.c_str(), W_OK) != 0) {
    base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  std::string pattern = (base / "tarvo-test-XXXXXX").string();
  // mkdtemp puts the real name over the X's in place, so pattern holds the path of the new
  // directory afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Tests make things read-only; give write access back so all goes.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Rights are added before the iterator moves on, because the next increment opens this
    // directory to descend into it. Symbolic links are passed over, since changing their
    // permissions would reach a target that may lie outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

namespace {

// Holds the state directory of the whole test process; the owner's pid tells the parent's copy
// from those that forked children inherit.
class PrivateStateHome {
 public:
  PrivateStateHome() : owner_(getpid()), dir_(std::make_unique<TempDir>()) {
    setenv("XDG_STATE_HOME", dir_->path().c_str(), 1);
    // A test run started by a systemd service must not use its directory.
    unsetenv("STATE_DIRECTORY");
    // The programs show the PC's glyphs as UTF-8 in a UTF-8 locale only,
    // and the tests expect them so, whatever the locale ctest runs in;
    // colours as the terminal has them.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
  }
  ~PrivateStateHome() {
    // A child that ends through exit() must not take the parent's with it.
    if (getpid() != owner_) (void)dir_.release();
  }
  const std::string& path() const { return dir_->path(); }

 private:
  pid_t owner_;
  std::unique_ptr<TempDir> dir_;
};

// Its constructor runs during static initialisation, whose order between source files is not
// fixed, so TestStateHome must not be called from another file's static initialiser.
PrivateStateHome privateStateHome;

}  // namespace

std::string TestStateHome() { return privateStateHome.path(); }

ScopedEnvironment::ScopedEnvironment(const std::string& name, const char* value) : name_(name) {
  // The old value is copied before the change, since the text getenv points to may not survive
  // setenv. wasSet_ tells a variable that was empty from one that was not set, so the destructor
  // restores the right one of the two.
  if (const char* old = getenv(name.c_str())) {
    wasSet_ = true;
    old_ = old;
  }
  if (value != nullptr) {
    setenv(name.c_str(), value, 1);
  } else {
    unsetenv(name.c_str());
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (wasSet_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
  std::error_code ec;
  // If the current directory cannot be told, previous_ stays empty and the destructor leaves the
  // process where it is.
  previous_ = fs::current_path(ec).string();
  if (chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    std::abort();
  }
}

ScopedCurrentDir::~ScopedCurrentDir() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror(previous_.c_str());
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads like an empty one; a test that must tell them apart needs
  // FileExistsExactly as well.
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::string text = ReadFileText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFileText(path, std::string(bytes.begin(), bytes.end()));
}

bool FileExistsExactly(const std::string& path) {
  struct stat st;
  // lstat does not follow a link at the end of the path, so a link whose target is gone still
  // counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void CopyFile(const std::string& from, const std::string& to) {
  WriteFileText(to, ReadFileText(from));
}

void SetFileTime(const std::string& path, int year, int month, int day, int hour, int minute,
                 int second) {
  struct tm tmv = {};
  tmv.tm_year = year - 1900;
  tmv.tm_mon = month - 1;
  tmv.tm_mday = day;
  tmv.tm_hour = hour;
  tmv.tm_min = minute;
  tmv.tm_sec = second;
  // The fields are local time, and -1 lets mktime work out whether summer time applied on that
  // date. December 1996 goes in as month 11 of year 96.
  tmv.tm_isdst = -1;
  time_t t = mktime(&tmv);
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // The system lists names in no set order; sorting lets tests compare whole lists. A directory
  // that cannot be read gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> OpenDescriptors() {
  std::vector<std::pair<int, std::string>> open;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return {};
  for (struct dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd == dirfd(dir)) continue;  // the listing's own
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    open.emplace_back(fd, n < 0 ? std::string("?") : std::string(target, static_cast<size_t>(n)));
  }
  closedir(dir);
  // Sorted while the descriptors are still numbers, so 10 comes after 9; as text it would come
  // before.
  std::sort(open.begin(), open.end());
  std::vector<std::string> lines;
  for (const auto& [fd, target] : open) lines.push_back(std::to_string(fd) + " -> " + target);
  return lines;
}

namespace {

// argv for exec: the program, the arguments, a null; *store keeps the texts.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args,
                                  std::vector<std::string>* store) {
  store->push_back(program);
  store->insert(store->end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once the store is full, because a growing vector moves its strings and
  // would leave earlier pointers dangling. For the same reason the store must stay unchanged and
  // alive until exec.
  for (std::string& a : *store) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// The exit code of the child, 128 + the signal for one that was killed.
int WaitForExit(pid_t pid) {
  int status = 0;
  // A signal that interrupts waitpid is not the child's end, so the wait starts again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// The child reads from /dev/null and writes into two pipes, which the parent empties before it
// asks for the exit code. As in a shell, 127 means the program could not be started; 126 means cwd
// could not be entered. When a pipe or the fork fails, the result comes back without having been
// filled in.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd) {
  RunResult result;
  int outPipe[2], errPipe[2];
  // Close-on-exec drops the child's original pipe ends at exec, while the copies dup2 makes at 1
  // and 2 do not carry the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  std::vector<std::string> argStore;
  // Made before the fork, so that the child allocates nothing between fork and exec.
  const std::vector<char*> argv = ArgumentVector(program, args, &argStore);

  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // A name without a slash is looked up in PATH, as a shell would do.
    if (program.find('/') != std::string::npos) {
      execv(program.c_str(), argv.data());
    } else {
      execvp(program.c_str(), argv.data());
    }
    _exit(127);
  }
  // The parent must give up its write ends, or the reads below would never see the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  // Both pipes are drained together so a chatty child cannot block on one.
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A finished pipe has fd -1, which poll passes over. Any other event leads to a read, since
      // a hang-up may come with data still waiting or with nothing but the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  // Waiting comes last: a child blocked on a full pipe would never exit if nobody read from it.
  result.exitCode = WaitForExit(pid);
  return result;
}

// Finds the escape sequences that end in m and keeps the parameters of those that set a colour:
// "\x1b[1;31mHi\x1b[0m" gives just "1;31", since 31 is a colour and neither 1 nor 0 is.
std::vector<std::string> ColourSettings(const std::string& bytes) {
  std::vector<std::string> found;
  size_t at = 0;
  while ((at = bytes.find("\x1b[", at)) != std::string::npos) {
    size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    // A sequence cut off by the end of the bytes has no final letter and is not counted.
    if (end >= bytes.size()) break;
    if (bytes[end] == 'm') {
      const std::string params = bytes.substr(at + 2, end - at - 2);
      for (size_t p = 0; p <= params.size();) {
        // The last parameter has no semicolon, so find gives npos and min turns it into the end of
        // the text; p then steps past the size and the loop stops. An empty parameter counts as 0.
        const size_t semi = std::min(params.find(';', p), params.size());
        const int n = semi > p ? std::atoi(params.substr(p, semi - p).c_str()) : 0;
        // 39 and 49 are left out, as they return to the default colours; 38 and 48 open the
        // extended ones. The break keeps a sequence that sets both text and background from being
        // listed twice.
        if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) ||
            (n >= 100 && n <= 107)) {
          found.push_back(params);
          break;
        }
        p = semi + 1;
      }
    }
    at = end;
  }
  return found;
}

// Runs the program on a pseudo-terminal, so output and errors arrive mixed in result.out. The
// child gets only TERM, LC_ALL and the entries of env, not the test's own environment, and the
// program must be given as a path because execve does not search PATH.
RunResult RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, int columns, int rows,
                               const std::string& term, const std::vector<std::string>& env) {
  RunResult result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    return result;
  }
  const std::string slaveName = ptsname(master);
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  // The size is set before the fork, so the program finds it in place from its first look.
  ioctl(master, TIOCSWINSZ, &size);

  std::vector<std::string> argStore;
  const std::vector<char*> argv = ArgumentVector(program, args, &argStore);
  std::vector<std::string> envStore = {"TERM=" + term, "LC_ALL=C.UTF-8"};
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& entry : envStore) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid has to come
    // before TIOCSCTTY.
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // A slave that was itself opened as 0, 1 or 2 is one of the standard streams and must stay
    // open.
    if (slave > 2) close(slave);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    close(master);
    return result;
  }
  // The terminal's side ends (EIO) once the program and its children have
  // closed it.
  char buf[4096];
  while (true) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      result.out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(master);
  result.exitCode = WaitForExit(pid);
  return result;
}

// All children are started before the first is waited for, so their bodies run side by side. Each
// works on its own copy of memory: what a body changes there does not reach the parent, only its
// code does, and of that only the low 8 bits, so 256 would arrive as 0.
std::vector<int> RunInChildren(int count, const std::function<int(int)>& body) {
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      int code = body(i);
      // No exit handlers: the test's own end belongs to the parent.
      std::fflush(nullptr);
      _exit(code);
    }
    // A failed fork is stored as -1 too, so that codes[i] still belongs to body(i).
    pids.push_back(pid);
  }
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    // waitpid with -1 would wait for any child and take the status of another one, so a failed
    // fork must be passed over here.
    if (pid < 0) {
      codes.push_back(-1);
      continue;
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
      codes.push_back(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      codes.push_back(128 + WTERMSIG(status));
    } else {
      codes.push_back(-1);
    }
  }
  return codes;
}

ScopedClock::ScopedClock(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                         uint16_t minute, uint16_t second) {
  const platform::DateTime t{year, month, day, hour, minute, second};
  platform::SetClockForTesting(&t);
}

// No earlier setting is kept, so one ScopedClock must not live inside another.
ScopedClock::~ScopedClock() { platform::SetClockForTesting(nullptr); }

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  savedCur_ = saved.rlim_cur;
  savedMax_ = saved.rlim_max;
  // By default SIGXFSZ kills a process that writes past the limit; ignored, it lets the write fail
  // with EFBIG, which the tested code can then handle. Programs started meanwhile inherit both the
  // limit and the ignored signal.
  oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // Only the soft limit is lowered, because an ordinary process could not raise a lowered hard
  // limit again in the destructor.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit saved{};
  saved.rlim_cur = static_cast<rlim_t>(savedCur_);
  saved.rlim_max = static_cast<rlim_t>(savedMax_);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler_);
}

// These three directories come from macros, so they are fixed when the tests are compiled.
std::string BinDir() { return TARVO_BIN_DIR; }
std::string SourceDir() { return TARVO_SOURCE_DIR; }
std::string TestDataDir() { return TARVO_TESTDATA_DIR; }

}  // namespace testing_support
