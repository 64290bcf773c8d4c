#include "platform/environment.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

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

std::string ProgramStateDirectory(const std::string& program) {
  if (std::optional<std::string> state = AbsolutePath("STATE_DIRECTORY")) {
    // systemd joins several directories with colons; the first is ours.
    return state->substr(0, state->find(':'));
  }
  if (std::optional<std::string> state = AbsolutePath("XDG_STATE_HOME")) {
    if (state->back() != '/') state->push_back('/');
    return *state + program;
  }
  if (std::optional<std::string> home = AbsolutePath("HOME")) {
    // Debian's system users have a home that is not there (/nonexistent).
    struct stat st;
    if (stat(home->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    if (home->back() != '/') home->push_back('/');
    return *home + ".local/state/" + program;
  }
  return std::string();
}

namespace {

// Each directory (or link) from the root to path that exists, checked by
// lstat: the first one owned by neither uid nor root, or empty.
std::string ForeignOnTheWay(const std::string& path, uid_t uid) {
  std::string prefix;
  size_t at = 0;
  while (at < path.size()) {
    size_t next = path.find('/', at + 1);
    if (next == std::string::npos) next = path.size();
    prefix = path.substr(0, next);
    at = next;
    if (prefix.empty() || prefix.back() == '/') continue;
    struct stat st;
    if (lstat(prefix.c_str(), &st) != 0) break;  // the rest is to be made
    if (st.st_uid != uid && st.st_uid != 0) return prefix;
  }
  return std::string();
}

}  // namespace

uint16_t CheckPathOwners(const std::string& path, std::string* problem) {
  problem->clear();
  const uid_t uid = geteuid();
  std::string foreign = ForeignOnTheWay(path, uid);
  if (foreign.empty()) {
    // Where the links lead: the deepest part that exists, resolved.
    std::string existing = path;
    char resolved[PATH_MAX];
    while (!existing.empty() && realpath(existing.c_str(), resolved) == nullptr) {
      const size_t slash = existing.find_last_of('/');
      existing = slash == 0 || slash == std::string::npos ? std::string("/") : existing.substr(0, slash);
      if (existing == "/") break;
    }
    if (realpath(existing.c_str(), resolved) != nullptr) foreign = ForeignOnTheWay(resolved, uid);
  }
  if (foreign.empty()) return 0;
  *problem = foreign + " belongs to another user";
  return 5;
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
