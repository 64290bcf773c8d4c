// For the tests only: a program run in a tmux pane of its own (own server
// socket in a temporary directory, so parallel tests and the developer's
// tmux never meet), driven by key names and read back as text.
#ifndef TARVO_TESTING_TMUX_TEST_UTIL_H_
#define TARVO_TESTING_TMUX_TEST_UTIL_H_

#include <functional>
#include <string>
#include <vector>

#include "testing/platform_test_util.h"

namespace testing_support {

class TmuxSession {
 public:
  // Runs script (shell commands) in a pane of width x height, with a UTF-8
  // locale and TERM=tmux-256color, in a fresh temporary directory.
  TmuxSession(int width, int height, const std::string& script);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  const TempDir& dir() const { return dir_; }

  // tmux key names ("Down", "Enter", "C-c", "x").
  void SendKeys(const std::vector<std::string>& keys);
  // The pane as text, trailing blanks of each row removed; with escapes,
  // its colours as SGR sequences.
  std::string Capture(bool escapes = false);
  // Polls the pane until done answers true for its text (true) or the
  // timeout passes (false); *last is the last text seen.
  bool WaitFor(const std::function<bool(const std::string&)>& done, std::string* last,
               bool escapes = false, int timeoutMs = 20000);
  bool WaitForText(const std::string& text, std::string* last = nullptr, int timeoutMs = 20000);
  void Resize(int width, int height);
  // Any tmux command on this session's server.
  RunResult Tmux(const std::vector<std::string>& args);

 private:
  TempDir dir_;
  std::string socket_;
  bool started_ = false;
};

// Row r (from 1) of a captured pane; empty past its end.
std::string PaneRow(const std::string& pane, int row);

}  // namespace testing_support

#endif  // TARVO_TESTING_TMUX_TEST_UTIL_H_
