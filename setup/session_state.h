// What one tarvocfg session keeps for the toolkit from its start to its
// end: the display as found at the start, the mouse with the pointer
// where its reports left it, and the file picker's settings.
#ifndef TARVO_SETUP_SESSION_STATE_H_
#define TARVO_SETUP_SESSION_STATE_H_

#include "tui/file_picker.h"
#include "tui/mouse.h"
#include "tui/video.h"

namespace tarvo {

struct SessionState {
  VideoState video;
  MouseState mouse;
  PickerSettings picker;
};

}  // namespace tarvo

#endif  // TARVO_SETUP_SESSION_STATE_H_
