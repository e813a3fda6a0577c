#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "configuration/tls_configuration.h"
#include "driver/options.h"

namespace pkigen::driver {

// The parsed command line; every value is the argument exactly as typed.
struct Command {
  configuration::DirConfiguration outputDirectories;
  std::string configurationKey;
  std::string configurationFile;

  bool operator==(const Command&) const = default;
};

// The option table, in the order of the usage line and the help screen.
std::vector<options::Option> commandParser();

// commandParser with the texts of the help screen and the settings of the parse.
options::ParserInfo commandParserInfo();

// The Command that the values read with commandParser yield; every required option has a value.
Command commandFrom(const options::Values& values);

// The name shown in usage lines and failure reports: the part of the invoked name after its
// last "/" (all of it when it has none).
std::string programName(std::string_view invokedAs);

// Parses the arguments after the program name. invokedAs is the name the process was invoked
// by; only its part after the last "/" is shown. The caller prints a ParseExit and exits with
// its status.
std::variant<Command, options::ParseExit> parseCommandLine(const std::vector<std::string>& args,
                                                           std::string_view invokedAs);

}  // namespace pkigen::driver
