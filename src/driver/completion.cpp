/*
 * Answers the shell-completion protocol. A request made only of hidden long options is either
 * answered at once with a script or read into a CompletionRequest, whose candidates are then
 * computed against the ordinary option table plus the help switch. Each script is one template
 * filled with the program name, a function identifier and the quoted tool path, and it calls the
 * tool back with the option names below, so the tool and its scripts must agree on them.
 */
#include "driver/completion.h"

#include <charconv>
#include <map>

#include "credentials/utf8.h"

namespace pkigen::driver::completion {

using options::expectsArgumentMessage;
using options::invalidArgumentMessage;
using options::invalidOptionMessage;
using options::namesOf;
using options::Option;
using options::optionValue;
using options::OptionWord;
using options::optionWord;
using options::ParseExit;
using options::Settings;
using options::Stream;
using options::takesValue;
using options::usageFailure;
using options::withHelp;

namespace {

// The hidden options of the protocol.
constexpr std::string_view indexOption = "bash-completion-index";
constexpr std::string_view wordOption = "bash-completion-word";
constexpr std::string_view enrichedOption = "bash-completion-enriched";
// Each of the three script options ends the request as soon as its value is read, so later
// arguments are never examined.
constexpr std::string_view bashScriptOption = "bash-completion-script";
constexpr std::string_view zshScriptOption = "zsh-completion-script";
constexpr std::string_view fishScriptOption = "fish-completion-script";
constexpr std::string_view optionDescriptionLengthOption = "bash-completion-option-desc-length";
// Accepted for the protocol's sake; these parsers have no subcommands to describe.
constexpr std::string_view commandDescriptionLengthOption = "bash-completion-command-desc-length";

// Rebuilt on each call; the position in this list is the index that optionWord reports, which
// answerCompletion uses to look the option up in this same list.
std::vector<Option> hiddenOptions() {
  auto option = [](std::string_view name, std::string_view metavariable) {
    return Option{std::string(name), std::nullopt, std::string(metavariable), false, ""};
  };
  return {option(indexOption, "NUMBER"),
          option(wordOption, "WORD"),
          option(enrichedOption, ""),
          option(bashScriptOption, "PATH"),
          option(zshScriptOption, "PATH"),
          option(fishScriptOption, "PATH"),
          option(optionDescriptionLengthOption, "NUMBER"),
          option(commandDescriptionLengthOption, "NUMBER")};
}

// Accepts only a whole string of decimal digits: "12" gives 12, while "", "12x", "-1" and a value
// too large for size_t are refused because from_chars fails or stops early.
std::optional<std::size_t> number(std::string_view text) {
  std::size_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Cuts text longer than `length` code points, marking the cut with "...".
std::string shortened(const std::string& text, std::size_t length) {
  const std::size_t kept = credentials::utf8PrefixLength(text, length);
  if (kept == text.size()) return text;
  // With room for three code points or fewer there is no space for the mark, so the text is cut
  // bare.
  if (length <= 3) return text.substr(0, kept);
  // The last three code points that fit make way for the mark.
  return text.substr(0, credentials::utf8PrefixLength(text, length - 3)) + "...";
}

// A single-quoted word for bash and zsh.
std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  // Each quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A single-quoted word for fish, where backslash and quote are escaped inside the quotes.
std::string fishQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// The program name made fit for a shell function name.
std::string identifier(std::string_view programName) {
  std::string name;
  for (char c : programName) {
    // The test is byte-wise ASCII, so each byte of a multibyte character becomes its own
    // underscore; "my-tool" gives "_my_tool_completion".
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return "_" + name + "_completion";
}

// Replaces every "@NAME@" of the template by its value, in one pass so that no value is read
// as a template in turn.
std::string filled(std::string_view text,
                   const std::map<std::string, std::string, std::less<>>& values) {
  std::string out;
  while (!text.empty()) {
    std::size_t open = text.find('@');
    std::size_t close = open == std::string_view::npos ? open : text.find('@', open + 1);
    if (close == std::string_view::npos) break;
    auto value = values.find(text.substr(open + 1, close - open - 1));
    // An unknown name between two '@' is copied verbatim up to the second '@', which is left to
    // open the next candidate. This lets shell text such as ${COMP_WORDS[@]} pass through
    // unchanged. For example, "a@b@PROGRAM@" with only PROGRAM known gives "a@b" followed by the
    // program name.
    if (value == values.end()) {
      out += text.substr(0, close);
      text.remove_prefix(close);
      continue;
    }
    out += text.substr(0, open);
    out += value->second;
    text.remove_prefix(close + 1);
  }
  return out + std::string(text);
}

}  // namespace

bool isCompletionRequest(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  std::optional<OptionWord> named = optionWord(hiddenOptions(), args[0]);
  return named && named->option;
}

ParseExit answerCompletion(const std::vector<Option>& options, const Settings& settings,
                           const std::vector<std::string>& args, std::string_view programName) {
  auto failure = [&](const std::string& message) {
    return usageFailure(options, settings, programName, message);
  };
  auto answer = [](const std::string& text) { return ParseExit{Stream::standardOutput, 0, text}; };
  const std::vector<Option> hidden = hiddenOptions();
  CompletionRequest request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Failures go through usageFailure with the ordinary table and settings, so they read like
    // errors of the ordinary command line.
    std::optional<OptionWord> named = optionWord(hidden, arg);
    if (!named) return failure(invalidArgumentMessage(arg));
    // The protocol has long names only, and its one switch takes no "=value".
    if (!named->option || (!takesValue(hidden[*named->option]) && named->attached)) {
      return failure(invalidOptionMessage(arg));
    }
    const std::string& name = hidden[*named->option].longName;
    if (name == enrichedOption) {
      // The switch may come anywhere among the words, and repeating it changes nothing.
      request.enriched = true;
      continue;
    }
    const std::optional<std::string> found = optionValue(*named, args, i);
    if (!found) return failure(expectsArgumentMessage(*named));
    const std::string& value = *found;
    if (name == bashScriptOption) return answer(bashCompletionScript(value, programName));
    if (name == zshScriptOption) return answer(zshCompletionScript(value, programName));
    if (name == fishScriptOption) return answer(fishCompletionScript(value, programName));
    if (name == wordOption) {
      request.words.push_back(value);
      continue;
    }
    // Index and description-length values must be whole decimal numbers, and a later occurrence
    // replaces an earlier one; the command description length is checked the same way and then
    // dropped.
    std::optional<std::size_t> n = number(value);
    if (!n) return failure(invalidArgumentMessage(value));
    if (name == indexOption) request.index = n;
    if (name == optionDescriptionLengthOption) request.descriptionLength = n;
  }
  // Candidates are computed only after every argument has been read, against the ordinary options
  // with the help switch added.
  return answer(completionCandidates(withHelp(options), request));
}

std::string completionCandidates(const std::vector<Option>& options,
                                 const CompletionRequest& request) {
  const std::vector<std::string>& words = request.words;
  // Without an index the cursor is on a fresh word after the last one, so the prefix is empty and
  // every unused option is offered.
  std::size_t current = request.index.value_or(words.size());
  std::vector<bool> given(options.size(), false);
  // Only words before the cursor mark options as given, and a value option written without "="
  // also consumes the next word. With words ["-k", "dev", ""] and index 2, -k is marked given and
  // "dev" is skipped rather than read as an option.
  for (std::size_t i = 0; i < current && i < words.size(); ++i) {
    if (words[i] == "--") return "";
    std::optional<OptionWord> named = optionWord(options, words[i]);
    // Unknown or non-option words before the cursor are passed over rather than refused, since the
    // command line is still being typed.
    if (!named || !named->option) continue;
    given[*named->option] = true;
    if (takesValue(options[*named->option]) && !named->attached) {
      // With words ["-c", ""] and index 1, i + 1 equals the cursor, so the empty answer leaves the
      // value to the shell's own completion.
      if (i + 1 == current) return "";
      ++i;
    }
  }
  std::string prefix = current < words.size() ? words[current] : "";
  std::string lines;
  for (std::size_t k = 0; k < options.size(); ++k) {
    if (given[k]) continue;
    // Each name namesOf gives for an unused option is tested against the prefix, while an option
    // already given is left out entirely.
    for (const std::string& name : namesOf(options[k])) {
      if (!name.starts_with(prefix)) continue;
      lines += name;
      if (request.enriched) {
        const std::string& help = options[k].help;
        lines +=
            '\t' + (request.descriptionLength ? shortened(help, *request.descriptionLength) : help);
      }
      lines += '\n';
    }
  }
  return lines;
}

std::string bashCompletionScript(std::string_view toolPath, std::string_view programName) {
  // COMP_CWORD - 1 is passed because the request leaves out COMP_WORDS[0], the program name.
  // Discarding stderr means a failing call completes nothing instead of printing into the prompt,
  // and -o default lets bash fall back to file names when the answer is empty.
  return filled(R"SCRIPT(# bash completion for @PROGRAM@; load it with
#   source <(@PROGRAM@ --bash-completion-script "$(command -v @PROGRAM@)")
@FUNCTION@()
{
    local -a request=(--bash-completion-index "$((COMP_CWORD - 1))")
    local word
    for word in "${COMP_WORDS[@]:1}"; do
        request+=(--bash-completion-word "$word")
    done
    mapfile -t COMPREPLY < <(@TOOL@ "${request[@]}" 2>/dev/null)
}
complete -o default -F @FUNCTION@ @QUOTED_PROGRAM@
)SCRIPT",
                {{"FUNCTION", identifier(programName)},
                 {"TOOL", shellQuoted(toolPath)},
                 {"QUOTED_PROGRAM", shellQuoted(programName)},
                 {"PROGRAM", std::string(programName)}});
}

std::string zshCompletionScript(std::string_view toolPath, std::string_view programName) {
  // zsh counts CURRENT from 1 with the program name first, hence CURRENT - 2. Each "name<TAB>help"
  // line becomes "name:help" for _describe, with colons in the name escaped, and _files takes over
  // when no candidate is left.
  return filled(R"SCRIPT(#compdef @PROGRAM@
# zsh completion for @PROGRAM@; load it after compinit with
#   source <(@PROGRAM@ --zsh-completion-script "$(command -v @PROGRAM@)")
@FUNCTION@()
{
    local -a request lines described
    local word line
    request=(--bash-completion-enriched --bash-completion-index $((CURRENT - 2)))
    for word in "${(@)words[2,-1]}"; do
        request+=(--bash-completion-word "$word")
    done
    lines=("${(@f)$(@TOOL@ "${request[@]}" 2>/dev/null)}")
    for line in "${lines[@]}"; do
        [[ -n $line ]] || continue
        described+=("${${line%%$'\t'*}//:/\\:}:${line#*$'\t'}")
    done
    if (( ${#described} )); then
        _describe -t options option described
    else
        _files
    fi
}
compdef @FUNCTION@ @QUOTED_PROGRAM@
)SCRIPT",
                {{"FUNCTION", identifier(programName)},
                 {"TOOL", shellQuoted(toolPath)},
                 {"QUOTED_PROGRAM", shellQuoted(programName)},
                 {"PROGRAM", std::string(programName)}});
}

std::string fishCompletionScript(std::string_view toolPath, std::string_view programName) {
  // The fish tokens stop at the cursor and the word under it is added last, so the count of the
  // preceding tokens is its index; fishQuoted is used because fish escapes differently inside
  // single quotes.
  return filled(R"SCRIPT(# fish completion for @PROGRAM@; load it with
#   @PROGRAM@ --fish-completion-script (command -v @PROGRAM@) | source
function @FUNCTION@
    set -l tokens (commandline --tokenize --cut-at-cursor)
    set -e tokens[1]
    set -l current (commandline --current-token)
    set -l request --bash-completion-enriched --bash-completion-index (count $tokens)
    for word in $tokens $current
        set -a request --bash-completion-word $word
    end
    set -l answer (@TOOL@ $request 2>/dev/null)
    if test (count $answer) -gt 0
        printf '%s\n' $answer
    else if set -l attached (string match --regex -- '^(--[^=]+=)(.*)$' $current)
        # A path glob on the whole word finds nothing, so the value after "--name=" is
        # completed on its own, as bash does; it runs from the first "=", as the tool reads it.
        for path in (__fish_complete_path $attached[3])
            printf '%s\n' $attached[2]$path
        end
    else
        __fish_complete_path $current
    end
end
complete --command @QUOTED_PROGRAM@ --no-files --arguments '(@FUNCTION@)'
)SCRIPT",
                {{"FUNCTION", identifier(programName)},
                 {"TOOL", fishQuoted(toolPath)},
                 {"QUOTED_PROGRAM", fishQuoted(programName)},
                 {"PROGRAM", std::string(programName)}});
}

}  // namespace pkigen::driver::completion
