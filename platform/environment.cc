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

}  // namespace platform
