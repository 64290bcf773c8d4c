// Helpers for the tests only: temporary directories, whole files, file
// times, and running a built program with its output captured.
#ifndef TARVO_TESTING_PLATFORM_TEST_UTIL_H_
#define TARVO_TESTING_PLATFORM_TEST_UTIL_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  // The same under the directory under when there is one that takes files
  // (for instance /dev/shm, where flushes cost nothing), else as above.
  explicit TempDir(const std::string& under);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Changes the current directory for the object's lifetime.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::string previous_;
};

std::string ReadFileText(const std::string& path);  // empty when missing
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExistsExactly(const std::string& path);  // no case folding
void CopyFile(const std::string& from, const std::string& to);
// Sets the modification time from local calendar fields.
void SetFileTime(const std::string& path, int year, int month, int day, int hour = 12,
                 int minute = 0, int second = 0);
std::vector<std::string> ListDirectory(const std::string& dir);  // sorted names
// The process's open descriptors, each as "N -> what it is open on"
// (/proc/self/fd), in order: compared before and after a step, they show a
// descriptor the step left open.
std::vector<std::string> OpenDescriptors();

// Fixes the local clock at the given time for the object's lifetime; the
// real clock comes back afterwards.
class ScopedClock {
 public:
  ScopedClock(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
              uint16_t minute = 0, uint16_t second = 0);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// Writes that would make a file larger than bytes fail (EFBIG, DOS 101)
// for the object's lifetime, instead of signalling the process.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  uint64_t savedCur_ = 0;
  uint64_t savedMax_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

struct RunResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs program with args in directory cwd, standard input from /dev/null,
// standard output and error captured (so neither is a terminal).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd);

// Runs program on a new pseudo-terminal of columns x rows (standard input,
// output and error), with TERM set to term, LC_ALL to C.UTF-8 and no other
// environment but env's NAME=VALUE entries; out holds every byte the
// program wrote to the terminal.
RunResult RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, int columns, int rows,
                               const std::string& term = "xterm-256color",
                               const std::vector<std::string>& env = {});

// The SGR sequences (ESC [ ... m) in terminal output that set a foreground
// or background colour (30-38, 40-48, 90-97, 100-107; not 39 and 49, the
// terminal's own), as their parameter lists.
std::vector<std::string> ColourSettings(const std::string& bytes);

// Runs body(i) for i = 0 .. count - 1, each in a child process of its own
// (forked, so it starts with a copy of this process); all run at the same
// time. Answers the exit codes in order: body's answer, 128 + the signal
// when a child was killed, -1 when it could not be started.
std::vector<int> RunInChildren(int count, const std::function<int(int)>& body);

// Sets (or, with nullptr, unsets) an environment variable of this process
// and the programs it starts, for the object's lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  bool wasSet_ = false;
  std::string old_;
};

// Every test process has a state directory of its own, made at its start
// and given to the programs it runs as XDG_STATE_HOME: no test reaches the
// user's ~/.local/state, and no two tests share what tarvo keeps there.
// They also run in the C.UTF-8 locale (LC_ALL) without NO_COLOR.
std::string TestStateHome();

// Directory of the built programs and of the test data.
std::string BinDir();
std::string SourceDir();
std::string TestDataDir();

}  // namespace testing_support

#endif  // TARVO_TESTING_PLATFORM_TEST_UTIL_H_
