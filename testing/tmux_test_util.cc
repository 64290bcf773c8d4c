/*
 * Runs a script in a detached tmux server and steers it by starting the tmux client once for each
 * action. Those calls go through Tmux, which names the same socket and configuration, so the
 * constructor sets both up before its first command. Waiting is done by capturing the pane again
 * and again.
 */
#include "testing/tmux_test_util.h"

#include "platform/clock.h"

namespace testing_support {

TmuxSession::TmuxSession(int width, int height, const std::string& script) {
  socket_ = dir_.File("tmux.sock");
  WriteFileText(dir_.File("tmux.conf"),
                "set -g status off\nset -g default-terminal tmux-256color\n"
                "set -g history-limit 0\n");
  WriteFileText(dir_.File("run.sh"), script);
  const RunResult r =
      Tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), "-c",
            dir_.path(), "env LC_ALL=C.UTF-8 TERM=tmux-256color sh run.sh"});
  // Tells only that tmux made the session, not how the script fared.
  started_ = r.exitCode == 0;
}

// The body runs before dir_ is destroyed, so the socket path is still valid here.
TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

RunResult TmuxSession::Tmux(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"LC_ALL=C.UTF-8", "tmux", "-S", socket_, "-f",
                                  dir_.File("tmux.conf")};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("env", all, dir_.path());
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "0"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

std::string TmuxSession::Capture(bool escapes) {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "0"};
  if (escapes) args.push_back("-e");
  return Tmux(args).out;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& done, std::string* last,
                          bool escapes, int timeoutMs) {
  std::string text;
  bool ok = false;
  // Only the pauses are counted, not the time a capture takes. The pane is looked at before the
  // limit is tested, so a timeout of 100 gives three looks, and 0 still gives one.
  for (int waited = 0;; waited += 50) {
    text = Capture(escapes);
    if (done(text)) {
      ok = true;
      break;
    }
    if (waited >= timeoutMs) break;
    platform::Delay(50);
  }
  if (last != nullptr) *last = text;
  return ok;
}

bool TmuxSession::WaitForText(const std::string& text, std::string* last, int timeoutMs) {
  return WaitFor([&](const std::string& pane) { return pane.find(text) != std::string::npos; },
                 last, false, timeoutMs);
}

void TmuxSession::Resize(int width, int height) {
  Tmux({"resize-window", "-t", "0", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string PaneRow(const std::string& pane, int row) {
  // Row 2 of "ab\ncd\n" starts at 3; row 3 starts at 6, the string's end, and is empty.
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = pane.find('\n', start);
    if (start == std::string::npos) return std::string();
    ++start;
  }
  const size_t end = pane.find('\n', start);
  return pane.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace testing_support
