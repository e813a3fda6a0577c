/*
 * Tests the option parser's text layout and word parsing. usageLine and helpScreen wrap option
 * items and help text to the width in the settings, and readArguments and usageFailure return a
 * ParseExit naming the output stream, the exit status and the text. When parsing succeeds,
 * readArguments returns Values, which are read by long name, and optionWord splits one
 * command-line word into an option index, the name as typed and any attached value.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include "driver/command_line.h"
#include "test_support.h"

namespace pkigen::driver::options {
namespace {

// Header "Head", a description, width 30 and failure status 3. The width is why the description
// breaks after "six": "  One two three four five six" takes 29 columns.
const Settings narrowSettings{"Head", "One two three four five six seven eight nine ten.", 30, 3};

TEST(Options, UsageLineWrapsGreedilyUnderTheFirstItem) {
  const ParserInfo info = commandParserInfo();
  const std::vector<Option>& table = info.options;
  // Continuation lines start where the first item does: "Usage:", the name and two blanks.
  // With a 20-column name, items that end exactly in column 80 stay on their line.
  const std::string name20(20, 'p');
  const std::string indent28(28, ' ');
  // Continuation indent is 7 for "Usage: ", plus the name length, plus one blank, which is 28
  // here. "Usage: " + 20 + " --server-out-dir FILEPATH" (26) + " --clients-out-dir FILEPATH" (27)
  // ends exactly at 80, and 28 + 23 + 29 also ends at 80.
  EXPECT_EQ(usageLine(table, info.settings, name20),
            "Usage: " + name20 + " --server-out-dir FILEPATH --clients-out-dir FILEPATH\n" +
                indent28 + "[--ca-out-dir FILEPATH] (-k|--configuration-key KEY)\n" + indent28 +
                "(-c|--configuration-file FILEPATH)");
  // One column more and both would pass column 80.
  const std::string name21(21, 'p');
  const std::string indent29(29, ' ');
  EXPECT_EQ(usageLine(table, info.settings, name21),
            "Usage: " + name21 + " --server-out-dir FILEPATH\n" + indent29 +
                "--clients-out-dir FILEPATH [--ca-out-dir FILEPATH]\n" + indent29 +
                "(-k|--configuration-key KEY)\n" + indent29 + "(-c|--configuration-file FILEPATH)");
  // A program name too long for any item still keeps the first item on the first line.
  const std::string huge(90, 'p');
  // The indent is 7 + 90 + 1 = 98, so every later item overflows and sits alone on its own line.
  EXPECT_TRUE(usageLine(table, info.settings, huge)
                  .starts_with("Usage: " + huge + " --server-out-dir FILEPATH\n" +
                               std::string(98, ' ') + "--clients-out-dir FILEPATH\n"));
}

TEST(Options, UsageLayoutCountsCharactersOfTheLocale) {
  const ParserInfo info = commandParserInfo();
  // 20 characters in UTF-8, the layout of any 20-column name; 21 undecodable-byte characters in
  // the C locale, where the second item no longer fits.
  const std::string name = std::string(19, 'p') + "\u00e9";
  {
    const testing::Utf8Locale locale;
    EXPECT_TRUE(usageLine(info.options, info.settings, name)
                    .starts_with("Usage: " + name + " --server-out-dir FILEPATH --clients-out-dir FILEPATH\n" +
                                 std::string(28, ' ') + "[--ca-out-dir FILEPATH]"));
  }
  {
    // In the C locale each of the two bytes of U+00E9 counts as one column, so the name takes 21
    // columns and the layout matches name21 above.
    const testing::ScopedLocale locale("C");
    EXPECT_TRUE(usageLine(info.options, info.settings, name)
                    .starts_with("Usage: " + name + " --server-out-dir FILEPATH\n" + std::string(29, ' ') +
                                 "--clients-out-dir FILEPATH [--ca-out-dir FILEPATH]\n"));
  }
}

TEST(Options, HelpColumnsAtTheTwentyFourColumnBoundary) {
  const std::vector<Option> table = {
      // Exactly 24 columns of names: the help text stays on the row.
      Option{"exactly-twenty", 'x', "META", false, "Fits"},
      // 25 columns: the help text moves to the next line.
      Option{"exactly-twenty1", 'y', "META", true, "Moves below"},
  };
  // "-x,--exactly-twenty META" is 24 columns, so help starts at column 27 after two leading blanks
  // and one separating blank. Help words wrap to the width, one word per line here. Optional
  // options are bracketed in the usage line and required ones parenthesized, and -h,--help is
  // listed even though the table lacks it.
  const std::string screen = helpScreen(table, narrowSettings, "prog");
  EXPECT_EQ(screen,
            "Head\n"
            "\n"
            "Usage: prog [-x|--exactly-twenty META]\n"
            "            (-y|--exactly-twenty1 META)\n"
            "  One two three four five six\n"
            "  seven eight nine ten.\n"
            "\n"
            "Available options:\n"
            "  -x,--exactly-twenty META Fits\n"
            "  -y,--exactly-twenty1 META\n"
            "                           Moves\n"
            "                           below\n"
            "  -h,--help                Show\n"
            "                           this\n"
            "                           help\n"
            "                           text\n");
}

TEST(Options, MissingWrapsToTheFirstColumnAndUsesTheFailureStatus) {
  const std::vector<Option> table = {
      Option{"alpha", std::nullopt, "A", true, "first"},
      Option{"beta", 'b', "B", true, "second"},
      Option{"gamma", std::nullopt, "G", false, "third"},
  };
  // With no arguments, only the required options are listed as missing, and each continuation
  // starts at column one. The usage block that follows has no header line and uses narrowSettings'
  // status 3.
  auto outcome = readArguments(table, narrowSettings, {}, "prog");
  ASSERT_TRUE(std::holds_alternative<ParseExit>(outcome));
  EXPECT_EQ(std::get<ParseExit>(outcome), (ParseExit{Stream::standardError, 3,
                                                     "Missing: --alpha A\n"
                                                     "(-b|--beta B)\n"
                                                     "\n"
                                                     "Usage: prog --alpha A\n"
                                                     "            (-b|--beta B)\n"
                                                     "            [--gamma G]\n"
                                                     "  One two three four five six\n"
                                                     "  seven eight nine ten.\n"}));
}

TEST(Options, UsageFailureIsTheErrorTextABlankLineAndTheUsageBlock) {
  const std::vector<Option> table = {Option{"alpha", std::nullopt, "A", true, "first"}};
  EXPECT_EQ(usageFailure(table, narrowSettings, "prog", "First line\nsecond line"),
            (ParseExit{Stream::standardError, 3,
                       "First line\n"
                       "second line\n"
                       "\n"
                       "Usage: prog --alpha A\n"
                       "  One two three four five six\n"
                       "  seven eight nine ten.\n"}));
}

TEST(Options, ValuesByLongName) {
  const std::vector<Option> table = {
      Option{"alpha", 'a', "A", true, "first"},
      Option{"gamma", std::nullopt, "G", false, "third"},
  };
  // The value given with the short name -a is stored under the long name alpha, and an absent
  // optional option reads as nullopt.
  auto outcome = readArguments(table, narrowSettings, {"-a", "1"}, "prog");
  ASSERT_TRUE(std::holds_alternative<Values>(outcome));
  const Values& values = std::get<Values>(outcome);
  EXPECT_EQ(valueOf(values, "alpha"), std::optional<std::string>("1"));
  EXPECT_EQ(valueOf(values, "gamma"), std::nullopt);
}

TEST(Options, OptionWords) {
  const std::vector<Option> table = {Option{"alpha", 'a', "A", true, "first"}};
  struct Case {
    std::string word;
    std::optional<std::size_t> option;
    std::string typedName;
    std::optional<std::string> attached;
  };
  // A long name must match exactly, with no prefix matching, and only its first '=' splits off the
  // value. A word that looks like an option but names none still yields a word with no option
  // index.
  const Case cases[] = {
      {"--alpha", 0, "--alpha", std::nullopt},
      {"--alpha=", 0, "--alpha", ""},
      {"--alpha=x=y", 0, "--alpha", "x=y"},
      {"--alp", std::nullopt, "--alp", std::nullopt},
      {"-a", 0, "-a", std::nullopt},
      {"-avalue", 0, "-a", "value"},
      {"-b", std::nullopt, "-b", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<OptionWord> named = optionWord(table, c.word);
    ASSERT_TRUE(named) << c.word;
    EXPECT_EQ(named->option, c.option) << c.word;
    EXPECT_EQ(named->typedName, c.typedName) << c.word;
    EXPECT_EQ(named->attached, c.attached) << c.word;
  }
  // Empty text, a lone dash or double dash, and a word without a leading dash are not option words
  // at all.
  for (std::string word : {"", "-", "--", "alpha"}) EXPECT_FALSE(optionWord(table, word)) << word;
}

}  // namespace
}  // namespace pkigen::driver::options
