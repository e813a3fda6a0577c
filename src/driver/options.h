#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A small declarative command-line parser: a table of options in, the values read (or the text
// to print and the status to exit with) out. It knows nothing of what the options mean, and it
// neither prints nor exits; its caller does both.
//
// Fixed behaviour, the same for every parser built with it: the help screen always lists every
// option with its help text, there is no footer, and long options must be spelled out in full.
namespace pkigen::driver::options {

// One option that takes a string value. The help option is not in the table: every parser adds
// "--help"/"-h" after the given options.
struct Option {
  std::string longName;           // without the leading "--"
  std::optional<char> shortName;  // without the leading "-"
  std::string metavariable;       // names the value in usage and help ("FILEPATH");
                                  // empty only for the help switch
  bool required;
  std::string help;
};

// How an argument word names an option: "--name", "--name=value", "-k" or "-kvalue".
struct OptionWord {
  std::optional<std::size_t> option;    // index in the table; absent when no option has the name
  std::string typedName;                // "--name" or "-k"
  std::optional<std::string> attached;  // the value within the word itself
};

// Absent for a word that is not an option word: "-", "--" and anything not beginning with "-".
std::optional<OptionWord> optionWord(const std::vector<Option>& options, std::string_view word);

// The value of an option word: the attached value, else the next argument (advancing i past it,
// even when it begins with "-"); absent when the word is the last argument.
std::optional<std::string> optionValue(const OptionWord& named, const std::vector<std::string>& args,
                                       std::size_t& i);

// The error text for an option typed as the last argument, without its value.
std::string expectsArgumentMessage(const OptionWord& named);
// The error texts for a word that names no option (or one already given), and for any other
// word; the word is shown as typed.
std::string invalidOptionMessage(std::string_view word);
std::string invalidArgumentMessage(std::string_view word);

// Options whose metavariable is empty are switches: they take no value.
inline bool takesValue(const Option& option) { return !option.metavariable.empty(); }

// The table as the arguments are read against it: the given options, then the help switch.
std::vector<Option> withHelp(const std::vector<Option>& options);

// "-k" then "--configuration-key": the names an option can be typed as, short name first.
std::vector<std::string> namesOf(const Option& option);

// The values read, by long name; an option that was not given has no entry.
using Values = std::map<std::string, std::string, std::less<>>;

std::optional<std::string> valueOf(const Values& values, std::string_view longName);

// The texts and settings around an option table.
struct Settings {
  std::string header;
  std::string description;
  std::size_t width;  // columns of every help and error text
  int failureStatus;  // exit status after a bad command line
};

// An option table and the settings it is read with.
struct ParserInfo {
  std::vector<Option> options;
  Settings settings;
};

enum class Stream { standardOutput, standardError };

// The end of a parse that yields no values, such as a help screen or an error.
struct ParseExit {
  Stream stream;
  int status;
  std::string text;  // exactly what to write, final newline included

  bool operator==(const ParseExit&) const = default;
};

// The end of a parse on a bad command line: the error text, a blank line and the usage block on
// standard error, with the settings' failure status. errorText has no final newline.
ParseExit usageFailure(const std::vector<Option>& options, const Settings& settings,
                       std::string_view programName, const std::string& errorText);

// Reads the arguments (without the program name). programName is shown as it is given.
std::variant<Values, ParseExit> readArguments(const std::vector<Option>& options,
                                              const Settings& settings,
                                              const std::vector<std::string>& args,
                                              std::string_view programName);

// "Usage: <program> <items>", wrapped; no final newline.
std::string usageLine(const std::vector<Option>& options, const Settings& settings,
                      std::string_view programName);

// The whole help screen, final newline included.
std::string helpScreen(const std::vector<Option>& options, const Settings& settings,
                       std::string_view programName);

}  // namespace pkigen::driver::options
