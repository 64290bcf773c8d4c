#include "platform/environment.h"

#include <cstdlib>

namespace platform {
namespace {

// A relative value is not to be used (it would depend on the directory a
// job starts in), nor is an empty one.
std::optional<std::string> AbsolutePath(const char* name) {
  std::optional<std::string> value = EnvironmentVariable(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string UserStateHome() {
  if (std::optional<std::string> state = AbsolutePath("XDG_STATE_HOME")) return *state;
  if (std::optional<std::string> home = AbsolutePath("HOME")) {
    if (home->back() != '/') home->push_back('/');
    return *home + ".local/state";
  }
  return std::string();
}

bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> value = EnvironmentVariable(name);
    if (!value || value->empty()) continue;
    // The codeset after the dot, before any @modifier: "UTF-8" or "utf8".
    const size_t dot = value->find('.');
    if (dot == std::string::npos) return false;
    std::string codeset = value->substr(dot + 1, value->find('@', dot) - dot - 1);
    std::string bare;
    for (char c : codeset) {
      if (c != '-') bare += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return bare == "utf8";
  }
  return false;
}

bool NoColorAsked() {
  const std::optional<std::string> value = EnvironmentVariable("NO_COLOR");
  return value && !value->empty();
}

}  // namespace platform
