#include "driver/options.h"

#include <algorithm>

#include "credentials/locale_text.h"

namespace pkigen::driver::options {

namespace {

// The help screen's two columns: names and metavariable padded to this width after a two-blank
// indent, then one blank, so every help text starts in the same column.
constexpr std::size_t namesWidth = 24;
constexpr std::size_t helpIndent = 2 + namesWidth + 1;

// Suggestions are offered for names at most this many edits away from the word typed.
constexpr std::size_t suggestionDistance = 2;

Option helpOption() { return Option{"help", 'h', "", false, "Show this help text"}; }

// Text is measured in characters of the user's locale, as a terminal shows it: the layout and
// the suggestions count alike, and a byte the locale cannot decode is a character of its own.
std::u32string characters(std::string_view text) { return credentials::decodeLocaleText(text); }

std::size_t columns(std::string_view text) { return characters(text).size(); }

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Lays the items out after `lead`, one blank apart, breaking before an item that would pass
// `width`; continuation lines begin with `indent` blanks. The first item always stays after the
// lead, however long either is.
std::string fill(std::string lead, const std::vector<std::string>& items, std::size_t indent,
                 std::size_t width) {
  std::string text = std::move(lead);
  std::size_t lineStart = text.rfind('\n');
  std::size_t column = columns(lineStart == std::string::npos ? text : text.substr(lineStart + 1));
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t itemColumns = columns(items[i]);
    if (i == 0) {
      text += items[i];
      column += itemColumns;
    } else if (column + 1 + itemColumns <= width) {
      text += ' ' + items[i];
      column += 1 + itemColumns;
    } else {
      text += '\n' + std::string(indent, ' ') + items[i];
      column = indent + itemColumns;
    }
  }
  return text;
}

std::string shortForm(const Option& option) { return std::string("-") + *option.shortName; }
std::string longForm(const Option& option) { return "--" + option.longName; }

// "--server-out-dir FILEPATH", "[--ca-out-dir FILEPATH]", "(-k|--configuration-key KEY)".
std::string usageItem(const Option& option) {
  std::string body = longForm(option) + ' ' + option.metavariable;
  if (option.shortName) body = shortForm(option) + '|' + body;
  if (!option.required) return '[' + body + ']';
  return option.shortName ? '(' + body + ')' : body;
}

std::string usageBlock(const std::vector<Option>& options, const Settings& settings,
                       std::string_view programName) {
  std::string block = usageLine(options, settings, programName);
  if (!settings.description.empty()) {
    block += '\n' + fill("  ", splitWords(settings.description), 2, settings.width);
  }
  return block;
}

// "  -k,--configuration-key KEY" and its help text, in two columns or on two lines.
std::string helpRow(const Option& option, std::size_t width) {
  std::string names =
      option.shortName ? shortForm(option) + ',' + longForm(option) : longForm(option);
  if (takesValue(option)) names += ' ' + option.metavariable;
  std::size_t nameColumns = columns(names);
  std::string lead = "  " + names;
  lead += nameColumns <= namesWidth ? std::string(namesWidth - nameColumns + 1, ' ')
                                    : '\n' + std::string(helpIndent, ' ');
  return fill(lead, splitWords(option.help), helpIndent, width);
}

// Optimal string alignment distance: insertions, deletions, substitutions and transpositions of
// two adjacent characters each count as one edit, so "--sevrer-out-dir" is one edit away.
std::size_t editDistance(std::string_view typed, std::string_view name) {
  const std::u32string a = characters(typed);
  const std::u32string b = characters(name);
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The error line, then the close names (if any) after a blank line; no final newline.
std::string withSuggestions(const std::string& message,
                            const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return message;
  std::string text = message + '\n';
  text += suggestions.size() == 1 ? "\nDid you mean this?" : "\nDid you mean one of these?";
  for (const std::string& suggestion : suggestions) text += "\n    " + suggestion;
  return text;
}

// What the parser has read so far; `all` is the option table with the help switch last.
class Reader {
 public:
  Reader(const std::vector<Option>& options, const Settings& settings, std::string_view programName)
      : options_(options),
        all_(withHelp(options)),
        settings_(settings),
        programName_(programName),
        given_(all_.size(), false) {}

  std::variant<Values, ParseExit> read(const std::vector<std::string>& args) {
    bool afterDashes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& word = args[i];
      if (afterDashes) return invalidArgument(word);
      if (word == "--") {
        afterDashes = true;
        continue;
      }
      std::optional<OptionWord> named = optionWord(all_, word);
      if (!named) return invalidArgument(word);
      if (!named->option || given_[*named->option]) return invalidOption(word);
      const Option& option = all_[*named->option];
      if (!takesValue(option)) {
        // Only the help switch lives here; a long switch has no "=value".
        if (named->attached && named->typedName.starts_with("--")) return invalidOption(word);
        return ParseExit{Stream::standardOutput, 0, helpScreen(options_, settings_, programName_)};
      }
      std::optional<std::string> value = optionValue(*named, args, i);
      if (!value) return failure(expectsArgumentMessage(*named));
      given_[*named->option] = true;
      values_[option.longName] = *value;
    }
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < options_.size(); ++k) {
      if (options_[k].required && !given_[k]) missing.push_back(usageItem(options_[k]));
    }
    if (!missing.empty()) return failure(fill("Missing: ", missing, 0, settings_.width));
    return values_;
  }

