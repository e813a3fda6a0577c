#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"

// Shell completion for a parser built with options.h. The shell scripts call the tool back with
//   --bash-completion-index N --bash-completion-word W1 --bash-completion-word W2 ...
// where the words are the arguments after the program name and N is the position of the word
// under the cursor among them; the tool answers with the matching option names, one a line.
namespace pkigen::driver::completion {

struct CompletionRequest {
  std::vector<std::string> words;
  std::optional<std::size_t> index;              // absent: the word after the last one
  bool enriched = false;                         // "name<TAB>help" lines, for zsh and fish
  std::optional<std::size_t> descriptionLength;  // cut longer help texts to this many characters
};

// Whether the arguments are a completion request: they start with one of the hidden options
// of the protocol, which are read nowhere else.
bool isCompletionRequest(const std::vector<std::string>& args);

// The end of a completion request: the text that answers it (a script, or candidates) on
// standard output, or its first error as the parser reports a bad command line. `options` and
// `settings` are those the ordinary arguments are read with; the help switch is added here.
options::ParseExit answerCompletion(const std::vector<options::Option>& options,
                                    const options::Settings& settings,
                                    const std::vector<std::string>& args,
                                    std::string_view programName);

// The names of the options not yet given before the word under the cursor that begin with
// that word, one a line. Nothing when that word is an option's value or follows "--", so that
// the shell falls back on file names. `options` includes the help switch.
std::string completionCandidates(const std::vector<options::Option>& options,
                                 const CompletionRequest& request);

// Scripts that register completion for programName by calling back the tool at toolPath.
std::string bashCompletionScript(std::string_view toolPath, std::string_view programName);
std::string zshCompletionScript(std::string_view toolPath, std::string_view programName);
std::string fishCompletionScript(std::string_view toolPath, std::string_view programName);

}  // namespace pkigen::driver::completion
