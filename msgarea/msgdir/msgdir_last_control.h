// What the last loaded header of any *.MSG area said in its control lines.
// Shared by all MsgDirArea objects of the process.
#ifndef TARVO_MSGAREA_MSGDIR_MSGDIR_LAST_CONTROL_H_
#define TARVO_MSGAREA_MSGDIR_MSGDIR_LAST_CONTROL_H_

#include <string>

namespace tarvo {
namespace msgdir {

inline bool directFlag = false;
inline std::string lastMsgId;
inline std::string lastReplyAddr;
inline std::string lastReplyToAddr;
inline std::string lastReplyToName;

}  // namespace msgdir
}  // namespace tarvo

#endif  // TARVO_MSGAREA_MSGDIR_MSGDIR_LAST_CONTROL_H_
