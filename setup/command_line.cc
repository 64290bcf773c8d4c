#include "setup/command_line.h"

#include <array>

#include "common/version.h"
#include "config/config_reader.h"
#include "config/config_record.h"
#include "platform/errors.h"
#include "platform/terminal_output.h"
#include "setup/config_file.h"
#include "setup/config_text.h"

namespace tarvo {
namespace {

constexpr const char kHelpText[] =
    "Usage: tarvocfg [FILE]\n"
    "       tarvocfg --show FILE\n"
    "       tarvocfg --set FILE [--from TEXT-FILE] [NAME=VALUE ...]\n"
    "Creates and edits tarvo configuration files.\n"
    "\n"
    "Without arguments tarvocfg is a full-screen editor (a terminal of at least\n"
    "80 x 25); with a FILE it opens that configuration in the editor. For scripts:\n"
    "  --show FILE    print every field of FILE as NAME=VALUE, one a line\n"
    "  --set FILE NAME=VALUE ...\n"
    "                 set the named fields, creating FILE when it is missing;\n"
    "                 nothing is written when any value is refused\n"
    "  --set FILE --from TEXT-FILE [NAME=VALUE ...]\n"
    "                 set the fields of TEXT-FILE's NAME=VALUE lines (blank\n"
    "                 lines and lines starting with # aside), then the others\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Field names and values are those --show prints, the names in any case;\n"
    "messageFormat and messageType also take their names (MSG, JAM, Squish;\n"
    "local, echomail, netmail). See tarvo.cfg(5).\n";

CommandLineResult Fail(int exitCode, const std::string& message) {
  CommandLineResult result;
  result.exitCode = exitCode;
  result.err = "tarvocfg: " + message;
  return result;
}

CommandLineResult Show(const std::string& path, platform::LocaleCharset charset) {
  ConfigRecord record;
  const ConfigRead read = ReadConfigFile(path, &record);
  if (!read.ok()) return Fail(1, ConfigReadError(path, read));
  CommandLineResult result;
  result.out = ConfigText(record, charset);
  return result;
}

// textPath, when not empty, names the text form whose lines come before the
// assignments.
CommandLineResult Set(const std::string& path, const std::string& textPath,
                      const std::vector<std::string>& assignments,
                      platform::LocaleCharset charset) {
  ConfigRecord record;  // a new file starts as a record of zero bytes
  DecodeConfigRecord(std::array<uint8_t, kConfigRecordSize>{}.data(), &record);
  const ConfigRead read = ReadConfigFile(path, &record);
  if (!read.ok() && read.error != platform::kErrFileNotFound) return Fail(1, ConfigReadError(path, read));
  // Every value is checked before anything is written.
  std::string reason;
  if (!textPath.empty()) {
    std::string text;
    if (uint16_t error = LoadConfigText(textPath, kConfigTextMax, &text)) {
      return Fail(1, ConfigFileError(textPath, error));
    }
    if (text.size() > kConfigTextMax) {
      return Fail(1, textPath + ": not the text of a configuration (more than " +
                         std::to_string(kConfigTextMax) + " bytes)");
    }
    uint32_t line = 0;
    if (!ApplyConfigText(text, &record, &line, &reason, charset)) {
      return Fail(1, textPath + ":" + std::to_string(line) + ": " + reason);
    }
  }
  for (const std::string& assignment : assignments) {
    switch (AssignField(assignment, &record, &reason, charset)) {
      case AssignResult::kDone:
        break;
      case AssignResult::kNotAssignment:
        return Fail(kCommandLineUsage, reason);
      case AssignResult::kRefused:
        return Fail(1, reason);
    }
  }
  const ReplaceOutcome saved = SaveConfigFile(path, record);
  if (saved.error != 0) {
    std::string message = ConfigFileError(path, saved.error);
    if (!saved.reason.empty()) message += ": " + saved.reason;
    if (saved.written) {
      return Fail(1, message + "; the new file is in place but may not survive a power loss");
    }
    if (saved.partial) {
      return Fail(1, message + "; the file was written in place and may be incomplete");
    }
    return Fail(1, message + "; nothing saved");
  }
  return {};
}

}  // namespace

std::optional<std::string> FileToEdit(const std::vector<std::string>& args) {
  if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') return args[0];
  if (args.size() == 2 && args[0] == "--") return args[1];
  return std::nullopt;
}

CommandLineResult RunCommandLine(const std::vector<std::string>& args,
                                 platform::LocaleCharset charset) {
  std::string mode = args.empty() ? std::string() : args[0];
  if (mode == "-h") mode = "--help";
  if (mode == "-V") mode = "--version";
  if (args.size() == 1 && mode == "--help") return {0, kHelpText, {}};
  if (args.size() == 1 && mode == "--version") {
    return {0, VersionText("tarvocfg"), {}};
  }
  if (mode == "--show" && args.size() == 2) return Show(args[1], charset);
  if (mode == "--set" && args.size() >= 4 && args[2] == "--from") {
    return Set(args[1], args[3], std::vector<std::string>(args.begin() + 4, args.end()), charset);
  }
  if (mode == "--set" && args.size() == 3 && args[2] == "--from") {
    return Fail(kCommandLineUsage, "--from takes a file name; try 'tarvocfg --help'");
  }
  if (mode == "--set" && args.size() >= 2) {
    return Set(args[1], {}, std::vector<std::string>(args.begin() + 2, args.end()), charset);
  }
  if (mode == "--help" || mode == "--version") {
    return Fail(kCommandLineUsage, args[0] + " takes no arguments; try 'tarvocfg --help'");
  }
  if (mode == "--show") {
    return Fail(kCommandLineUsage, "--show takes one file name; try 'tarvocfg --help'");
  }
  if (mode == "--set") return Fail(kCommandLineUsage, "--set takes a file name; try 'tarvocfg --help'");
  if (!mode.empty() && mode[0] == '-') {
    return Fail(kCommandLineUsage, "unknown option '" + mode + "'; try 'tarvocfg --help'");
  }
  return Fail(kCommandLineUsage, "one configuration file to edit, not " +
                                     std::to_string(args.size()) + " arguments; try 'tarvocfg --help'");
}

int RunCommandLineMode(const std::vector<std::string>& args) {
  const CommandLineResult result = RunCommandLine(args, platform::UserLocaleCharset());
  if (!result.out.empty() && !platform::WriteStandardOutput(result.out)) {
    platform::WriteStandardError("tarvocfg: cannot write to standard output");
    return 1;
  }
  if (!result.err.empty()) platform::WriteStandardError(result.err);
  return result.exitCode;
}

}  // namespace tarvo
