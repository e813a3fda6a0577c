/*
 * Turns the argument list into a Command. The option table and help texts are built afresh on each
 * parse. Completion requests are handed to the completion module before ordinary parsing.
 * Otherwise the options reader yields either values, which commandFrom maps into directories and
 * configuration names, or a ParseExit that the caller prints.
 */
#include "driver/command_line.h"

#include "driver/completion.h"

namespace pkigen::driver {

std::vector<options::Option> commandParser() {
  using options::Option;
  return {
      Option{"server-out-dir", std::nullopt, "FILEPATH", true,
             "Output directory for Server certificate & private key"},
      Option{"clients-out-dir", std::nullopt, "FILEPATH", true,
             "Output directory for Client certificate(s) & private key"},
      Option{"ca-out-dir", std::nullopt, "FILEPATH", false,
             "Optional, output directory for the CA certificate & private key"},
      Option{"configuration-key", 'k', "KEY", true,
             "Configuration key within the config file (e.g. 'dev' or 'test')"},
      Option{"configuration-file", 'c', "FILEPATH", true, "Configuration file describing the PKI"},
  };
}

Command commandFrom(const options::Values& values) {
  return Command{
      configuration::DirConfiguration{values.find("server-out-dir")->second,
                                      values.find("clients-out-dir")->second,
                                      options::valueOf(values, "ca-out-dir")},
      values.find("configuration-key")->second,
      values.find("configuration-file")->second,
  };
}

options::ParserInfo commandParserInfo() {
  return {
      commandParser(),
      options::Settings{
          "X.509 Certificates Generation",
          "Generates the keys and certificates of a TLS private key infrastructure (a CA, a "
          "server and its clients) by itself, without an outside certificate toolkit.",
          80,
          1,
      },
  };
}

std::string programName(std::string_view invokedAs) {
  // rfind yields npos when there is no '/', and npos + 1 wraps to 0, so the whole name is kept;
  // "/usr/bin/tool" gives "tool".
  return std::string(invokedAs.substr(invokedAs.rfind('/') + 1));
}

std::variant<Command, options::ParseExit> parseCommandLine(const std::vector<std::string>& args,
                                                           std::string_view invokedAs) {
  const options::ParserInfo info = commandParserInfo();
  const std::string name = programName(invokedAs);
  // The ordinary parse knows nothing of the hidden options of completion requests.
  if (completion::isCompletionRequest(args)) {
    return completion::answerCompletion(info.options, info.settings, args, name);
  }
  auto read = options::readArguments(info.options, info.settings, args, name);
  // A help request or a bad command line ends the parse here, carrying its text and exit status.
  if (auto* exit = std::get_if<options::ParseExit>(&read)) return *exit;
  return commandFrom(std::get<options::Values>(read));
}

}  // namespace pkigen::driver
