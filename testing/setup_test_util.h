// For the setup program's tests: keys from a queue, with the grid kept as
// it was at each read (seen) and at each key's first byte (atKey, so an
// extended key counts once).
#ifndef TARVO_TESTING_SETUP_TEST_UTIL_H_
#define TARVO_TESTING_SETUP_TEST_UTIL_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_source.h"
#include "platform/screen.h"

namespace tarvo {

class RecordingKeys : public platform::KeyQueue {
 public:
  explicit RecordingKeys(const platform::Screen* screen) : screen_(screen) {}
  uint8_t ReadKey() override {
    seen.push_back(*screen_);
    if (!inExtended_) atKey.push_back(*screen_);
    // Past the end every read is Esc; a loop that Esc does not end (the
    // file-name window) would never come back.
    if (readsPastEnd() > 50) {
      std::fputs("RecordingKeys: the screens keep reading past the keys given\n", stderr);
      std::abort();
    }
    const uint8_t key = KeyQueue::ReadKey();
    inExtended_ = !inExtended_ && key == 0;
    return key;
  }
  // Ordinary keys as bytes, "Up", "Down", "Home", "End" by their names.
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      if (k == "Up") PushExtended(platform::kScanUp);
      else if (k == "Down") PushExtended(platform::kScanDown);
      else if (k == "Home") PushExtended(platform::kScanHome);
      else if (k == "End") PushExtended(platform::kScanEnd);
      else Push(k);
    }
  }
  std::vector<platform::Screen> seen;
  std::vector<platform::Screen> atKey;

 private:
  const platform::Screen* screen_;
  bool inExtended_ = false;
};

}  // namespace tarvo

#endif  // TARVO_TESTING_SETUP_TEST_UTIL_H_
