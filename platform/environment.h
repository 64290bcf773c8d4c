// The environment, read in this one place. The programs take their settings
// from the command line and the configuration files; the terminal type and
// the locale are read by the libraries that need them.
#ifndef TARVO_PLATFORM_ENVIRONMENT_H_
#define TARVO_PLATFORM_ENVIRONMENT_H_

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// Where the user's programs keep what outlives a run, as the XDG base
// directories have it: $XDG_STATE_HOME, else $HOME/.local/state, each only
// when it is an absolute path. Empty when neither is.
std::string UserStateHome();

// Whether the locale's character set is UTF-8, as the C library takes it
// from LC_ALL, LC_CTYPE and LANG (the first that is set and not empty; none
// is the C locale, which is not).
bool LocaleIsUtf8();

// Whether the user asked for no colours (NO_COLOR set and not empty,
// https://no-color.org).
bool NoColorAsked();

}  // namespace platform

#endif  // TARVO_PLATFORM_ENVIRONMENT_H_
