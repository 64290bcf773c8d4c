// The messages jam_tool posts, so that a reader (the tool itself or a test)
// can tell what each one must hold.
#ifndef TARVO_TOOLS_JAM_TOOL_TEXT_H_
#define TARVO_TOOLS_JAM_TOOL_TEXT_H_

#include <string>

namespace tarvo {
namespace jam {

// "TAG-i"
inline std::string Subject(const std::string& tag, int i) { return tag + "-" + std::to_string(i); }

inline bool ParseSubject(const std::string& subject, std::string* tag, int* i) {
  size_t dash = subject.rfind('-');
  if (dash == std::string::npos || dash + 1 >= subject.size()) return false;
  *tag = subject.substr(0, dash);
  *i = 0;
  for (size_t k = dash + 1; k < subject.size(); ++k) {
    if (subject[k] < '0' || subject[k] > '9') return false;
    *i = *i * 10 + (subject[k] - '0');
  }
  return true;
}

// Every tenth message is long enough to go through the spill file.
inline std::string Body(const std::string& tag, int i) {
  std::string text;
  int lines = i % 10 == 0 ? 300 : 3;
  for (int k = 0; k < lines; ++k) {
    text += tag + " message " + std::to_string(i) + " line " + std::to_string(k) + "\r";
  }
  return text;
}

}  // namespace jam
}  // namespace tarvo

#endif  // TARVO_TOOLS_JAM_TOOL_TEXT_H_
