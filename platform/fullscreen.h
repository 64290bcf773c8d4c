// The grid shown full-screen on a terminal through ncursesw: alternate
// screen, raw keys as DOS key bytes (read and decoded by KeyDecoder, not
// by curses), bracketed paste, mouse reports (presses, releases, the wheel), the
// 16 PC colours and blink, the cursor's visibility and shape. Only the
// cells that changed since the last refresh are sent. Every way out
// (Close, Ctrl+C, SIGINT, SIGTERM, SIGHUP, the terminal going away) gives
// the terminal back as it was; one without an alternate screen is left
// cleared, the cursor at the top-left.
#ifndef TARVO_PLATFORM_FULLSCREEN_H_
#define TARVO_PLATFORM_FULLSCREEN_H_

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/key_source.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/terminal_keys.h"

namespace platform {

class FullScreenTerminal : public KeySource, public MouseSource {
 public:
  // Takes over the terminal on standard input and output. When that is not
  // possible, nothing is drawn, nullptr is answered and *problem says why
  // ("needs a terminal of at least 80 x 25 (this one is 79 x 25)",
  // "unknown terminal type 'foo'").
  static std::unique_ptr<FullScreenTerminal> Open(Console* console, std::string* problem);
  ~FullScreenTerminal() override;
  FullScreenTerminal(const FullScreenTerminal&) = delete;
  FullScreenTerminal& operator=(const FullScreenTerminal&) = delete;

  bool KeyPressed() override;
  uint8_t ReadKey() override;
  std::string TakePaste() override { return keys_.TakePaste(); }
  void Refresh() override;

  bool MouseReports() override { return mouseReports_; }
  bool ReadMouse(MouseEvent* event) override;
  bool WaitForInput() override;

  // Gives the terminal back; also done by the destructor.
  void Close();

 private:
  explicit FullScreenTerminal(Console* console);
  bool Start(std::string* problem);
  // Takes what the terminal has sent; waits up to timeoutMs for it (-1:
  // until something arrives).
  bool Poll(int timeoutMs);
  // Hands what the decoder made of the input to the key and mouse queues.
  void TakeDecoded();
  void TakeMouseReport(const MouseReport& report);
  void HandleResize();
  void ShowTooSmall();
  void DrawCell(int column, int row);
  void UpdateCursor();
  // Ends the program at once with exitCode, terminal restored.
  [[noreturn]] void Exit(int exitCode);
  void CheckSignals();
  // The handler of Ctrl+C, SIGTERM, SIGHUP and resizes in place while the
  // terminal is ours, and the actions it replaced put back.
  void CatchSignals();
  void ReleaseSignals();

  struct SavedSignals;

  Console* console_;
  std::unique_ptr<SavedSignals> savedSignals_;
  bool open_ = false;
  bool tooSmall_ = false;
  KeyBuffer keys_;  // DOS key bytes ready for ReadKey
  KeyBuffer held_;  // typed while the terminal was too small
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point lastInput_;  // when the last bytes came
  bool mouseReports_ = false;   // we switched on the terminal's mouse reports
  uint8_t mouseButtons_ = 0;    // as the reports so far leave them
  std::string pasteOn_, pasteOff_;  // bracketed paste
  bool alternateScreen_ = false;
  std::string clearScreen_;  // for the end on a terminal without alternate screen
  bool hasDim_ = false;
  std::deque<MouseEvent> mouse_;  // reports ready for ReadMouse
  // The grid as last sent; shownValid_ false means send every cell.
  std::array<uint8_t, kScreenColumns * kScreenRows * 2> shown_{};
  bool shownValid_ = false;
  int colors_ = 0;       // colours the terminal has (0: none)
  int colorPairs_ = 0;
  std::string blockCursor_, underlineCursor_, defaultCursor_;
  int cursorStyle_ = -1;  // 0 hidden, 1 underline, 2 block; -1 not set yet
  bool shapeChanged_ = false;  // the terminal's own shape is to be put back
};

}  // namespace platform

#endif  // TARVO_PLATFORM_FULLSCREEN_H_
