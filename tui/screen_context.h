// What the toolkit's screens work with: the console they draw on, the keys
// they read and the video adapter (the cursor's shapes, the screen's rows).
// The caller keeps all three for as long as the screen runs.
#ifndef TARVO_TUI_SCREEN_CONTEXT_H_
#define TARVO_TUI_SCREEN_CONTEXT_H_

#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/video.h"

namespace tarvo {

struct ScreenContext {
  platform::Console& console;
  platform::KeySource& keys;
  const VideoState& video;
};

}  // namespace tarvo

#endif  // TARVO_TUI_SCREEN_CONTEXT_H_
