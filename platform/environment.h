// The environment, read in this one place. The programs take their settings
// from the command line and the configuration files; the terminal type and
// the locale are read by the libraries that need them.
#ifndef TARVO_PLATFORM_ENVIRONMENT_H_
#define TARVO_PLATFORM_ENVIRONMENT_H_

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// Where a program keeps what outlives a run, in this order:
// $STATE_DIRECTORY (what systemd sets for StateDirectory=; the first of
// several), $XDG_STATE_HOME/PROGRAM, $HOME/.local/state/PROGRAM when HOME is
// an existing directory; each variable only when it is an absolute path.
// Empty when none is (the caller's fallback, the current directory).
std::string ProgramStateDirectory(const std::string& program);

// Whether every directory on the way to path (and the part of it that
// exists) is owned by the user running the program or by root, as given
// and as its symbolic links resolve: another user's directory or link
// could send the files somewhere else. 0, or 5 with the directory that is
// not in *problem.
uint16_t CheckPathOwners(const std::string& path, std::string* problem);

// Whether the locale's character set is UTF-8, as the C library takes it
// from LC_ALL, LC_CTYPE and LANG (the first that is set and not empty; none
// is the C locale, which is not).
bool LocaleIsUtf8();

// Whether the user asked for no colours (NO_COLOR set and not empty,
// https://no-color.org).
bool NoColorAsked();

}  // namespace platform

#endif  // TARVO_PLATFORM_ENVIRONMENT_H_