 private:
  ParseExit failure(const std::string& message, const std::vector<std::string>& suggestions = {}) {
    return usageFailure(options_, settings_, programName_, withSuggestions(message, suggestions));
  }

  ParseExit invalidArgument(const std::string& word) {
    return failure(invalidArgumentMessage(word));
  }

  ParseExit invalidOption(const std::string& word) {
    return failure(invalidOptionMessage(word), suggestionsFor(word));
  }

  // Close names among the options still open, but only while the command line is incomplete:
  // once every required option is there, a stray word is more likely a slip than a near miss.
  std::vector<std::string> suggestionsFor(const std::string& word) const {
    bool incomplete = false;
    for (std::size_t k = 0; k < options_.size(); ++k)
      incomplete |= options_[k].required && !given_[k];
    std::vector<std::string> suggestions;
    if (!incomplete) return suggestions;
    for (std::size_t k = 0; k < all_.size(); ++k) {
      if (given_[k]) continue;
      for (const std::string& name : namesOf(all_[k])) {
        if (editDistance(word, name) <= suggestionDistance) suggestions.push_back(name);
      }
    }
    return suggestions;
  }

  const std::vector<Option>& options_;
  std::vector<Option> all_;
  const Settings& settings_;
  std::string programName_;
  std::vector<bool> given_;
  Values values_;
};

}  // namespace

std::vector<Option> withHelp(const std::vector<Option>& options) {
  std::vector<Option> all = options;
  all.push_back(helpOption());
  return all;
}

ParseExit usageFailure(const std::vector<Option>& options, const Settings& settings,
                       std::string_view programName, const std::string& errorText) {
  return ParseExit{Stream::standardError, settings.failureStatus,
                   errorText + "\n\n" + usageBlock(options, settings, programName) + '\n'};
}

std::optional<std::string> valueOf(const Values& values, std::string_view longName) {
  auto found = values.find(longName);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> namesOf(const Option& option) {
  std::vector<std::string> names;
  if (option.shortName) names.push_back(shortForm(option));
  names.push_back(longForm(option));
  return names;
}

std::optional<OptionWord> optionWord(const std::vector<Option>& options, std::string_view word) {
  OptionWord named;
  if (word.starts_with("--") && word.size() > 2) {
    std::size_t equals = word.find('=');
    std::string_view name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    named.typedName = "--" + std::string(name);
    if (equals != std::string_view::npos) named.attached = std::string(word.substr(equals + 1));
    auto found = std::find_if(options.begin(), options.end(),
                              [&](const Option& o) { return o.longName == name; });
    if (found != options.end()) named.option = static_cast<std::size_t>(found - options.begin());
    return named;
  }
  if (word.starts_with("-") && word.size() > 1 && word != "--") {
    named.typedName = std::string(word.substr(0, 2));
    if (word.size() > 2) named.attached = std::string(word.substr(2));
    auto found = std::find_if(options.begin(), options.end(),
                              [&](const Option& o) { return o.shortName == word[1]; });
    if (found != options.end()) named.option = static_cast<std::size_t>(found - options.begin());
    return named;
  }
  return std::nullopt;
}

std::optional<std::string> optionValue(const OptionWord& named, const std::vector<std::string>& args,
                                       std::size_t& i) {
  if (named.attached) return named.attached;
  if (i + 1 < args.size()) return args[++i];
  return std::nullopt;
}

std::string expectsArgumentMessage(const OptionWord& named) {
  return "The option `" + named.typedName + "` expects an argument.";
}

std::string invalidOptionMessage(std::string_view word) { return "Invalid option `" + std::string(word) + "'"; }

std::string invalidArgumentMessage(std::string_view word) { return "Invalid argument `" + std::string(word) + "'"; }

std::variant<Values, ParseExit> readArguments(const std::vector<Option>& options,
                                              const Settings& settings,
                                              const std::vector<std::string>& args,
                                              std::string_view programName) {
  return Reader(options, settings, programName).read(args);
}

std::string usageLine(const std::vector<Option>& options, const Settings& settings,
                      std::string_view programName) {
  std::vector<std::string> items;
  for (const Option& option : options) items.push_back(usageItem(option));
  // Continuation lines line up with the first item.
  std::string lead = "Usage: " + std::string(programName) + ' ';
  return fill(lead, items, columns(lead), settings.width);
}

std::string helpScreen(const std::vector<Option>& options, const Settings& settings,
                       std::string_view programName) {
  std::string text;
  if (!settings.header.empty()) text += settings.header + "\n\n";
  text += usageBlock(options, settings, programName) + "\n\nAvailable options:\n";
  for (const Option& option : withHelp(options)) text += helpRow(option, settings.width) + '\n';
  return text;
}

}  // namespace pkigen::driver::options
