/*
 * Tests parseCommandLine. It turns the arguments and the invoked name into a Command holding the
 * output directories, the configuration key and the configuration file. Otherwise it returns a
 * ParseExit giving a stream, an exit status and the text to print. exitOf and commandOf unwrap the
 * alternative they expect and record a failure when they get the other. The cases cover help,
 * missing required options, invalid options and arguments, edit-distance suggestions that depend
 * on the locale, and the ways a value may be given.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "expected_help.h"
#include "test_support.h"

namespace pkigen::driver {
namespace {

using options::ParseExit;
using options::Stream;
using Args = std::vector<std::string>;

// The usage lines plus a two-line description; every error text ends with a blank line followed by
// this block.
const std::string usageBlock =
    expected::usageLines +
    "  Generates the keys and certificates of a TLS private key infrastructure (a CA,\n"
    "  a server and its clients) by itself, without an outside certificate toolkit.\n";

const std::string helpScreen =
    "X.509 Certificates Generation\n"
    "\n" +
    usageBlock +
    expected::optionList;

// Errors go to standard error with exit status 1.
ParseExit error(const std::string& text) { return ParseExit{Stream::standardError, 1, text}; }

ParseExit exitOf(const Args& args, std::string_view invokedAs = "pkigen") {
  auto outcome = parseCommandLine(args, invokedAs);
  if (auto* exit = std::get_if<ParseExit>(&outcome)) return *exit;
  ADD_FAILURE() << "parsed, but expected the parse to end";
  // A default ParseExit lets the test keep comparing after the failure is recorded.
  return {};
}

Command commandOf(const Args& args) {
  auto outcome = parseCommandLine(args, "pkigen");
  if (auto* command = std::get_if<Command>(&outcome)) return *command;
  ADD_FAILURE() << std::get<ParseExit>(outcome).text;
  return {};
}

TEST(CommandLine, HelpScreenOnStandardOutputWhateverIsMissing) {
  const ParseExit help{Stream::standardOutput, 0, helpScreen};
  EXPECT_EQ(exitOf({"--help"}), help);
  // -h ends the reading before --bogus and stray are looked at, and nothing is reported missing.
  EXPECT_EQ(exitOf({"--server-out-dir", "s", "-k", "dev", "-h", "--bogus", "stray"}), help);
}

TEST(CommandLine, HelpTextsFitTheLineWidth) {
  // Walks the screen line by line and checks that no line is longer than 80 characters.
  std::size_t start = 0;
  while (start < helpScreen.size()) {
    std::size_t end = helpScreen.find('\n', start);
    EXPECT_LE(end - start, 80u) << helpScreen.substr(start, end - start);
    start = end + 1;
  }
}

TEST(CommandLine, EmptyCommandLineListsTheMissingRequiredOptions) {
  // Required options are listed in option order; those with a short form show both names in
  // parentheses.
  EXPECT_EQ(exitOf({}), error("Missing: --server-out-dir FILEPATH --clients-out-dir FILEPATH\n"
                              "(-k|--configuration-key KEY) (-c|--configuration-file FILEPATH)\n"
                              "\n" +
                              usageBlock));
}

TEST(CommandLine, MissingListsOnlyWhatIsStillMissing) {
  EXPECT_EQ(exitOf({"--server-out-dir", "s", "--clients-out-dir", "c", "-k", "dev"}),
            error("Missing: (-c|--configuration-file FILEPATH)\n\n" + usageBlock));
}

TEST(CommandLine, ErrorRows) {
  struct Case {
    Args args;
    std::string firstLine;
  };
  // A second use of an option is invalid even in its other spelling; after -- every word is an
  // argument, and a lone - is an argument too.
  const Case cases[] = {
      {{"--server"}, "Invalid option `--server'"},
      {{"--server-out-dir", "a", "--server-out-dir=b"}, "Invalid option `--server-out-dir=b'"},
      {{"-k", "dev", "--configuration-key", "test"}, "Invalid option `--configuration-key'"},
      {{"--help=yes"}, "Invalid option `--help=yes'"},
      {{"positional"}, "Invalid argument `positional'"},
      {{"-"}, "Invalid argument `-'"},
      {{"--", "--help"}, "Invalid argument `--help'"},
      {{"-k", "dev", "--", "-c"}, "Invalid argument `-c'"},
      {{"--server-out-dir", "s", "-k"}, "The option `-k` expects an argument."},
      {{"--configuration-key"}, "The option `--configuration-key` expects an argument."},
      {{"--ca-out-dir"}, "The option `--ca-out-dir` expects an argument."},
  };
  for (const Case& c : cases) {
    ParseExit exit = exitOf(c.args);
    EXPECT_EQ(exit.stream, Stream::standardError) << c.firstLine;
    EXPECT_EQ(exit.status, 1) << c.firstLine;
    std::string firstLine = exit.text.substr(0, exit.text.find('\n'));
    EXPECT_EQ(firstLine, c.firstLine);
    // Whatever the first line says, each error text closes with a blank line and the usage block.
    EXPECT_TRUE(exit.text.ends_with("\n\n" + usageBlock)) << exit.text;
  }
}

TEST(CommandLine, ExpectsArgumentTextIsWholeWithUsage) {
  EXPECT_EQ(exitOf({"-k"}), error("The option `-k` expects an argument.\n\n" + usageBlock));
}

TEST(CommandLine, FirstErrorEndsTheReading) {
  // The help after an unknown option is never reached, and nothing is reported missing.
  EXPECT_EQ(exitOf({"--server-out-dir", "s", "--clients-out-dir", "c", "-k", "d", "-c", "f",
                    "--bogus", "--help"}),
            error("Invalid option `--bogus'\n\n" + usageBlock));
  // stray fails first, so the -k without a value after it is never reported.
  EXPECT_EQ(exitOf({"stray", "-k"}), error("Invalid argument `stray'\n\n" + usageBlock));
}

TEST(CommandLine, SuggestsTheOneCloseName) {
  // A name one edit away is offered under "Did you mean this?".
  EXPECT_EQ(exitOf({"--server-out-dirs", "x"}), error("Invalid option `--server-out-dirs'\n"
                                                      "\n"
                                                      "Did you mean this?\n"
                                                      "    --server-out-dir\n"
                                                      "\n" +
                                                      usageBlock));
  // A transposition of two adjacent characters is one edit.
  EXPECT_EQ(
      exitOf({"--sevrer-out-dir"}),
      error("Invalid option `--sevrer-out-dir'\n\nDid you mean this?\n    --server-out-dir\n\n" +
            usageBlock));
  EXPECT_EQ(exitOf({"--hlep"}),
            error("Invalid option `--hlep'\n\nDid you mean this?\n    --help\n\n" + usageBlock));
}

TEST(CommandLine, SuggestionsCountCharactersOfTheLocale) {
  // Two characters away from --server-out-dir in UTF-8; in the C locale each "é" is two bytes
  // that do not decode, two characters each, and the word is four away.
  const std::string typed = "--s\u00e9rv\u00e9r-out-dir";
  {
    // Under a UTF-8 locale each é counts as one character, two substitutions in all, and the
    // suggestion is still made.
    const testing::Utf8Locale locale;
    EXPECT_EQ(exitOf({typed}), error("Invalid option `" + typed + "'\n\nDid you mean this?\n    --server-out-dir\n\n" +
                                     usageBlock));
  }
  {
    const testing::ScopedLocale locale("C");
    // Under the C locale the distance is four and no suggestion is made.
    EXPECT_EQ(exitOf({typed}), error("Invalid option `" + typed + "'\n\n" + usageBlock));
  }
}

TEST(CommandLine, SuggestsSeveralNamesInOptionOrder) {
  // -k, -c and -h are each one substitution from -x, so they are listed in option order under the
  // plural heading.
  EXPECT_EQ(exitOf({"-x"}), error("Invalid option `-x'\n"
                                  "\n"
                                  "Did you mean one of these?\n"
                                  "    -k\n"
                                  "    -c\n"
                                  "    -h\n"
                                  "\n" +
                                  usageBlock));
}

TEST(CommandLine, SuggestsOnlyOptionsNotYetGiven) {
  // Options already given drop out of the suggestions, and a single one left takes the singular
  // heading.
  EXPECT_EQ(
      exitOf({"-k", "dev", "-x"}),
      error("Invalid option `-x'\n\nDid you mean one of these?\n    -c\n    -h\n\n" + usageBlock));
  EXPECT_EQ(exitOf({"-k", "dev", "-c", "f", "-x"}),
            error("Invalid option `-x'\n\nDid you mean this?\n    -h\n\n" + usageBlock));
}

TEST(CommandLine, NoSuggestionsOnceEveryRequiredOptionIsGiven) {
  // "--ca-out-dirs" is one edit from the optional option still open.
  EXPECT_EQ(exitOf({"--server-out-dir", "s", "--clients-out-dir", "c", "-k", "d", "-c", "f",
                    "--ca-out-dirs", "x"}),
            error("Invalid option `--ca-out-dirs'\n\n" + usageBlock));
}

TEST(CommandLine, ReadsEveryValueAsTyped) {
  // Every spelling gives the same Command: the value as the next argument, after =, attached to
  // -k, or empty; a trailing -- is accepted, and dirCa stays absent.
  const Command expected{{"server dir/", "", std::nullopt}, "dev", "pki.yaml"};
  EXPECT_EQ(commandOf({"--server-out-dir", "server dir/", "--clients-out-dir=", "-kdev", "-c",
                       "pki.yaml"}),
            expected);
  EXPECT_EQ(commandOf({"-c", "pki.yaml", "--configuration-key=dev", "--clients-out-dir", "",
                       "--server-out-dir=server dir/"}),
            expected);
  EXPECT_EQ(commandOf({"-k", "dev", "--configuration-file=pki.yaml", "--server-out-dir",
                       "server dir/", "--clients-out-dir", "", "--"}),
            expected);
}

TEST(CommandLine, TheCaDirectoryIsEmptyWhenGivenEmptyAndAbsentWhenNotGiven) {
  const Args required = {"--server-out-dir", "s", "--clients-out-dir", "c", "-k", "d", "-c", "f"};
  EXPECT_EQ(commandOf(required).outputDirectories.dirCa, std::nullopt);
  Args withEmpty = required;
  withEmpty.push_back("--ca-out-dir=");
  // The optional tells an empty directory apart from none given.
  EXPECT_EQ(commandOf(withEmpty).outputDirectories.dirCa, std::optional<std::string>(""));
  Args withCa = required;
  withCa.insert(withCa.end(), {"--ca-out-dir", "ca"});
  EXPECT_EQ(commandOf(withCa).outputDirectories.dirCa, std::optional<std::string>("ca"));
}

TEST(CommandLine, AValueIsTheNextArgumentEvenWhenItLooksLikeAnOption) {
  // Each value is the next argument taken as typed, even when it is --, -h or a long option name.
  Command command = commandOf({"--server-out-dir", "--clients-out-dir", "--clients-out-dir", "-h",
                               "-k", "--", "-c", "-kx"});
  EXPECT_EQ(command.outputDirectories.dirServer, "--clients-out-dir");
  EXPECT_EQ(command.outputDirectories.dirClients, "-h");
  EXPECT_EQ(command.configurationKey, "--");
  EXPECT_EQ(command.configurationFile, "-kx");
  // "-k=dev" attaches everything after the letter.
  EXPECT_EQ(commandOf({"-k=dev", "-c", "f", "--server-out-dir", "s", "--clients-out-dir", "c"})
                .configurationKey,
            "=dev");
}

TEST(CommandLine, ShowsTheProgramNameAfterItsLastSlash) {
  // Only the part of the invoked path after its last slash appears after "Usage:".
  ParseExit exit = exitOf({}, "/usr/local/bin/pkigen");
  EXPECT_NE(exit.text.find("\nUsage: pkigen --server-out-dir"), std::string::npos) << exit.text;
}

}  // namespace
}  // namespace pkigen::driver
