// The three screens that edit a configuration record in memory: "Edit
// Config", and over it "Edit Message Base" and "Edit Filenames". Each
// answers whether anything was changed.
#ifndef TARVO_SETUP_CONFIG_SCREENS_H_
#define TARVO_SETUP_CONFIG_SCREENS_H_

#include <cstdint>
#include <string>

#include "config/config_record.h"
#include "platform/console.h"
#include "platform/key_source.h"
#include "tui/mouse.h"
#include "tui/video.h"

namespace tarvo {

// "Edit Config", titled with the file name when there is one; the
// sub-screens' changes count as its own.
bool RunEditConfigScreen(platform::Console& console, platform::KeySource& keys,
                         const VideoState& video, ConfigRecord& record,
                         const std::string& fileName, MouseState* mouse = nullptr);
bool EditMessageBase(platform::Console& console, platform::KeySource& keys,
                     const VideoState& video, ConfigRecord& record, MouseState* mouse = nullptr);
bool EditFilenames(platform::Console& console, platform::KeySource& keys, const VideoState& video,
                   ConfigRecord& record, MouseState* mouse = nullptr);

}  // namespace tarvo

#endif  // TARVO_SETUP_CONFIG_SCREENS_H_
