/*
 * Tests the completion side of the command-line parser: a completion request goes through
 * parseCommandLine and comes back as a ParseExit whose text lists candidate words one per line,
 * optionally with a tab and help text. Helpers build the request the shell scripts send, an index
 * and the words after the program name, and compare the exits. The later tests write the bash, zsh
 * and fish scripts around a small shell program that records its arguments and replays a fixed
 * answer. They then check that each shell sends exactly the request the parser expects and turns
 * the answer into completions, or into paths when the answer is empty. The zsh and fish tests, and
 * the path test, skip when zsh, fish or script is not installed.
 */
#include "driver/completion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "driver/command_line.h"
#include "test_support.h"

namespace pkigen::driver {
namespace {

using options::ParseExit;
using options::Stream;
using testing::runProcess;
using testing::TempDir;
using Args = std::vector<std::string>;

// Runs the parser with a fixed program path. If it yields a Command instead of an exit, the test
// is marked failed and a default ParseExit is returned, so later comparisons fail rather than
// crash.
ParseExit exitOf(const Args& args) {
  auto outcome = parseCommandLine(args, "/opt/bin/pkigen");
  if (auto* exit = std::get_if<ParseExit>(&outcome)) return *exit;
  ADD_FAILURE() << "a completion request yielded a Command";
  return {};
}

// The exit of a successful completion: standard output, status 0 and the candidate text.
ParseExit answer(const std::string& text) { return ParseExit{Stream::standardOutput, 0, text}; }

// The request the shell scripts send for the words after the program name.
Args request(std::size_t index, const Args& words) {
  // The index counts among the words given here, so the program name is not word 0. For example,
  // request(2, {"-k", "dev", "--con"}) completes "--con".
  Args args = {"--bash-completion-index", std::to_string(index)};
  // Each word gets its own flag, so an empty word still takes a slot and a word with a blank stays
  // one argument.
  for (const std::string& word : words) args.insert(args.end(), {"--bash-completion-word", word});
  return args;
}

TEST(Completion, OffersTheNamesThatBeginWithTheWord) {
  // An empty word matches every visible option, short and long, in the order of the help screen;
  // the hidden completion options are never offered.
  EXPECT_EQ(exitOf(request(0, {""})),
            answer("--server-out-dir\n--clients-out-dir\n--ca-out-dir\n-k\n--configuration-key\n"
                   "-c\n--configuration-file\n-h\n--help\n"));
  // A request with no word at the index is answered as if the word were empty.
  EXPECT_EQ(exitOf(request(0, {})), exitOf(request(0, {""})));
  EXPECT_EQ(exitOf(request(0, {"--c"})),
            answer("--clients-out-dir\n--ca-out-dir\n--configuration-key\n--configuration-file\n"));
  // An option already given is not offered again: after "-k dev" only --configuration-file is left
  // of the two "--con" names.
  EXPECT_EQ(exitOf(request(2, {"-k", "dev", "--con"})), answer("--configuration-file\n"));
  // The attached form "-kdev" counts as -k as well.
  EXPECT_EQ(exitOf(request(1, {"-kdev", "--con"})), answer("--configuration-file\n"));
  // The "=value" form drops both -k and --configuration-key, while "-" matches every other option.
  EXPECT_EQ(exitOf(request(1, {"--configuration-key=dev", "-"})),
            answer("--server-out-dir\n--clients-out-dir\n--ca-out-dir\n-c\n--configuration-file\n"
                   "-h\n--help\n"));
  // A prefix that matches nothing still succeeds, with empty text.
  EXPECT_EQ(exitOf(request(0, {"--zzz"})), answer(""));
}

TEST(Completion, OffersNothingForAValueOrAfterDashes) {
  // The shell then falls back on file names.
  EXPECT_EQ(exitOf(request(1, {"--server-out-dir", "--c"})), answer(""));
  // -c takes a value, so the word after it is that value even when it is empty.
  EXPECT_EQ(exitOf(request(1, {"-c", ""})), answer(""));
  // After "--", every word is an operand, so nothing is offered even though "--c" looks like an
  // option.
  EXPECT_EQ(exitOf(request(1, {"--", "--c"})), answer(""));
}

// The enriched flag adds a tab and the option's help text to each line; here "-" matches every
// option.
TEST(Completion, EnrichedLinesCarryTheHelpText) {
  Args args = request(0, {"-"});
  args.push_back("--bash-completion-enriched");
  ParseExit full = exitOf(args);
  EXPECT_EQ(full.status, 0);
  EXPECT_TRUE(
      full.text.starts_with("--server-out-dir\tOutput directory for Server certificate & "
                            "private key\n"))
      << full.text;
  EXPECT_TRUE(full.text.ends_with("-h\tShow this help text\n--help\tShow this help text\n"));

  // The two length limits are accepted both in the "=value" form and as a separate argument.
  args.insert(args.end(), {"--bash-completion-option-desc-length=19",
                           "--bash-completion-command-desc-length", "5"});
  // The help text is shortened to 19 characters in all, here the first 16 characters of the text
  // and "...".
  EXPECT_EQ(exitOf(args).text.substr(0, exitOf(args).text.find('\n')),
            "--server-out-dir\tOutput directory...");
  // "Show this help text" is exactly 19 characters, so it stays whole; the command limit of 5 does
  // not touch option rows.
  EXPECT_TRUE(
      exitOf(args).text.ends_with("-h\tShow this help text\n--help\tShow this help text\n"));
}

// Each malformed request goes to standard error with status 1, and only the first line of the
// message is compared.
TEST(Completion, MalformedRequestsAreErrors) {
  struct Case {
    Args args;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--bash-completion-index"}, "The option `--bash-completion-index` expects an argument."},
      {{"--bash-completion-index", "two"}, "Invalid argument `two'"},
      {{"--bash-completion-index", "0", "--help"}, "Invalid option `--help'"},
      {{"--bash-completion-enriched=yes"}, "Invalid option `--bash-completion-enriched=yes'"},
  };
  for (const Case& c : cases) {
    ParseExit exit = exitOf(c.args);
    EXPECT_EQ(exit.stream, Stream::standardError);
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.text.substr(0, exit.text.find('\n')), c.firstLine);
  }
}

// The completion options are read only as the first arguments. After "-k dev" the index option is
// refused, and 41 is the length of the expected line with its line feed.
TEST(Completion, HiddenOptionsAreOnlyReadAtTheStart) {
  EXPECT_EQ(exitOf({"-k", "dev", "--bash-completion-index", "0"}).text.substr(0, 41),
            "Invalid option `--bash-completion-index'\n");
  std::string help = exitOf({"--help"}).text;
  // The help screen never shows the hidden options.
  EXPECT_EQ(help.find("completion"), std::string::npos);
}

// Each script option takes the program path and answers on standard output. The script holds that
// path in single quotes and defines _pkigen_completion.
TEST(Completion, ScriptsAnswerOnStandardOutput) {
  for (std::string option :
       {"--bash-completion-script", "--zsh-completion-script", "--fish-completion-script"}) {
    ParseExit exit = exitOf({option, "/opt/bin/pkigen"});
    EXPECT_EQ(exit.stream, Stream::standardOutput) << option;
    EXPECT_EQ(exit.status, 0) << option;
    EXPECT_NE(exit.text.find("'/opt/bin/pkigen'"), std::string::npos) << exit.text;
    EXPECT_NE(exit.text.find("_pkigen_completion"), std::string::npos) << exit.text;
  }
}

// A stand-in for the tool, with a quote and a blank in its path: it records the arguments it
// is called with, one a line, in "request" and answers with the content of "answer".
std::string standInTool(const TempDir& dir, const std::string& answerText) {
  // The file name holds a quote and a blank, so a script that leaves the path unquoted cannot run
  // it.
  std::string path = dir.file("it's a tool");
  testing::writeFile(path,
                     "#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$@\" > \"$here/request\"\n"
                     "cat \"$here/answer\"\n");
  // The program must be executable for the shells to run it.
  chmod(path.c_str(), 0755);
  testing::writeFile(dir.file("answer"), answerText);
  return path;
}

// Splits text on line feeds, and a final line feed adds no empty entry: "a\nb\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Completing "pkigen -k 'my dev' --con|".
const Args typedWords = {"-k", "my dev", "--con"};

TEST(Completion, BashScriptCallsTheToolBackAndCompletesFromItsAnswer) {
  TempDir dir;
  const Args expectedRequest = request(2, typedWords);
  // The answer is computed by the real parser, so what the program replays is what the tool would
  // say.
  const ParseExit toolAnswer = exitOf(expectedRequest);
  ASSERT_EQ(toolAnswer, answer("--configuration-file\n"));
  std::string script = completion::bashCompletionScript(standInTool(dir, toolAnswer.text), "pkigen");
  testing::writeFile(dir.file("completion.bash"), script);
  // "bash -n" only parses the script, so a syntax error fails here before any completion runs.
  ASSERT_EQ(runProcess({"bash", "-n", dir.file("completion.bash")}).status, 0);

  // COMP_CWORD is 3 because bash counts the program name as word 0, while the tool's index for
  // "--con" is 2.
  testing::ProcessResult result =
      runProcess({"bash", "-c",
                  "source \"$1\" && complete -p pkigen && COMP_WORDS=(pkigen -k 'my dev' --con) && "
                  "COMP_CWORD=3 && _pkigen_completion && printf '<%s>\\n' \"${COMPREPLY[@]}\"",
                  "bash", dir.file("completion.bash")});
  ASSERT_EQ(result.status, 0) << result.err;
  // "-o default" lets readline fall back on file names when the reply is empty.
  EXPECT_EQ(result.out,
            "complete -o default -F _pkigen_completion pkigen\n"
            "<--configuration-file>\n");
  // The recorded arguments equal the request, so "my dev" reached the tool as one word.
  EXPECT_EQ(lines(testing::readFile(dir.file("request"))), expectedRequest);
}

TEST(Completion, ZshScriptIsValid) {
  // Only the syntax of the zsh script is checked, and only where zsh is installed.
  if (runProcess({"sh", "-c", "command -v zsh"}).status != 0) GTEST_SKIP() << "zsh not installed";
  TempDir dir;
  testing::writeFile(dir.file("completion.zsh"),
                     completion::zshCompletionScript(standInTool(dir, ""), "pkigen"));
  testing::ProcessResult result = runProcess({"zsh", "-n", dir.file("completion.zsh")});
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(Completion, FishScriptCallsTheToolBackAndCompletesFromItsAnswer) {
  if (runProcess({"sh", "-c", "command -v fish"}).status != 0) GTEST_SKIP() << "fish not installed";
  TempDir dir;
  // The fish script asks for the enriched form, with that flag before the index and words.
  Args expectedRequest = {"--bash-completion-enriched"};
  Args rest = request(2, typedWords);
  expectedRequest.insert(expectedRequest.end(), rest.begin(), rest.end());
  const ParseExit toolAnswer = exitOf(expectedRequest);
  ASSERT_EQ(toolAnswer, answer("--configuration-file\tConfiguration file describing the PKI\n"));
  testing::writeFile(dir.file("completion.fish"),
                     completion::fishCompletionScript(standInTool(dir, toolAnswer.text), "pkigen"));
  ASSERT_EQ(runProcess({"fish", "--no-execute", dir.file("completion.fish")}).status, 0);

  // fish completes the command line itself, as on a key press.
  testing::ProcessResult result = runProcess(
      {"fish", "--no-config", "-c", "source $argv[1]; complete -C 'pkigen -k \"my dev\" --con'",
       dir.file("completion.fish")});
  ASSERT_EQ(result.status, 0) << result.err;
  // fish prints each candidate with a tab and its description, the same line the tool answered.
  EXPECT_EQ(result.out, toolAnswer.text);
  EXPECT_EQ(lines(testing::readFile(dir.file("request"))), expectedRequest);
}

// Where the tool answers nothing, the scripts complete the word as a path in the working
// directory, the value after an option's "=" too; bash is driven as a user would drive it, on
// a terminal, since its fallback on paths lives in readline.
TEST(Completion, ScriptsCompletePathsWhereTheToolAnswersNothing) {
  // Skips the whole test unless both fish and script exist.
  for (std::string shell : {"fish", "script"}) {
    if (runProcess({"sh", "-c", "command -v " + shell}).status != 0) {
      GTEST_SKIP() << shell << " not installed";
    }
  }
  struct Case {
    std::string typed;      // after "pkigen "
    std::string completed;  // the last word once completed
  };
  // A directory completes with a trailing "/", the "=value" form keeps its prefix, and a plain
  // file completes without a slash.
  const Case cases[] = {
      {"--server-out-dir so", "somedir/"},
      {"--server-out-dir=so", "--server-out-dir=somedir/"},
      {"--ca-out-dir=no", "--ca-out-dir=notes"},
  };
  TempDir dir;
  const std::string tool = standInTool(dir, "");
  testing::writeFile(dir.file("completion.bash"), completion::bashCompletionScript(tool, "pkigen"));
  testing::writeFile(dir.file("completion.fish"), completion::fishCompletionScript(tool, "pkigen"));
  // The shells run in "work"; in bash, a function named like the tool takes the line the user
  // enters and writes its words to "typed".
  testing::writeFile(dir.file("completion.rc"),
                     "source ../completion.bash\n"
                     "unset HISTFILE\n"
                     "pkigen() { printf '%s\\n' \"$@\" > ../typed; }\n");
  // "work" holds only somedir and notes, so "so" and "no" each have exactly one match.
  const std::filesystem::path work = dir.path() / "work";
  std::filesystem::create_directories(work / "somedir");
  testing::writeFile(work / "notes", "");

  // The stand-in answered nothing; so does the tool for the words the script sent.
  auto expectTheToolAnswersNothing = [&](const std::string& shell, const Case& c) {
    // Feeds the recorded arguments back to the parser and expects an empty answer. It then deletes
    // the record so the next shell's run writes it anew.
    EXPECT_EQ(exitOf(lines(testing::readFile(dir.file("request")))), answer(""))
        << shell << ": " << c.typed;
    std::filesystem::remove(dir.file("request"));
  };
  for (const Case& c : cases) {
    // script gives the interactive bash a terminal. INPUTRC=/dev/null keeps the user's readline
    // settings out, and the input types the line, presses tab, enters it, then exits.
    testing::ProcessResult bash =
        runProcess({"script", "--quiet", "--return", "--command",
                    "INPUTRC=/dev/null bash --rcfile ../completion.rc -i", "/dev/null"},
                   "pkigen " + c.typed + "\t\nexit\n", work);
    ASSERT_EQ(bash.status, 0) << bash.out << bash.err;
    // The last line of "typed" is the last argument of the completed line.
    EXPECT_EQ(lines(testing::readFile(dir.file("typed"))).back(), c.completed) << c.typed;
    std::filesystem::remove(dir.file("typed"));
    expectTheToolAnswersNothing("bash", c);

    testing::ProcessResult fish =
        runProcess({"fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
                    dir.file("completion.fish"), "pkigen " + c.typed},
                   {}, work);
    ASSERT_EQ(fish.status, 0) << fish.err;
    // "complete -C" prints the completed word followed by a line feed.
    EXPECT_EQ(fish.out, c.completed + "\n") << c.typed;
    expectTheToolAnswersNothing("fish", c);
  }
}

}  // namespace
}  // namespace pkigen::driver
